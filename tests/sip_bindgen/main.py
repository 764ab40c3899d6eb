"""The generator refuses broken class tables and descriptions with a clear
message, and writes the tables sorted."""
import os
import subprocess
import sys
import tempfile
import unittest

import qthost_test

SOURCE = qthost_test.SOURCE_DIR
BINDGEN = os.path.join(SOURCE, "tools", "bindgen", "bindgen.py")
PYTHON = os.environ.get("QTHOST_BUILD_PYTHON", "/usr/bin/python3")
TABLE = os.path.join(SOURCE, "qt", "classes.table")
QSTRING = os.path.join(SOURCE, "qt", "core", "classes", "qstring.desc")
QCHAR = os.path.join(SOURCE, "qt", "core", "classes", "qchar.desc")
BYTES = [os.path.join(SOURCE, "qt", "core", "classes", f"{n}.desc") for n in ("qbytearray", "qcstring", "qkeysequence")]


def table_size():
    """The number of classes the class table lists (lines other than comments and blanks)."""
    with open(TABLE) as f:
        return sum(1 for line in f if line.strip() and not line.lstrip().startswith("#"))


def generate(table_text=None, descs=()):
    out = tempfile.mkdtemp(prefix="bindgen-")
    table = TABLE
    if table_text is not None:
        table = os.path.join(out, "classes.table")
        with open(table, "w") as f:
            f.write(table_text)
    paths = []
    for i, text in enumerate(descs):
        if os.path.isabs(text):
            paths.append(text)
            continue
        p = os.path.join(out, f"d{i}.desc")
        with open(p, "w") as f:
            f.write(text)
        paths.append(p)
    proc = subprocess.run([PYTHON, BINDGEN, "--table", table, "--source", SOURCE, "--out", os.path.join(out, "gen"),
                           "--module", os.path.join(out, "qt.py"), "--reference", os.path.join(out, "classes.md"),
                           *paths],
                          capture_output=True, text=True)
    return proc, out


# A widget class and a frame class, the smallest pair that shows the
# description language's inheritance rules.
WIDGET = ("class QWidget\n  native QWidget\n  route widget q3::WidgetOps via q3::widgetOps\n"
          "  method show() [q3]\n  method mouseMoveEvent(QMouseEvent [not None]) [protected]\n"
          "class QMouseEvent\n  native QMouseEvent\n")
FRAME = "class QFrame\n  native QWidget\n  route frame q3::FrameOps via q3::frameOps qt6 ::QFrame\n"
CONSTANTS = "compat/qt3constants.h"


def table_lines():
    with open(TABLE) as f:
        return [l for l in f.read().splitlines() if l and not l.startswith("#")]


class Refusals(unittest.TestCase):
    def test_broken_inputs(self):
        lines = table_lines()
        swapped = lines[:]
        swapped[3], swapped[4] = swapped[4], swapped[3]
        cases = [
            ("wrong class index", "\n".join(swapped), (), "wrong class index 4: 3 expected"),
            ("class listed twice", "\n".join(lines[:130] + ["130 QWizard"]), (), "class QWizard listed twice"),
            ("unknown base", "\n".join(lines[:130] + ["130 Qt : Nowhere"]), (), "base Nowhere of Qt"),
            ("unknown type", None, ("class QPoint\n  native QPoint\n  method f(Gadget)\n",), "unknown type 'Gadget'"),
            ("type without native class", None, ("class QPoint\n  native QPoint\n  method f(QRect)\n",),
             "type QRect has no native class yet"),
            ("duplicate enum", None, ("class QPoint\n  native QPoint\n  enum A=1 A=2\n",), "duplicate name A"),
            ("method and enum", None, ("class QPoint\n  native QPoint\n  enum f=1\n  method f()\n",),
             "name f is both a method and an enum"),
            ("class not in the table", None, ("class Gadget\n",), "class Gadget is not in the class table"),
            ("class described twice", None, ("class QPoint\n", "class QPoint\n"), "class QPoint described twice"),
            ("unknown result", None, ("class QPoint\n  native QPoint\n  method f() -> Gadget\n",),
             "unknown result type 'Gadget'"),
            ("unknown statement", None, ("class QPoint\n  frobnicate\n",), "unknown statement 'frobnicate'"),
            ("default order", None, ("class QPoint\n  native QPoint\n  method f(int = 0, int)\n",),
             "an argument without default follows one with a default"),
            ("protected from a class that is no base", None, (WIDGET, "class QPoint\n  native QPoint\n"
                                                              "  protected from QWidget\n"),
             "d1.desc:3: protected from QWidget: QWidget is not a base of QPoint"),
            ("protected from a base without it", None, (WIDGET, FRAME + "  protected paintEvent from QWidget\n"),
             "d1.desc:4: protected paintEvent from QWidget: QWidget has no protected method paintEvent"),
            ("protected from a base without protected methods", None,
             ("class QWidget\n  native QWidget\n", FRAME + "  protected from QWidget\n"),
             "protected from QWidget: QWidget has no protected methods"),
            ("[q3] without a route", None, ("class QPoint\n  native QPoint\n  method x() -> int [q3]\n",),
             "d0.desc:3: [q3] in QPoint, which has no route"),
            ("unknown route", None, (WIDGET.replace("[q3]", "[q3 nowhere]"),), "unknown route nowhere in QWidget"),
            ("else without a Qt 6 class", None, (WIDGET.replace("[q3]", "[q3] else {{ 0 }}"),),
             "which runs Qt 6 code on every object"),
            ("[not None] on a plain value", None, ("class QPoint\n  native QPoint\n  method f(int [not None])\n",),
             "[not None] needs a class argument"),
            ("constant differing from compat's", None,
             (f"class Qt\n  include \"{CONSTANTS}\"\n  enum AlignLeft=1 AlignRight=3 [compat q3::qt3]\n",),
             "d0.desc:3: Qt.AlignRight is 0x3 here but 0x2 in compat (q3::qt3::AlignRight)"),
            ("virtual declared twice", None,
             ("class QWidget\n  native QWidget\n  derived X\n  virtual void show()\n  virtual void show()\n",),
             "d0.desc:5: virtual show declared twice"),
            ("protected call through a class without a derived class", None,
             ("class QPoint\n  native QPoint\n  method f() [protected virtual]\n",),
             "d0.desc:3: a protected call through the derived class needs a class with a derived class"),
            ("function form declared twice", None,
             ("function f(int) -> int {{ a0 }}\nfunction f(int) -> int {{ a0 }}\n",),
             "d0.desc:2: module function f declared twice (first at "),
            ("block restating the method call", None,
             ("class QPoint\n  native QPoint\n  method x() -> int {{ sipCpp->QPoint::x( ) }}\n",),
             "d0.desc:3: the {{ }} block is the call written without it"),
            ("block restating the derived constructor", None,
             ("class QObject\n  native QObject\n  derived B\n  ctor (QObject [owner]) {{ new sipDerived(a0) }}\n",),
             "d0.desc:4: the {{ }} block is the call written without it"),
            ("block restating the function call", None, ("function qGray(int) -> int {{ qGray(a0) }}\n",),
             "d0.desc:1: the {{ }} block is the call written without it"),
            ("block restating the virtual call", None,
             ("class QPoint\n  native QPoint\n  method x() -> int {{ sipCpp->x() }}\n",),
             "d0.desc:3: the {{ }} block is the virtual call: say [virtual] instead"),
            ("[virtual] with a block", None,
             ("class QPoint\n  native QPoint\n  method x() -> int [virtual] {{ qtc::x(sipCpp) }}\n",),
             "d0.desc:3: a [virtual] method has no {{ }} call"),
            ("[virtual] on a constructor", None, ("class QPoint\n  native QPoint\n  ctor (int) [virtual]\n",),
             "d0.desc:3: [virtual] belongs to a method"),
            ("[virtual] beside [q3]", None, (WIDGET.replace("show() [q3]", "show() [q3] [virtual]"),),
             "d0.desc:4: a [q3] method's virtual Qt 3 call is [q3 virtual]"),
            ("block restating a named call", None,
             ("class QPoint\n  native QPoint\n  method rx() -> int {{ sipCpp->x() }}\n",),
             "d0.desc:3: the {{ }} block is the call [calls x] writes: say that instead"),
            ("block restating a helper call", None,
             ("class QPoint\n  native QPoint\n  value\n  method f(int) -> int {{ qtc::f(*sipCpp, a0) }}\n",),
             "d0.desc:4: the {{ }} block is the call [helper qtc::f] writes: say that instead"),
            ("block restating a named constructor", None,
             ("class QPoint\n  native QPoint\n  ctor (int, int) {{ qtc::newPoint(a0, a1) }}\n",),
             "d0.desc:3: the {{ }} block is the call [calls qtc::newPoint] writes: say that instead"),
            ("block restating a call with a converted argument", None,
             ("class QPoint\n  native QPoint\n  method setX(long, int) {{ sipCpp->QPoint::setX(int(a0), a1) }}\n",),
             "d0.desc:3: the {{ }} block is the call written without it with [via int] on argument 1: say that"),
            ("q3 block restating the Qt 3 call", None,
             (WIDGET.replace("[q3]", "[q3] q3 {{ q3::WidgetOps::show() }}"),),
             "d0.desc:4: the q3 {{ }} block is the call [q3] writes without it: delete the block"),
            ("q3 block restating the virtual Qt 3 call", None, (WIDGET.replace("[q3]", "[q3] q3 {{ show() }}"),),
             "d0.desc:4: the q3 {{ }} block is the virtual Qt 3 call: say [q3 virtual] instead"),
            ("qt6 block restating the Qt 6 call", None, (WIDGET.replace("[q3]", "[q3] qt6 {{ show() }}"),),
             "d0.desc:4: the qt6 {{ }} block is the call [q3] writes without it: delete the block"),
            ("qt6 block calling another name", None, (WIDGET.replace("[q3]", "[q3] qt6 {{ showNormal() }}"),),
             "d0.desc:4: the qt6 {{ }} block is the call `qt6 showNormal` writes: say that instead"),
            ("a side named twice", None, (WIDGET.replace("[q3]", "[q3] qt6 showNormal qt6 {{ raise() }}"),),
             "d0.desc:4: two qt6 calls"),
            ("a side's call without [q3]", None, ("class QPoint\n  native QPoint\n  method x() -> int qt6 rx\n",),
             "d0.desc:3: q3, qt6 and else blocks need [q3]"),
            ("block converting a rule's result", None,
             ("class QPoint\n  native QPoint\n  method x() -> int {{ int(sipCpp->x()) }}\n",),
             "d0.desc:3: the {{ }} block is the virtual call with [via int] on the result: say that instead"),
            ("result [via] on a constructor", None, ("class QPoint\n  native QPoint\n  ctor (int) [via f]\n",),
             "d0.desc:3: a result [via F] converts the call the language writes"),
            ("[clone] of another class", None,
             ("class QPoint\n  native QPoint\nclass QSize\n  native QSize\n  ctor (QPoint&) [clone]\n",),
             "d0.desc:5: [clone] copies the one QSize it is given"),
            ("[clone] on a method", None, ("class QPoint\n  native QPoint\n  method f(QPoint&) [clone]\n",),
             "d0.desc:3: [clone] is a constructor's"),
            ("[via] on a signal", None, ("class QObject\n  native QObject\n  signal moved(int [via f])\n",),
             "d0.desc:3: a signal's arguments reach Qt as they are: no [via]"),
            ("[helper] on a function", None, ("function f(int) -> int [helper qtc::f]\n",),
             "d0.desc:1: [helper] belongs to a method"),
            ("[calls] with a block", None,
             ("class QPoint\n  native QPoint\n  method x() -> int [calls y] {{ sipCpp->z() }}\n",),
             "d0.desc:3: a [calls] statement has no {{ }} call, [q3] or [virtual]"),
            ("hand-written method without its forms", None,
             ("class QPoint\n  native QPoint\n  pymethod f sipQPoint_f\n",),
             "hand-written method QPoint.f says none of its forms"),
            ("form of another method", None,
             ("class QPoint\n  native QPoint\n  pymethod f sipQPoint_f\n  form g() -> int\n",),
             "d0.desc:4: form g does not follow its pymethod"),
        ]
        for name, table, descs, message in cases:
            with self.subTest(name):
                proc, _ = generate(table, descs)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn("bindgen: error:", proc.stderr)
                self.assertIn(message, proc.stderr)

    def test_tables_are_sorted_and_formats_derived(self):
        proc, out = generate(descs=(QSTRING, QCHAR, *BYTES))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(out, "gen", "sip_QString.cpp")) as f:
            text = f.read()
        start = text.index("PyMethodDef methods[] = {")
        table = text[start:text.index("};", start)]
        names = [line.split('"')[1] for line in table.splitlines()[1:] if line.strip().startswith('{"')]
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        self.assertEqual(len(names), 47)
        import json
        with open(os.path.join(out, "gen", "manifest.json")) as f:
            formats = json.load(f)["classes"][22]["formats"]
        self.assertEqual(formats["append"], ["mc", "mJ1", "mM1"])
        self.assertEqual(formats["arg"], ["mC|ii", "mc|i", "mJ1|i", "mM1|i", "md|ici"])
        self.assertEqual(formats["fromLatin1"], ["a|i"])
        with open(os.path.join(out, "qt.py")) as f:
            module = f.read()
        # Bases come before the classes that derive from them.
        self.assertLess(module.index("class QDialog(QWidget)"), module.index("class QWizard(QDialog)"))
        self.assertIn("class Qt(_libsip.wrapper)", module)


class Reader(unittest.TestCase):
    """The reader's model of a fixture, without writing anything."""

    def test_model(self):
        sys.path.insert(0, os.path.join(SOURCE, "tools", "bindgen"))
        import bindgen
        out = tempfile.mkdtemp(prefix="bindgen-")
        paths = []
        for i, text in enumerate((WIDGET, FRAME + "  protected from QWidget\n"
                                  "  method frameStyle() -> int [q3 virtual] qt6 none\n")):
            paths.append(os.path.join(out, f"d{i}.desc"))
            with open(paths[-1], "w") as f:
                f.write(text)
        reader = bindgen.generate(TABLE, paths)
        frame = reader.descs["QFrame"]
        rule = frame.methods["frameStyle"][0].rule
        self.assertEqual((rule.route, rule.virtual, rule.qt6), (None, True, "none"))
        self.assertEqual(frame.routes["frame"].qt6, "::QFrame")
        moved = frame.methods["mouseMoveEvent"][0]
        self.assertEqual(("protected" in moved.flags, moved.args[0].not_none), (True, True))
        self.assertNotIn("show", frame.methods)  # only protected methods are inherited


class Language(unittest.TestCase):
    """What the description language writes for its rules, on small fixtures."""

    def generated(self, *descs):
        proc, out = generate(descs=descs)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return lambda name: open(os.path.join(out, "gen", name)).read()

    def test_rules_and_inheritance(self):
        read = self.generated(WIDGET, FRAME + "  protected from QWidget\n"
                              "  method setMargin(int) [q3] qt6 {{ qtc::setPlainMargin(sipQ6, a0) }}\n"
                              "  method margin() -> int [q3] q3 {{ frameWidth() - 1 }} else {{ -1 }}\n"
                              "  method lineWidth() -> int [virtual]\n  method midLineWidth() -> int\n"
                              "  method setLineWidth(int) [q3] q3 setFrameWidth qt6 ::QFrame::setLineWidth\n")
        widget, frame = read("sip_QWidget.cpp"), read("sip_QFrame.cpp")
        cases = [
            ("compat route, same Qt 6 call", widget,
             "if (auto* sipC = q3::widgetOps(sipCpp)) return sipC->q3::WidgetOps::show(); "
             "auto* sipQ6 = sipCpp; return sipQ6->show();"),
            ("Qt 6 side of the binding's own helper", frame,
             "if (auto* sipQ6 = qobject_cast<::QFrame*>(sipCpp)) return qtc::setPlainMargin(sipQ6, a0);"),
            ("Qt 3 side written out, else value", frame,
             "return sipC->frameWidth() - 1; if (auto* sipQ6 = qobject_cast<::QFrame*>(sipCpp)) "
             "return sipQ6->margin(); "
             "return -1;"),
            ("each side calling a name of its own", frame,
             "return sipC->setFrameWidth(a0); if (auto* sipQ6 = qobject_cast<::QFrame*>(sipCpp)) "
             "return sipQ6->::QFrame::setLineWidth(a0);"),
            ("[virtual] dispatches on the object", frame, "static_cast<int32_t>(sipCpp->lineWidth())"),
            ("the plain call is the native class's own", frame,
             "static_cast<int32_t>(sipCpp->QWidget::midLineWidth())"),
            ("not-None refusal counts the instance of an unbound call", widget,
             "if (!a0) return sipRefuseNone(sipSelf ? 0 : 1);"),
            ("inherited protected method refuses None too", frame,
             "if (!a0) return sipRefuseNone(sipSelf ? 0 : 1);"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, text)

    def test_thread_and_application_statements(self):
        # A class statement holds for the class and every class derived
        # from it, and the generator writes each check from it.
        read = self.generated(
            "class QWidget\n  native QWidget\n  gui thread only\nclass QObject\n  native QObject\n",
            "class QFrame\n  native QFrame\n  static method find(int) -> int [calls qtc::find]\n",
            "class QPixmap\n  native QPixmap\n  needs application\n  ctor (int, int)\n"
            "  static method grabWidget(QWidget widget) -> int [calls qtc::grab]\n",
            "class QTimer\n  native QTimer\n  ctor (QObject parent [owner] = None)\n  method start(int) -> int\n",
            "class QApplication\n  native QApplication\n  method closeAllWindows() [gui thread]\n"
            "  static method font(QWidget w = None) -> int [calls qtc::font]\n",
            "function postThreadEvent(QObject receiver) [any thread] [calls qtc::post]\n"
            "function bitBlt(QObject dst) [calls qtc::blt]\n")
        frame, pixmap, timer, app = (read(f"sip_{n}.cpp") for n in ("QFrame", "QPixmap", "QTimer", "QApplication"))
        functions = read("sipfunctions.cpp")
        cases = [
            ("the class says it", read("sip_QWidget.cpp"), "nullptr, nullptr, sipGuiThreadOnly};"),
            ("a derived class inherits it", frame, "nullptr, nullptr, sipGuiThreadOnly};"),
            ("needs the application", pixmap, "nullptr, nullptr, sipNeedsApplication};"),
            ("a GUI class's static function", frame,
             'if (sipOffGuiThread()) return sipRefuseOffGuiThreadCall("QFrame", "find");'),
            ("a GUI argument of another class's static function", pixmap,
             'if (a0 && sipOffGuiThreadFor(sipArgs[0])) return sipRefuseOffGuiThreadFor(sipArgs[0], "QPixmap", '
             '"grabWidget");'),
            ("the construction holds the application", pixmap,
             'if (!sipUseApplication(&sipRec)) return sipRefuseNoApplication("QPixmap");'),
            ("a child of a GUI object is bound to it", timer,
             "if (a0 && sipIsGuiOnly(sipArgs[0])) sipFlags |= sipGuiBound;"),
            ("a method that reaches the widgets", app,
             'if (sipOffGuiThread()) return sipRefuseOffGuiThreadCall("QApplication", "closeAllWindows");'),
            ("a GUI argument of a static of a class that is none", app,
             'if (a0 && sipOffGuiThreadFor(sipArgs[0])) return sipRefuseOffGuiThreadFor(sipArgs[0], "QApplication", '
             '"font");'),
            ("a GUI argument of a function", functions,
             'if (a0 && sipOffGuiThreadFor(sipArgs[0])) return sipRefuseOffGuiThreadFor(sipArgs[0], "bitBlt", "");'),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, text)
        for name, text, absent in [("a class without statements", timer.split("PyObject* sipNew(")[0], "GuiThread"),
                                   ("a function any thread may call", functions.split("bitBlt")[0], "sipOffGuiThreadFor")]:
            with self.subTest(name):
                self.assertNotIn(absent, text)

    def test_named_calls(self):
        read = self.generated("class QPoint\n  native QPoint\n  value\n"
                              "  ctor (int, int) [calls qtc::newPoint]\n"
                              "  method rx() -> int [calls ::QPoint::x]\n"
                              "  method manhattanLength() -> int [helper qtc::manhattanLength]\n"
                              "  method moveBy(int, int) [helper qtc::moveBy]\n"
                              "  static method origin() -> new QPoint [calls qtc::origin]\n"
                              "  method setX(long [via int], QPoint& [via qtc::xOf] = None) [virtual]\n"
                              "  ctor (QPoint&) [clone]\n  method y() -> int [calls ::QPoint::y] [via qtc::row]\n",
                              "class QTimer\n  native QTimer\n"
                              "  method start(int, bool) -> int [helper qtc::startTimer]\n"
                              "  method isActive() -> bool [calls isActive]\n",
                              "function qRgb(int, int, int) -> int [calls qtc::rgb]\n")
        point, timer = read("sip_QPoint.cpp"), read("sip_QTimer.cpp")
        cases = [
            ("constructor through a factory", point, "sipNew = static_cast<QPoint*>(qtc::newPoint(a0, a1))"),
            ("another class's implementation", point, "static_cast<int32_t>(sipCpp->::QPoint::x())"),
            ("helper of a value class takes the object", point, "static_cast<int32_t>(qtc::manhattanLength(*sipCpp))"),
            ("helper arguments follow the object", point, "SIP_NATIVE(qtc::moveBy(*sipCpp, a0, a1))"),
            ("static method of another name", point, "new QPoint(qtc::origin())"),
            ("copy made by the argument", point, "sipNew = static_cast<QPoint*>(a0->clone())"),
            ("result through its conversion", point, "static_cast<int32_t>(qtc::row(sipCpp->::QPoint::y()))"),
            ("arguments through their conversions", point, "SIP_NATIVE(sipCpp->setX(int(a0), qtc::xOf(*a1)))"),
            ("helper of an object class takes its pointer", timer,
             "static_cast<int32_t>(qtc::startTimer(sipCpp, a0, a1))"),
            ("a rename dispatches on the object", timer, "sipRes = (sipCpp->isActive())"),
            ("function of another name", read("sipfunctions.cpp"), "static_cast<int32_t>(qtc::rgb(a0, a1, a2))"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, text)

    def test_protected_calls_through_the_derived_class(self):
        # A protected method reaches the declaring class's code through the
        # derived class of whatever class Python made the object as.
        read = self.generated(
            "class QWidget\n  native QWidget\n  derived q3::QWidget\n"
            "  method mouseMoveEvent(QMouseEvent [not None]) [protected]\n"
            "  method destroy(bool) [protected] {{ this->q3::WidgetOps::destroy(a0) }}\n"
            "  method focusNextPrevChild(bool) -> bool [protected virtual]\n"
            "  method sender() -> QObject [protected] {{ sipCurrentSender() }}\n"
            "class QMouseEvent\n  native QMouseEvent\n"
            "class QObject\n  native QObject\n",
            FRAME + "  derived q3::QFrame\n  protected from QWidget\n"
            "  method resizeEvent(QMouseEvent) [protected nearest]\n")
        header, widget, frame = read("sip_QWidget.h"), read("sip_QWidget.cpp"), read("sip_QFrame.cpp")
        cases = [
            ("the part in the declaring class's header", header,
             "class sipProtected_QWidget {\n public:\n  virtual void sipQWidget_mouseMoveEvent(QMouseEvent* a0) = 0;"),
            ("a derived class implements its bases' parts", frame,
             "class sipDerived_QFrame : public q3::QFrame, public sipProtected_QFrame, public sipProtected_QWidget {"),
            ("non-virtual, qualified by the native class", frame,
             "void sipQWidget_mouseMoveEvent(QMouseEvent* a0) override { return this->::QWidget::mouseMoveEvent(a0); }"),
            ("C++ written on the derived object", frame,
             "void sipQWidget_destroy(long a0) override { return this->q3::WidgetOps::destroy(a0); }"),
            ("virtual", frame, "bool sipQWidget_focusNextPrevChild(long a0) override { return this->focusNextPrevChild(a0); }"),
            ("nearest: the derived class's base", frame,
             "void sipQFrame_resizeEvent(QMouseEvent* a0) override { return this->q3::QFrame::resizeEvent(a0); }"),
            ("the wrapper finds the part by a cross-cast", widget,
             "SIP_NATIVE(sipProtectedPart<sipProtected_QWidget>(sipCpp)->sipQWidget_mouseMoveEvent(a0));"),
            ("an inherited method too", frame,
             "SIP_NATIVE(sipProtectedPart<sipProtected_QWidget>(sipCpp)->sipQWidget_mouseMoveEvent(a0));"),
            ("the base's header is included", frame, '#include "sip_QWidget.h"'),
            ("other C++ stays as written", widget, "sipRes = sipAddr(sipCurrentSender())"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, text)
        self.assertNotIn("sender", header)

    def test_virtual_lines_and_headers(self):
        read = self.generated("class QObject\n  native QObject\n  derived B\n"
                              "  virtual bool eventFilter(QObject* as QObject, QEvent* as event QEvent)\n"
                              "class QEvent\n  native QEvent\n",
                              "class QWidget\n  native QWidget\n  derived C\n  virtuals from QObject\n"
                              "  virtual void show()\n")
        header, widget = read("sip_QObject.h"), read("sip_QWidget.cpp")
        self.assertIn("bool sipHandle_QObject_eventFilter(", header)
        self.assertNotIn("sipHandle", read("sipclasses.h"))  # a handler edit leaves the shared header alone
        self.assertIn('#include "sip_QObject.h"', widget)
        self.assertLess(widget.index("eventFilter(QObject* a0"), widget.index("void show()"))
        # Events reach Python through the one event route.
        self.assertIn("sipQtcWrapEvent(", read("sip_QObject.cpp"))

    def test_virtual_results_beyond_plain_values(self):
        read = self.generated("class QString\n  native QString\nclass QPopupMenu\n  native QMenu\n"
                              "class QValidator\n  native QValidator\n  derived B\n"
                              "  virtual State as int validate(QString& as QString, int& as inout int) const [abstract]\n"
                              "  virtual QMenu* as QPopupMenu createPopupMenu()\n")
        cls = read("sip_QValidator.cpp")
        # The enum reaches Qt cast from the handler's int; the position stays inside the text.
        self.assertIn("State validate(QString& a0, int& a1) const override", cls)
        self.assertIn("return static_cast<State>(sipHandle_QValidator_validate(", cls)
        self.assertIn("a1 = std::clamp(sipO, 0, int(a0.size()));", cls)
        # A menu Qt receives becomes Qt's.
        self.assertIn("sipTransfer(sipR, true);", cls)
        self.assertIn("QMenu* sipHandle_QValidator_createPopupMenu(", read("sip_QValidator.h"))
        proc, _ = generate(descs=("class QValidator\n  native QValidator\n  derived B\n"
                                  "  virtual void f(int& as inout int)\n",))
        self.assertIn("an inout argument is one int of a virtual with an int result", proc.stderr)
        proc, _ = generate(descs=("class QValidator\n  native QValidator\n  derived B\n"
                                  "  virtual void f(int* as ptr int)\n",))
        self.assertIn("a ptr argument is an int* of a virtual with a bool or int result", proc.stderr)

    def test_pointer_results_and_after_steps(self):
        read = self.generated("class QWidget\n  native QWidget\n",
                              "class QLayout\n  native QLayout\n  derived B\n"
                              "  virtual ::QWidget* as QWidget widget() const\n"
                              "  ctor (QLayout [owner]) {{ new sipDerived() }} after {{ attach(a0, sipObj) }}\n")
        cls = read("sip_QLayout.cpp")
        self.assertIn("sipTransfer(sipR, true)", cls)          # the object Qt keeps outlives Python's references
        self.assertIn("sipRes = {};", cls)  # null after a failure
        self.assertIn("attach(a0, sipObj)", cls)
        self.assertLess(cls.index("sipCreateThis("), cls.index("sipNative(sipAfter)"))  # after wrapping
        proc, _ = generate(descs=["class QLayout\n  native QLayout\n  method f() after {{ x }}\n"])
        self.assertIn("an after block belongs to a constructor", proc.stderr)
        # A steady answer is given again before Python is asked, and kept once it answers.
        read = self.generated("class QWidget\n  native QWidget\n",
                              "class QLayout\n  native QLayout\n  derived B\n"
                              "  virtual ::QWidget* as QWidget widget() const [steady]\n")
        cls = read("sip_QLayout.cpp")
        self.assertIn("mutable sipSteadyAnswer<::QWidget> sipSteady0_;", cls)
        self.assertLess(cls.index("if (sipSteady0_.holds()) return sipSteady0_.get();"), cls.index("sipIsPyMethod("))
        self.assertIn("return sipSteady0_.keep(sipHandle_QLayout_widget(", cls)
        proc, _ = generate(descs=["class QSize\n  native QSize\n",
                                  "class QLayout\n  native QLayout\n  derived B\n"
                                  "  virtual ::QSize* as QSize f() [steady]\n"])
        self.assertIn("a steady answer is a pointer result of a QObject class", proc.stderr)

    def test_kept_pointer_arguments_outlive_the_call(self):
        read = self.generated("class QWidget\n  native QWidget\n",
                              "class QAction\n  native QAction\n  derived B\n"
                              "  virtual void addedTo(QWidget* as kept QWidget, QWidget* as QWidget)\n")
        handlers = read("sip_QAction.cpp")
        self.assertIn("sipMapCppToSelf(const_cast<void*>(static_cast<const void*>(a0)), sipClass_QWidget)", handlers)
        self.assertIn("sipMapCppToSelfTemp(const_cast<void*>(static_cast<const void*>(a1)), sipClass_QWidget)",
                      handlers)
        proc, _ = generate(descs=["class QWidget\n  native QWidget\n",
                                  "class QAction\n  native QAction\n  derived B\n"
                                  "  virtual void f(const QWidget& as kept QWidget)\n"])
        self.assertIn("a kept argument is a pointer to a wrapped class", proc.stderr)
        # One that may be a base part of another wrapped object is wrapped by the function named.
        read = self.generated("class QWidget\n  native QWidget\n",
                              "class QAction\n  native QAction\n  derived B\n"
                              "  virtual void addedTo(QWidget* as kept QWidget via wrapPart, QWidget* as kept QWidget)\n")
        handlers = read("sip_QAction.cpp")
        self.assertIn("(sipA[1] = wrapPart(a0))", handlers)
        self.assertIn("sipMapCppToSelf(const_cast<void*>(static_cast<const void*>(a1)), sipClass_QWidget)", handlers)
        proc, _ = generate(descs=["class QWidget\n  native QWidget\n",
                                  "class QAction\n  native QAction\n  derived B\n"
                                  "  virtual void f(QWidget* as QWidget via wrapPart)\n"])
        self.assertIn("only a kept argument is wrapped through a function", proc.stderr)

    def test_two_virtuals_of_one_name(self):
        # Two overloads of one name each get a cache entry of their own, and
        # both look up the same Python method.
        read = self.generated("class QWidget\n  native QWidget\n  derived C\n"
                              "  virtual void drawContents(int as int)\n"
                              "  virtual void drawContents(int as int, int as int) [key drawContentsArea]\n")
        widget, header = read("sip_QWidget.cpp"), read("sip_QWidget.h")
        self.assertIn("void drawContents(int a0) override", widget)
        self.assertIn("void drawContents(int a0, int a1) override", widget)
        self.assertIn("sipHandle_QWidget_drawContentsArea(", header)
        self.assertEqual(widget.count('"drawContents", &sipGs'), 2)

    def test_results_and_functions(self):
        read = self.generated("class QObject\n  native QObject\n"
                              "  static method children() -> list of QObject {{ QObjectList() }}\n"
                              "  static method pair() -> (int, str, bool) {{ std::tuple(1, \"a\", true) }}\n",
                              "include <QObject>\nfunction qVersion() -> str {{ \"3.0.5\" }}\n"
                              "function qGray(int, int, int) -> int {{ 3 }}\nfunction qGray(int) -> int {{ 1 }}\n")
        cls = read("sip_QObject.cpp")
        self.assertIn("sipBuildList(sipRes, sipClass_QObject)", cls)
        self.assertIn("sipBuildTuple({PyLong_FromLong(long(std::get<0>(sipRes))), sipBuildStr(std::get<1>(sipRes)), "
                      "PyBool_FromLong(std::get<2>(sipRes))})", cls)
        functions = read("sipfunctions.cpp")
        self.assertIn('{"qVersion", ', functions)
        # One function of several forms, tried in the order written.
        self.assertEqual(functions.count('{"qGray", '), 1)
        gray = functions[functions.index("func_qGray("):]
        self.assertLess(gray.index('"iii"'), gray.index('"i"'))
        self.assertIn("#include <QObject>", functions)
        self.assertIn(f"constexpr int sipQtcNrClasses = {table_size()};", read("sipclasses.h"))

    def test_parameter_names_reach_the_reference_only(self):
        # Qt 3's parameter names (of methods, constructors, functions and
        # overridable virtuals) are shown by the class reference; the
        # wrappers, the class module and the manifest are what they were
        # without them, so calls stay positional.
        def files(names):
            x, y, parent, n = names
            proc, out = generate(descs=(
                "class QWidget\n  native QWidget\n  derived q3::QWidget\n"
                f"  virtual void move(int{x} as int, const QString&{n} as QString)\n"
                f"  ctor (QWidget{parent} [owner] = None, str{n} = None)\n"
                f"  method setGeometry(int{x}, int{y}, int w, int h) [q3] qt6 none\n"
                "  route widget q3::WidgetOps via q3::widgetOps\n"
                f"  method setFixedWidth(exact int{n}) -> bool [virtual]\n"
                f"  method mouseMoveEvent(QMouseEvent{x} [not None]) [protected]\n"
                f"  signal moved(int{x}, int{y})\n"
                "class QMouseEvent\n  native QMouseEvent\n",
                f"function qRound(double{x} = 0.5) -> int\n"))
            self.assertEqual(proc.returncode, 0, proc.stderr)
            found = {"classes.md": open(os.path.join(out, "classes.md")).read(),
                     "qt.py": open(os.path.join(out, "qt.py")).read()}
            for name in os.listdir(os.path.join(out, "gen")):
                found[name] = open(os.path.join(out, "gen", name)).read()
            return found
        named = files((" x", " y", " parent", " name"))
        bare = files(("", "", "", ""))
        self.assertEqual(sorted(named), sorted(bare))
        for name in named:
            if name != "classes.md":
                self.assertEqual(named[name], bare[name], name)
        for shown in ("`QWidget(QWidget parent = None, str name = None)`",
                      "`setGeometry(int x, int y, int w, int h)`", "`setFixedWidth(int name) -> bool`",
                      "`mouseMoveEvent(QMouseEvent x)`", "`moved(int, int)`", "`qRound(float x = 0.5) -> int`",
                      "`move(int x, QString name)`"):
            with self.subTest(shown):
                self.assertIn(shown, named["classes.md"])
        self.assertIn("`setGeometry(int, int, int w, int h)`", bare["classes.md"])
        proc, _ = generate(descs=("class QPoint\n  native QPoint\n  method f(int x, int x)\n",))
        self.assertIn("d0.desc:3: two parameters of one name", proc.stderr)


class Rebuilds(unittest.TestCase):
    def test_a_new_class_line_changes_only_the_table_files(self):
        # What the build recompiles after a class is appended: the files whose
        # text changes. Every wrapper includes the index headers of the classes
        # it names, never the header of the whole table.
        import glob
        descs = sorted(glob.glob(os.path.join(SOURCE, "qt", "*", "classes", "*.desc")))
        with open(TABLE) as f:
            table = f.read()

        def files(table_text):
            proc, out = generate(table_text, descs)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            gen = os.path.join(out, "gen")
            return {n: open(os.path.join(gen, n)).read() for n in os.listdir(gen)}
        before = files(table)
        after = files(table + f"{table_size()} QProbeWidget : QWidget\n")
        changed = sorted(n for n in after if before.get(n) != after[n])
        self.assertEqual(changed, ["manifest.json", "sipclass_QProbeWidget.h", "sipclasses.h", "sipclasstable.cpp"])
        wrappers = [n for n in before if n.startswith("sip_") and n.endswith(".cpp")]
        self.assertTrue(wrappers)
        for name in wrappers:
            self.assertNotIn('#include "sipclasses.h"', before[name], name)
        # Hand-written code includes the whole table only where it walks it.
        for path in glob.glob(os.path.join(SOURCE, "qt", "*", "*.cpp")):
            with open(path) as f:
                text = f.read()
            if '#include "sipclasses.h"' in text:
                self.assertRegex(text, r"\b(sipQtcNrClasses|sipQtcObjectClass|sipClassTable|sipQtcModuleFunctions)\b",
                                 path)


def main(argv):
    qthost_test.run(argv)
