"""Python code that once crashed the process: each case is a small
application run by the built qthost, which must end with the status and the
Python error the case names, never a signal, a Qt abort or a sanitizer report."""
import os
import textwrap
import unittest

import qthost_test
from qthost_test import SANITIZER_MARKS


def run_app(body, env=None, args=()):
    """Runs `body` as main.py's main(argv) in a fresh qthost."""
    source = "import sys\nfrom qt import *\n" + textwrap.dedent(body)
    if "def main(" not in source:
        source += "\ndef main(argv):\n    pass\n"
    app_dir = qthost_test.make_app({"main.py": source})
    return qthost_test.run_qthost(app_dir, args=args, env=env, timeout=60)


class Case(unittest.TestCase):
    def check(self, cases, env=None):
        """cases: (name, script, expected status, text expected in stdout+stderr or None)."""
        for name, body, status, text in cases:
            with self.subTest(name):
                p = run_app(body, env=env)
                out = p.stdout + p.stderr
                for mark in SANITIZER_MARKS:
                    self.assertNotIn(mark, out, f"{name}:\n{out[-3000:]}")
                self.assertEqual(p.returncode, status, f"{name}:\n{out[-3000:]}")
                if text:
                    self.assertIn(text, out, name)

    def check_with_and_without_window_manager(self, cases):
        """check(cases) on a display of its own with a window manager, then on one without."""
        for window_manager in (True, False):
            with self.subTest(window_manager=window_manager), \
                    qthost_test.display_of_its_own(window_manager) as env:
                self.check(cases, env)


class ExitWithGlobals(Case):
    """The usual script layout: the application and its windows in module
    globals, released by the interpreter as it ends."""

    def test_globals_released_at_exit(self):
        self.check([
            ("app and window", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                app.processEvents()
                """, 0, None),
            ("window before app in globals", """
                def main(argv):
                    global app, w, label
                    app = QApplication(argv)
                    w = QWidget()
                    label = QLabel("text", w)
                    w.show()
                    app.setMainWidget(w)
                    app.processEvents()
                """, 0, None),
            ("subclassed window with overrides", """
                class W(QWidget):
                    def paintEvent(self, e):
                        QPainter(self).drawLine(0, 0, 10, 10)
                    def closeEvent(self, e):
                        e.accept()
                app = QApplication(sys.argv)
                w = W()
                b = QPushButton("b", w)
                w.show()
                app.processEvents()
                """, 0, None),
            ("many windows and values", """
                app = QApplication(sys.argv)
                wins = [QFrame() for _ in range(5)]
                for x in wins:
                    QCheckBox("c", x)
                    x.show()
                font, pix = QFont(), QPixmap(10, 10)
                app.processEvents()
                """, 0, None),
            ("exit through sys.exit", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                def main(argv):
                    app.processEvents()
                    sys.exit(3)
                """, 3, None),
        ])


RAISES = qthost_test.EXPECT


class CrashClasses(Case):
    """Calls that ended the process, each now a Python exception or a sound result."""

    def test_without_the_application(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("predefined cursor", "expect(lambda: QCursor(Qt.arrowCursor))", "raised RuntimeError"),
            ("font family query", "expect(lambda: QFont().defaultFamily())", "raised RuntimeError"),
            ("font match query", "expect(lambda: QFont().exactMatch())", "raised RuntimeError"),
            ("beep", "expect(QApplication.beep)", "raised RuntimeError"),
            ("movie after the application", """
                app = QApplication([])
                m = QMovie()
                del app
                expect(m.framePixmap)""", "raised RuntimeError"),
            ("pixmap after the application", """
                app = QApplication([])
                p = QPixmap(4, 4)
                del app
                expect(lambda: p.fill(Qt.red))""", "raised RuntimeError"),
            ("font metrics after the application", """
                app = QApplication([])
                fm = QFontMetrics(QFont())
                del app
                expect(fm.height)""", "raised RuntimeError"),
            ("child widget after its parent", """
                app = QApplication([])
                top = QWidget()
                child = QPushButton("c", top)
                del top
                expect(child.show)""", "raised RuntimeError"),
        ]])

    def test_unchecked_arguments(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("base 0", "expect(lambda: QString.number(7, 0))", "raised ValueError"),
            ("base 1", "expect(lambda: QString.number(7, 1))", "raised ValueError"),
            ("base 37", "expect(lambda: QString.arg(QString('%1'), 7, 0, 37))", "raised ValueError"),
            ("huge precision", "expect(lambda: QString.number(1.5, 'g', 2**31 - 1))", "raised MemoryError"),
            ("huge length", "expect(lambda: QString('a').setLength(2**31 - 1))", "raised MemoryError"),
            ("huge fill", "expect(lambda: QString('a').fill(QChar(65), 2**31 - 1))", "raised MemoryError"),
            ("huge justify", "expect(lambda: QString('a').rightJustify(2**31 - 1))", "raised MemoryError"),
            ("QCOORD_MAX points", "expect(lambda: QPointArray(QCOORD_MAX))", "raised MemoryError"),
            ("copy of a wrapper", "import copy\nexpect(lambda: copy.copy(QPoint(1, 2)))", "raised TypeError"),
        ]])

    def test_events(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("plain event of a mouse type sent", """
                app = QApplication([])
                w = QWidget()
                QApplication.sendEvent(w, QEvent(QEvent.MouseButtonPress))
                e = QEvent(QEvent.KeyPress)
                print("type", e.type())""", "type 6"),
            ("custom event of a child type sent", """
                app = QApplication([])
                w = QWidget()
                QApplication.sendEvent(w, QCustomEvent(QEvent.ChildInserted))
                print("sent")""", "sent"),
            ("key event of a mouse type", "expect(lambda: QKeyEvent(QEvent.MouseMove, 0, 0, 0))", "raised ValueError"),
            ("handler's event posted again", """
                app = QApplication([])
                class W(QWidget):
                    seen = 0
                    def resizeEvent(self, e):
                        W.seen += 1
                        if W.seen == 1:
                            expect(lambda: postThreadEvent(self, e))
                w = W()
                w.resize(50, 50)
                w.show()
                for _ in range(20):
                    app.processEvents()
                print("seen", W.seen)""", "raised RuntimeError\nseen 1"),
            ("event posted twice", """
                app = QApplication([])
                w = QWidget()
                e = QCustomEvent(QEvent.User + 5)
                postThreadEvent(w, e)
                expect(lambda: postThreadEvent(w, e))
                for _ in range(5):
                    app.processEvents()
                print("posted")""", "raised RuntimeError\nposted"),
        ]])

    def test_sizes_qt_cannot_hold(self):
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("frame wider than a widget's margins", """
                app = QApplication([])
                for make in (QFrame, QGroupBox, QButtonGroup):
                    f = make(None)
                    f.resize(80, 40)
                    f.show()
                    app.processEvents()
                    f.setMidLineWidth(2147483647)
                    f.setLineWidth(2147483647)
                    app.processEvents()
                print("width", f.frameWidth() > 32767)""", "width True"),
            ("frame rectangle at the 32-bit limits, widest lines, every shape", """
                app = QApplication([])
                r = QRect(0, 0, 1, 1)
                r.setLeft(-2**31), r.setTop(-2**31), r.setRight(2**31 - 1), r.setBottom(2**31 - 1)
                frames = []
                for shape in range(12):
                    for shadow in (QFrame.Plain, QFrame.Raised, QFrame.Sunken):
                        f = QFrame()
                        f.setFrameStyle(shape | shadow)
                        f.setLineWidth(2**31 - 1), f.setMidLineWidth(2**31 - 1)
                        f.setFrameRect(r)
                        f.resize(50, 50)
                        f.show()
                        frames.append(f)
                for f in frames:
                    f.repaint()
                app.processEvents()
                print("rect", frames[0].frameRect().left(), frames[0].frameRect().width())""",
             "rect -2147483648 2147483647"),
            ("painting outside paint events on the widest widget", """
                app = QApplication([])
                w = QWidget()
                w.resize(2**31 - 1, 2**31 - 1)
                w.drawText(5, 5, "text")
                p = QPainter(w)
                p.fillRect(0, 0, 2**31 - 1, 2**31 - 1, QBrush(Qt.red))
                print("ended", p.end(), w.width())""", "ended True 8192"),
            ("widget item whose widget() answers None", """
                app = QApplication([])
                top = QWidget()
                box = QVBoxLayout(top)
                class Item(QWidgetItem):
                    def widget(self):
                        return None
                item = Item(QPushButton("b", top))
                box.addItem(item)
                top.show()
                app.processEvents()
                print("sizes", item.minimumSize().width() > 0, item.maximumSize().width() > 0)""",
             "sizes True True"),
        ]])

    def test_texts_of_millions_of_characters(self):
        # Window titles reach the X server as properties, whose request has
        # a maximum length: a longer one ends the connection, and the
        # program with it. Texts in widgets are laid out, measured and
        # painted; each ends in a result, within the child's time.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            def text(unit, n):
                return (unit * (n // len(unit) + 1))[:n]
            top = QMainWindow()
            top.resize(300, 200)
            """)
        cases = [(name, program + textwrap.dedent(body) + "\nrun_events(0.3)\n", 0, expected)
                 for name, body, expected in [
            ("a caption of 10^7 combining marks", """
                top.setCaption(text("\\u0301", 10**7))
                top.show()
                run_events(0.3)
                print("caption", len(str(top.caption())), top.isVisible())""", "caption 10000000 True"),
            ("a caption of 10^7 lone surrogates and bidi controls", """
                top.setCaption(text("\\ud800\\u202e", 10**7))
                top.show()
                run_events(0.3)
                print("caption", len(str(top.caption())), top.isVisible())""", "caption 10000000 True"),
            ("a message box of 10^7 characters", """
                box = QMessageBox(text("\\u0301", 10**7), "text", QMessageBox.Information, 1, 0, 0, top)
                box.show()
                run_events(0.3)
                print("caption", len(str(box.caption())), box.isVisible())""", "caption 10000000 True"),
            ("a tool bar labelled with 10^7 characters", """
                bar = QToolBar(text("x\\u0301", 10**7), top)
                top.show()
                run_events(0.3)
                print("label", len(str(bar.label())))""", "label 10000000"),
            ("a caption set again, short", """
                top.setCaption(text("x", 10**7))
                top.setCaption("short")
                top.show()
                print("caption", top.caption())""", "caption short"),
            ("a text edit of 10^6 characters without a space", """
                e = QTextEdit(top)
                top.setCentralWidget(e)
                e.setText(text("x", 10**6))
                top.show()
                run_events(0.3)
                print("text", len(str(e.text())))""", "text 1000000"),
            ("a rich text edit of 10^6 combining marks", """
                e = QTextEdit(top)
                e.setTextFormat(Qt.RichText)
                top.setCentralWidget(e)
                e.setText(text("a\\u0301", 10**6))
                top.show()
                run_events(0.3)
                print("painted", e.isVisible())""", "painted True"),
            ("a combo box item of 10^6 characters, the box sized by Qt", """
                w = QWidget()
                c = QComboBox(w)
                c.insertItem(text("x", 10**6))
                w.show()
                run_events(0.3)
                print("width", 0 < c.width() <= 32767)""", "width True"),
            ("a label and a line edit of 10^6 characters", """
                box = QVBox(top)
                top.setCentralWidget(box)
                label, edit = QLabel(text("&x", 10**6), box), QLineEdit(text("x", 10**6), box)
                top.show()
                run_events(0.3)
                print("widths", label.width() <= 32767, edit.width() <= 32767, len(str(edit.text())))""",
             "widths True True 1000000"),
            ("a menu item and a list item of 10^6 characters", """
                menu = QPopupMenu(top)
                menu.insertItem(text("&%n", 10**6))
                top.menuBar().insertItem(text("m", 10**6), menu)
                lb = QListBox(top)
                lb.insertItem(text("x", 10**6))
                top.setCentralWidget(lb)
                top.show()
                run_events(0.3)
                print("items", len(str(lb.text(0))), len(str(menu.text(menu.idAt(0)))))""", "items 1000000 1000000"),
        ]]
        cases.append(("a program name of 10^7 characters", textwrap.dedent("""
            from userinput import run_events
            app = QApplication(["\\u0301" * 10**7])
            w = QWidget()
            w.show()
            run_events(0.3)
            print("shown", w.isVisible())"""), 0, "shown True"))
        with qthost_test.display_of_its_own(True) as env:
            self.check(cases, env)

    def test_signals_relayed_to_themselves(self):
        self.check([
            ("python signal to itself", RAISES + textwrap.dedent("""
                app = QApplication([])
                o = QObject()
                QObject.connect(o, "9loop", o, "9loop")
                expect(lambda: o.emit("9loop", ()))"""), 0, "RecursionError"),
        ])


class OddStates(Case):
    """Objects kept in states a fresh object never has: a parent deleted under
    a live child, a deletion asked for while Qt works on the object, Python
    overrides that answer otherwise than the object is."""

    def test_receiver_deleted_with_its_parent(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("itself as the receiver", """
                app = QApplication([])
                top = QWidget()
                child = QPushButton("c", top)
                other = QPushButton("o", None)
                del top
                expect(lambda: child.connect(other, "2clicked()", "1hide()"))""", "raised RuntimeError"),
            ("only a bound method left", """
                app = QApplication([])
                w = QPushButton("w", None)
                other = QPushButton("o", None)
                w.connect
                connect = w.connect     # taken from the cache: it holds only the wrapper
                del w
                import gc; gc.collect()
                expect(lambda: connect(other, "2clicked()", "1hide()"))""", "raised RuntimeError"),
        ]])

    def test_combo_box_editor_deleted_under_it(self):
        # Qt sends the editor events from its own destructor, which reached
        # the combo box's event filter as a line edit no longer whole.
        self.check([("editor closed with deletion", """
            app = QApplication([])
            top = QWidget()
            combo = QComboBox(True, top)
            combo.insertItem("a")
            edit = QLineEdit(combo)
            combo.setLineEdit(edit)
            top.show()
            edit.setFocus()
            app.processEvents()
            print(edit.close(True))
            app.processEvents()
            print(combo.lineEdit(), combo.currentText())
            """, 0, "True\nNone a")])

    def test_main_window_tool_bar_closed_with_deletion(self):
        # The Qt 6 bar that carries the tool bar goes later, and read its own
        # members after Qt's handler of that deletion had freed them.
        self.check([(f"{'shown' if shown else 'hidden'} main window", RAISES + textwrap.dedent(f"""
            app = QApplication([])
            main = QMainWindow()
            bar = QToolBar(main)
            QToolButton(bar).setText("b")
            main.setCentralWidget(QLabel("central", main))
            if {shown}:
                main.show()
            app.processEvents()
            print(bar.close(True))
            for i in range(5):
                app.processEvents()
            print("measured", main.sizeHint().width() > 0)
            expect(bar.show)
            """), 0, "True\nmeasured True\nraised RuntimeError") for shown in (False, True)])

    def test_window_released_while_qt_adds_a_layout_to_its_layout(self):
        # Counting the new layout's items reports its missing iterator();
        # the report runs Python, which let go of the window, and the window
        # took the parent layout with it while Qt was still adding to it.
        self.check([("excepthook lets the window go", RAISES + textwrap.dedent("""
            app = QApplication([])
            windows = [QWidget()]
            box = QVBoxLayout(windows[0])
            def hook(*exc):
                print("hook:", exc[1])
                windows.clear()
            sys.excepthook = hook
            QLayout(box)
            expect(box.margin)
            """), 0, "hook: QLayout.iterator() is abstract and must be overridden\nraised RuntimeError")])

    def test_deletion_asked_while_qt_works_on_the_widget(self):
        # A deferred deletion asked for outside any event loop ran in the
        # first nested loop or processEvents, while Qt was still showing or
        # resizing the widget.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                class W(QWidget):
                    def showEvent(self, e):
                        qApp.processEvents()
                    def resizeEvent(self, e):
                        QTimer.singleShot(0, qApp.exit_loop)
                        qApp.enter_loop()
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("close(True), then shown", """
                w = W()
                print(w.close(True))
                expect(w.show)""", "True\nraised RuntimeError"),
            ("a destructive close, then shown", """
                w = W(None, "w", Qt.WDestructiveClose)
                print(w.close())
                expect(w.show)""", "True\nraised RuntimeError"),
            ("close(True) in a slot outside any loop, then resized and shown", """
                w = W()
                edit = QLineEdit(None)
                def changed(text):
                    w.close(True)
                    w.resize(50, 60)
                    w.show()
                    print("inside", w.width())
                QObject.connect(edit, "2textChanged(const QString&)", changed)
                edit.setText("x")
                expect(w.width)""", "inside 50\nraised RuntimeError"),
            ("close(True) in a slot of the event loop, then shown", """
                w = W()
                def later():
                    w.close(True)
                    w.show()
                    print("inside", w.isVisible())
                    QTimer.singleShot(0, qApp.quit)
                QTimer.singleShot(0, later)
                app.exec_loop()
                app.processEvents()
                expect(w.width)""", "inside True\nraised RuntimeError"),
        ]])

    def test_window_destroyed_while_qt_works_on_it(self):
        # A window state change asks the size hint of a window it has not
        # resized yet, then goes on with the window it had: destroyed from
        # there, the window went under it.
        self.check([(how, textwrap.dedent(f"""
                app = QApplication([])
                class W(QWidget):
                    def sizeHint(self):
                        if self.asked:
                            self.asked = False
                            self.destroy()
                        return QSize(120, 80)
                w = W()
                w.asked = True
                w.{how}()
                app.processEvents()
                print("after", w.isVisible())
                w.show()
                app.processEvents()
                print("again", w.isVisible())"""), 0, "after False\nagain True")
            for how in ("showMaximized", "showMinimized", "show", "adjustSize")])

    def test_signals_relayed_in_rounds(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("a signal relayed to itself", """
                app = QApplication([])
                b = QPushButton("b", None)
                expect(lambda: QObject.connect(b, "2clicked()", b, "2clicked()"))
                b.emit("2clicked()", ())
                print("emitted")""", "raised ValueError\nemitted"),
            ("two objects relaying to each other", """
                app = QApplication([])
                a, b = QPushButton("a", None), QPushButton("b", None)
                seen = []
                def heard():
                    seen.append("b")
                QObject.connect(b, "2clicked()", heard)
                print(QObject.connect(a, "2clicked()", b, "2clicked()"))
                expect(lambda: QObject.connect(b, "2clicked()", a, "2clicked()"))
                a.emit("2clicked()", ())
                QObject.disconnect(a, "2clicked()", b, "2clicked()")
                print(QObject.connect(b, "2clicked()", a, "2clicked()"), seen)""",
             "True\nraised ValueError\nTrue ['b']"),
            ("destroyed() relayed to itself and round two objects", """
                app = QApplication([])
                w, a, c = QWidget(), QObject(), QObject()
                QObject.connect(w, "2destroyed()", w, "2destroyed()")
                QObject.connect(a, "2destroyed()", c, "2destroyed()")
                QObject.connect(c, "2destroyed()", a, "2destroyed()")
                del w, a
                print("deleted")""", "deleted"),
            ("a web of destroyed() relays", """
                app = QApplication([])
                objs = [QObject() for _ in range(12)]
                for a in objs:
                    for b in objs:
                        if a is not b:
                            QObject.connect(a, "2destroyed()", b, "2destroyed()")
                del a, b
                objs.pop()
                objs.clear()
                print("deleted")""", "deleted"),
            ("destroyed() into the object's own slot", """
                app = QApplication([])
                w = QWidget()
                w.show()
                print(QObject.connect(w, "2destroyed()", w, "1raise()"))
                del w
                print("deleted")""", "True\ndeleted"),
            ("a child's destroyed() into the slots of its parent going", """
                app = QApplication([])
                top = QLabel("text", None)
                box = QListBox(top)
                child = QWidget(box)
                QObject.connect(child, "2destroyed()", top, "1clear()")
                QObject.connect(child, "2destroyed()", box, "1clear()")
                QObject.connect(child, "2destroyed(QObject*)", box, "2destroyed(QObject*)")
                del top
                print("deleted")""", "deleted"),
            ("destroyed() into the slot of an object that stays", """
                app = QApplication([])
                label = QLabel("text", None)
                other = QWidget()
                print(QObject.connect(other, "2destroyed()", label, "1clear()"))
                del other
                print("text", repr(str(label.text())))""", "True\ntext ''"),
            ("destroyed() connection undone", """
                app = QApplication([])
                label = QLabel("text", None)
                other = QWidget()
                QObject.connect(other, "2destroyed()", label, "1clear()")
                print(QObject.disconnect(other, "2destroyed()", label, "1clear()"))
                del other
                print("text", repr(str(label.text())))""", "True\ntext 'text'"),
        ]])

    def test_native_slots_that_emit_their_signal_again(self):
        # A Qt slot that emits the signal connected to it again recursed
        # natively, with no Python frame between, until the stack overflowed;
        # the round now ends, and the slot still sees its real sender.
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("toggled() into toggle()", """
                app = QApplication([])
                c = QCheckBox("c", None)
                print(QObject.connect(c, "2toggled(bool)", c, "1toggle()"))
                c.setState(QButton.On)
                print("survived")""", "True\nsurvived"),
            ("a wizard's selected() into its show()", """
                app = QApplication([])
                wz = QWizard()
                wz.addPage(QLabel("p", wz), "first")
                QObject.connect(wz, "2selected(const QString&)", wz, "1show()")
                wz.show()
                print("shown", wz.isVisible())""", "shown True"),
            ("valueChanged() into stepUp() up to the 32-bit maximum", """
                app = QApplication([])
                sb = QSpinBox(None)
                sb.setMaxValue(2**31 - 1)
                QObject.connect(sb, "2valueChanged(int)", sb, "1stepUp()")
                sb.setValue(5)
                print("grown", sb.value() > 6)
                QObject.disconnect(sb, "2valueChanged(int)", sb, "1stepUp()")
                sb.setValue(7)
                print("value", sb.value())""", "grown True\nvalue 7"),
            ("round a relay and a slot", """
                app = QApplication([])
                b = QPushButton("b", None)
                b.setToggleButton(True)
                QObject.connect(b, "2toggled(bool)", b, "2pressed()")
                QObject.connect(b, "2pressed()", b, "1toggle()")
                b.toggle()
                print("survived")""", "survived"),
            ("the slot's sender", """
                app = QApplication([])
                group = QButtonGroup(None)
                b = QPushButton("b", group)
                group.insert(b, 7)
                seen = []
                def heard(i):
                    seen.append(i)
                QObject.connect(group, "2clicked(int)", heard)
                QObject.connect(b, "2pressed()", group, "1buttonClicked()")
                b.emit("2pressed()", ())
                print("ids", seen)""", "ids [7]"),
        ]])

    def test_painters_that_are_not_active(self):
        # Never begun, ended, refused by a device without a paint engine, or
        # ended with its pixmap: every method that takes one draws nothing.
        self.check([("every painting method", textwrap.dedent("""
            app = QApplication([])
            bare = QPaintDevice(0)
            def ended():
                pm = QPixmap(8, 8)
                p = QPainter(pm)
                p.end()
                return p
            def orphaned():
                pm = QPixmap(8, 8)
                p = QPainter(pm)
                return p
            painters = [QPainter, lambda: QPainter(bare), ended, orphaned]
            class Check(QCheckBox): pass
            class Push(QPushButton): pass
            class Radio(QRadioButton): pass
            class Tool(QToolButton): pass
            class Frame(QFrame): pass
            class Label(QLabel): pass
            class Scroll(QScrollView): pass
            class Edit(QTextEdit): pass
            class Tabs(QTabBar): pass
            class Box(QListBox): pass
            class Text(QListBoxText): pass
            top = QWidget()
            buttons = [Check("c", top), Push("p", top), Radio("r", top), Tool(top)]
            frame, label, scroll, edit, tabs = Frame(top), Label("l", top), Scroll(top), Edit(top), Tabs(top)
            tabs.addTab(QTab("t"))
            box = Box(top)
            text = Text(box, "item")
            view = QListView(top)
            view.addColumn("c")
            item = QListViewItem(view, "x")
            rich = QSimpleRichText("<b>bold</b> text", QFont())
            top.show()
            app.processEvents()
            calls = 0
            for make in painters:
                for b in buttons:
                    b.drawButton(make()); b.drawButtonLabel(make())
                frame.drawFrame(make()); frame.drawContents(make()); label.drawContents(make())
                scroll.drawContents(make(), 0, 0, 10, 10); scroll.drawContentsOffset(make(), 0, 0, 0, 0, 10, 10)
                edit.drawContents(make(), 0, 0, 10, 10)
                tabs.paint(make(), tabs.tabAt(0), True)
                box.paintCell(make(), 0, 0)
                text.paint(make())
                item.paintCell(make(), QColorGroup(), 0, 20, 0)
                rich.setWidth(make(), 100)
                rich.draw(make(), 0, 0, QRect(0, 0, 50, 50), QColorGroup())
                qDrawShadePanel(make(), 0, 0, 10, 10, QColorGroup())
                calls += 1
            print("painted", calls, rich.width(), rich.height() > 0)
            """), 0, "painted 4 100 True"),
            ("rich text laid out for a device that goes", textwrap.dedent("""
                app = QApplication([])
                rich = QSimpleRichText("<b>bold</b> text " * 20, QFont())
                pm = QPixmap(40, 40)
                p = QPainter(pm)
                rich.setWidth(p, 120)
                p.end()
                del p, pm
                rich.setWidth(None, 80)
                target = QPixmap(200, 200)
                q = QPainter(target)
                rich.draw(q, 0, 0, QRect(0, 0, 200, 200), QColorGroup())
                q.end()
                print("laid out", rich.width(), rich.height() > 0)
                """), 0, "laid out 80 True"),
        ])

    def test_parent_deleted_under_a_print_dialog(self):
        # The dialog is the parent's child, deleted with it while it runs.
        self.check([(name, textwrap.dedent(body), 0, "setup False") for name, body in [
            ("closed before the dialog runs", """
                app = QApplication([])
                top = QWidget()
                top.show()
                top.close(True)
                class Ender(QObject):
                    def customEvent(self, e):
                        qApp.exit_loop()
                ender = Ender()
                postThreadEvent(ender, QCustomEvent(QEvent.User + 1))
                try:
                    print("setup", QPrinter().setup(top))
                except RuntimeError:
                    print("setup False")
                app.processEvents()"""),
            ("closed by a posted event that ends the loop", """
                app = QApplication([])
                top = QWidget()
                top.show()
                class Closer(QObject):
                    def customEvent(self, e):
                        top.close(True)
                        qApp.exit_loop()
                closer = Closer()
                postThreadEvent(closer, QCustomEvent(QEvent.User + 1))
                print("setup", QPrinter().setup(top))
                app.processEvents()"""),
        ]])

    def test_layout_whose_layout_answers_otherwise(self):
        # The checks ask the native object what it is, not the override.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                other = QVBoxLayout()
                class L(QVBoxLayout):
                    def layout(self):
                        return ANSWER
                """).replace("ANSWER", answer) + textwrap.dedent(body), 0, "raised ValueError")
            for name, answer, body in [
                ("its own child layout, answering None", "None", """
                    l = L()
                    expect(lambda: l.addChildLayout(l))
                    print("parent", l.parent())"""),
                ("added to itself, answering another layout", "other", """
                    l = L()
                    expect(lambda: l.addLayout(l))"""),
                ("added to its child, answering None", "None", """
                    l = L()
                    inner = QHBoxLayout()
                    l.addLayout(inner)
                    expect(lambda: inner.addLayout(l))"""),
            ]])

    def test_layout_items_whose_answers_change_between_calls(self):
        # Qt asks an item for its widget twice in a row and trusts both
        # answers: an override alternating between a widget and None made it
        # use the null one.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                top = QWidget()
                w = QPushButton("b", top)
                calls = []
                def alternate(answer):
                    calls.append(1)
                    return answer if len(calls) % 2 else None
                """) + textwrap.dedent(body) + textwrap.dedent("""
                print("asked", len(calls) > 0)"""), 0, "asked True")
            for name, body in [
                ("grid layout's widget, measured by its parent grid", """
                    class C(QGridLayout):
                        def widget(self):
                            return alternate(w)
                    outer = QGridLayout()
                    c = C(outer)
                    outer.expanding()
                    outer.minimumSize(), outer.sizeHint(), outer.maximumSize()"""),
                ("widget item's widget, laid out in a shown window", """
                    class I(QWidgetItem):
                        def widget(self):
                            return alternate(w)
                    box = QVBoxLayout(top)
                    for i in range(3):
                        box.addItem(I(QPushButton(str(i), top)))
                    top.show()
                    app.processEvents()
                    top.resize(300, 200)
                    app.processEvents()
                    box.expanding(), box.minimumSize()"""),
            ]])

    def test_layout_kept_by_a_python_add_item(self):
        # Qt hands addItem a layout as its item part, at another address than
        # the layout: Python was given a second wrapper of that part, which
        # nothing detached when the layout went with its parent layout.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                kept = []
                class L(QLayout):
                    def addItem(self, item):
                        kept.append(item)
                    def iterator(self):
                        return QVBoxLayout().iterator()
                top = L()
                inner = L()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                print("same wrapper", kept[0] is inner)
                del top, inner
                import gc; gc.collect()
                expect(kept[0].sizeHint)
                expect(kept[0].widget)"""), 0, "same wrapper True\nraised RuntimeError\nraised RuntimeError")
            for name, body in [
                ("given through the base addItem", "QLayout.addItem(top, inner)"),
                ("made with the parent layout", "inner = L(top)"),
            ]])

    def test_posted_drop_event_outlives_its_wrapper(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("released before delivery", """
                app = QApplication([])
                w = QWidget()
                for make in (lambda: QDropEvent(QPoint(1, 1)), lambda: QDragMoveEvent(QPoint(2, 2)),
                             lambda: QDragEnterEvent(QPoint(3, 3))):
                    e = make()
                    postThreadEvent(w, e)
                    del e
                import gc; gc.collect()
                app.processEvents()
                print("delivered")""", "delivered"),
            ("used until Qt deletes it", """
                app = QApplication([])
                w = QWidget()
                e = QDropEvent(QPoint(4, 5))
                postThreadEvent(w, e)
                print("before", e.pos().x())
                app.processEvents()
                expect(e.pos)""", "before 4\nraised RuntimeError"),
        ]])

    def test_events_copied_after_the_application(self):
        # Qt 6 asks the application's drag support for every drop event it
        # makes, copies included: a copy made once the application is gone is
        # refused as a new drop event is; the other events copy as they are.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                w = QWidget()
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("drop events", """
                made = [QDropEvent(QPoint(1, 1)), QDragMoveEvent(QPoint(1, 1)), QDragEnterEvent(QPoint(1, 1))]
                del app
                gc.collect()
                for e in made:
                    for copy in (QDropEvent, QDragMoveEvent, QDragEnterEvent):
                        if isinstance(e, copy):
                            print(type(e).__name__, "as", copy.__name__, end=": ")
                            expect(lambda: copy(e))
                print("original", made[0].pos().x())""", "QDragEnterEvent as QDragEnterEvent: raised RuntimeError\n"
                                                         "original 1"),
            ("every other event", """
                made = [QEvent(QEvent.User), QCustomEvent(QEvent.User + 1), QTimerEvent(3), QShowEvent(),
                        QHideEvent(), QDragLeaveEvent(), QCloseEvent(), QResizeEvent(QSize(1, 2), QSize(3, 4)),
                        QMoveEvent(QPoint(1, 2), QPoint(3, 4)), QPaintEvent(QRect(0, 0, 5, 5)),
                        QFocusEvent(QEvent.FocusIn), QKeyEvent(QEvent.KeyPress, 0x41, 65, 0, "a"),
                        QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), 1, 0),
                        QContextMenuEvent(QContextMenuEvent.Mouse, QPoint(1, 1), 0)]
                del app
                gc.collect()
                copies = [type(e)(e) for e in made]
                print("copied", [c.type() for c in copies] == [e.type() for e in made])""", "copied True"),
        ]])

    def test_button_group_inside_its_own_button(self):
        # The group goes with its button's children, while the button is
        # being destroyed and no button any more.
        self.check([(name, RAISES + "import gc\napp = QApplication([])\n" + textwrap.dedent(body), 0, text)
                    for name, body, text in [
            ("top-level button", """
                b = QPushButton(None)
                g = QButtonGroup(b)
                g.insert(b)
                del g, b
                gc.collect()
                print("gone")""", "gone"),
            ("button inside a window", """
                w = QWidget()
                b = QPushButton("b", w)
                g = QButtonGroup(b)
                print("id", g.insert(b))
                del g, b
                gc.collect()
                del w
                gc.collect()
                print("gone")""", "id 0\ngone"),
            ("radio buttons, one inside the group", """
                r = QRadioButton("r", None)
                g = QButtonGroup(r)
                g.insert(r)
                inner = QRadioButton("i", g)
                inner.setChecked(True)
                r.setChecked(True)
                print("inner on", inner.isChecked())
                del g, r, inner
                gc.collect()
                print("gone")""", "inner on False\ngone"),
            ("group asked while its button goes", """
                b = QPushButton(None)
                watcher = QObject(b)
                g = QButtonGroup(b)
                g.insert(b, 4)
                def ask():
                    g.setButton(4)
                    print("asked", g.selected() is None)
                QObject.connect(watcher, "2destroyed()", ask)
                del b
                gc.collect()
                expect(g.selected)""", "asked True\nraised RuntimeError"),
        ]])

    def test_button_group_going_while_its_button_has_the_focus(self):
        # The group, hidden as it goes, takes the focus from a button held
        # down, which then signals its release: the group has gone by then.
        self.check([(name, textwrap.dedent("""
                import gc
                from userinput import activate, run_events
                app = QApplication([])
                group = QButtonGroup(None)
                group.resize(200, 100)
                b = """ + make + """
                group.insert(b)
                group.show()
                activate(group)
                b.setFocus()
                run_events(0.2)
                b.animateClick()
                del b, group
                gc.collect()
                run_events(0.3)
                print("gone")"""), 0, "gone") for name, make in [
            ("radio button", 'QRadioButton("r", group)'),
            ("toggle button", 'QPushButton("p", group); b.setToggleButton(True)'),
        ]])

    def test_status_bar_given_a_widget_it_shows(self):
        # A widget added again to a status bar that shows it stays there
        # once; the bar lays out what it still shows once the widget leaves
        # or goes.
        self.check([(name, textwrap.dedent("""
                import gc
                app = QApplication([])
                """ + make + """
                e = QTextEdit(None)
                bar.addWidget(e, 1, True)
                bar.addWidget(e)
                bar.addWidget(e, 2)
                bar.topLevelWidget().show()
                app.processEvents()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                gc.collect()
                bar.addWidget(QLabel("more", None))
                bar.setSizeGripEnabled(False)
                bar.message("message")
                bar.topLevelWidget().resize(300, 200)
                for i in range(5):
                    app.processEvents()
                print("laid out")"""), 0, text) for name, make, body, text in [
            ("taken by another bar that goes", "bar = QStatusBar(None)", """
                other = QStatusBar(None)
                other.addWidget(e)
                app.processEvents()
                print("taken", e.parent() is other)
                del e, other""", "taken True\nlaid out"),
            ("closed and deleted", "bar = QStatusBar(None)", """
                e.close(True)
                del e""", "laid out"),
            ("a main window's, closed and deleted", "main = QMainWindow(); bar = main.statusBar()", """
                e.close(True)
                del e""", "laid out"),
        ]])

    def test_painter_on_a_pixmap_whose_item_goes(self):
        # A list box pixmap item hands out its own pixmap: a painter on it
        # ends as the item goes, and the item paints itself with a copy.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                item = QListBoxPixmap(QPixmap(16, 16), None)
                pm = item.pixmap()
                p = QPainter(pm, True)
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("ended after the item", """
                del item
                gc.collect()
                print("ended", p.end())""", "ended False"),
            ("a new painter on the stale pixmap", """
                del item
                gc.collect()
                q = QPainter()
                expect(lambda: q.begin(pm))
                expect(lambda: QPainter(pm))""", "raised RuntimeError\nraised RuntimeError"),
            ("metrics of the stale pixmap", """
                m = QPaintDeviceMetrics(pm)
                p.end()
                del item
                gc.collect()
                expect(m.width)""", "raised RuntimeError"),
            ("the item painted with it", """
                class Item(QListBoxPixmap):
                    def draw(self, painter):
                        self.paint(painter)
                item = Item(QPixmap(16, 16), "text")
                pm = item.pixmap()
                pm.fill(Qt.red)
                p = QPainter(pm)
                item.draw(p)
                p.end()
                print("painted")""", "painted"),
            ("left at interpreter exit", "", None),
        ]])

    def test_event_loops_entered_while_a_window_paints(self):
        # A paint handler runs an event loop; what that loop does to the
        # window (repaints of a window that changes size, deletions of its
        # widgets, the window's own deletion or destruction) waits until the
        # window is painted, and is not lost: it happens afterwards.
        program = RAISES + textwrap.dedent("""
            app = QApplication([])
            top = QWidget()
            top.resize(200, 150)
            class Painted(QWidget):
                paints = 0
                looping = False
                def paintEvent(self, e):
                    Painted.paints += 1
                    if not Painted.looping:
                        Painted.looping = True
                        if Painted.paints == 1:
                            QTimer.singleShot(0, inside)
                        QTimer.singleShot(20, qApp.exit_loop)
                        qApp.enter_loop()
                        Painted.looping = False
            painted = Painted(top)
            painted.setGeometry(0, 0, 100, 100)
            buttons = [QPushButton("b%d" % i, top) for i in range(4)]
            for i, b in enumerate(buttons):
                b.setGeometry(100, 20 * i, 100, 20)
            """)
        run = textwrap.dedent("""
            top.show()
            QTimer.singleShot(600, qApp.quit)
            app.exec_loop()
            """)
        cases = [(name, program + textwrap.dedent(inside) + run + textwrap.dedent(after), 0, text)
                 for name, inside, after, text in [
            ("the window resized", """
                grown = 0
                def grow():
                    global grown
                    grown += 1
                    top.resize(200 + grown, 150 + grown)
                grower = QTimer()
                QObject.connect(grower, "2timeout()", grow)
                def inside():
                    grower.start(1)""", """
                print("painted again", Painted.paints > 1, grown > 10, top.width() == 200 + grown)""",
             "painted again True True True"),
            ("a widget of it closed with deletion", """
                def inside():
                    buttons[-1].close(True)""", """
                expect(buttons[-1].show)""", "raised RuntimeError"),
            ("the window closed with deletion", """
                def inside():
                    top.close(True)""", """
                expect(painted.show)""", "raised RuntimeError"),
            ("the window's last reference dropped", """
                def inside():
                    global top
                    top = None""", """
                expect(painted.show)""", "raised RuntimeError"),
            ("the window destroyed", """
                def inside():
                    top.destroy()""", """
                top.show()
                app.processEvents()
                print("shown again", top.isVisible())""", "shown again True"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_windows_closed_while_they_are_painted(self):
        # A window of a parent widget closes from a filter of its own paint:
        # through close(), close(True), a refusing closeEvent or the
        # application's closeAllWindows. Qt 3 asked it and hid it; its
        # painting pass ends on a window that is still whole.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            holder = QWidget()  # the windows' parent, as a dialog's is
            asked, armed = [], []
            class View(QListView):
                def eventFilter(self, o, e):
                    if e.type() == QEvent.Paint and armed:
                        armed.clear()
                        if HOW == "all windows":
                            qApp.closeAllWindows()
                        else:
                            self.close(HOW == "close with deletion")
                    return QListView.eventFilter(self, o, e)
                def closeEvent(self, e):
                    asked.append(self)
                    e.accept() if HOW != "refused" else e.ignore()
            views = []
            for i in range(8):
                v = View(holder, "v%d" % i, Qt.WType_TopLevel)
                v.addColumn("c")
                QListViewItem(v, "item")
                v.setGeometry(40 * i, 0, 200, 100)
                armed.append(True)
                v.show()
                run_events(0.2)
                views.append(v)
            def state(v):
                try:
                    return "shown" if v.isVisible() else "hidden"
                except RuntimeError:
                    return "gone"
            print("asked", len(asked), "then", sorted(set(state(v) for v in views)))
            """)
        cases = [(how, f"HOW = {how!r}\n" + program, 0, f"asked 8 then {after}")
                 for how, after in [
            ("close", "['hidden']"),
            ("close with deletion", "['gone']"),
            ("refused", "['shown']"),
            ("all windows", "['hidden']"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_windows_shown_again_by_their_hide_while_qt_takes_them_down(self):
        # A window of a parent widget whose hide handler shows it again, as
        # Qt hides it on the way to taking its window system window down:
        # closed, destroyed, or a pop-up Qt closes as another window shows.
        # Shown again meanwhile, it was left claiming to be shown with no
        # window on the screen, and painting its buttons through the parent's
        # window crashed. It ends as the screen shows it.
        program = textwrap.dedent("""
            import subprocess
            from userinput import run_events
            app = QApplication([])
            owner = QMainWindow()
            owner.setCaption("owner")
            owner.show()
            class Box(QVBox):
                shows = []
                def hideEvent(self, e):
                    if len(Box.shows) < 3:
                        Box.shows.append(1)
                        self.show()
            box = Box(owner, "box", Qt.WType_TopLevel | (Qt.WType_Popup if HOW == "pop-up" else 0))
            box.setCaption("box")
            buttons = [QPushButton("b%d" % i, box) for i in range(3)]
            box.setGeometry(100, 100, 200, 120)
            box.show()
            run_events(0.3)
            if HOW == "pop-up":
                other = QWidget()
                other.show()
            elif HOW == "destroy":
                box.destroy()
            else:
                box.close()
            run_events(0.3)
            for i in range(5):
                for b in buttons:
                    b.setText("x%d" % i)
                run_events(0.05)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^box$"],
                                   capture_output=True, text=True).stdout.split()
            print("shown", box.isVisible(), "on screen", len(found) == 1)
            """)
        cases = [(how, f"HOW = {how!r}\n" + program, 0, f"shown {after} on screen {after}")
                 for how, after in [("close", True), ("destroy", True), ("pop-up", False)]]
        self.check_with_and_without_window_manager(cases)

    def test_widgets_hidden_by_their_size_hint_while_they_show(self):
        # A size hint handler that hides its widget while the widget shows
        # (Qt sizes a widget it shows): the widget was left shown and marked
        # hidden at once, which no hide left again. A hide, or a click outside
        # a pop-up dialog, left it on the screen, and Qt's closing of the
        # pop-ups above another one never returned.
        program = textwrap.dedent("""
            import subprocess
            from userinput import run_events, xdotool
            app = QApplication([])
            owner = QMainWindow()
            owner.setCaption("owner")
            central = QWidget(owner)
            owner.setCentralWidget(central)
            QLineEdit(central).setGeometry(10, 10, 200, 30)
            owner.setGeometry(0, 0, 600, 400)
            owner.show()
            run_events(0.3)
            Base = QDialog if "dialog" in HOW else QVBox
            class Box(Base):
                armed = True
                def sizeHint(self):
                    if Box.armed:
                        Box.armed = False
                        self.hide()
                    return Base.sizeHint(self)
            popup = Qt.WType_TopLevel | Qt.WType_Popup
            under = QVBox(owner, "under", popup)
            QLabel("under", under)
            under.setGeometry(400, 300, 100, 50)
            if HOW.endswith("over another"):
                under.show()
            flags = popup if HOW.startswith("pop-up") else Qt.WType_TopLevel
            if HOW == "child":
                box = Box(central, "box")
            elif Base is QDialog:
                box = Box(owner, "box", False, flags)
            else:
                box = Box(owner, "box", flags)
            box.setCaption("box")
            for i in range(2):
                QPushButton("b%d" % i, box)
            box.move(150, 150)
            box.show()
            run_events(0.3)
            print("shown", box.isVisible())
            if HOW.endswith("clicked outside"):
                xdotool("mousemove", 500, 60, "click", 1)
            elif HOW.endswith("over another"):
                QApplication.sendEvent(under, QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1),
                                                          Qt.LeftButton, Qt.NoButton))
            else:
                box.hide()
            run_events(0.3)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^box$"],
                                   capture_output=True, text=True).stdout.split()
            print("then shown", box.isVisible(), "on screen", len(found) > 0)
            """)
        hows = ["window", "child", "pop-up", "pop-up clicked outside", "pop-up dialog clicked outside",
                "pop-up dialog over another"]
        cases = [(how, f"HOW = {how!r}\n" + program, 0, "shown True\nthen shown False on screen False")
                 for how in hows]
        self.check_with_and_without_window_manager(cases)

    def test_event_loops_entered_while_qt_delivers_through_a_window(self):
        # A handler of an activation or focus change, a press, a resize from
        # the window system or a show runs an event loop that deletes or
        # destroys a window Qt is still working through. The deletion and
        # the destruction happen once Qt is done, and the other window takes
        # the keyboard as before.
        program = textwrap.dedent("""
            import subprocess
            from userinput import click, run_events, xdotool
            app = QApplication([])
            armed = []
            def nested():
                if armed != [True]:
                    return
                armed.append(False)
                QTimer.singleShot(0, act)
                QTimer.singleShot(30, qApp.exit_loop)
                qApp.enter_loop()
            class Main(QMainWindow):
                def windowActivationChange(self, old):
                    QMainWindow.windowActivationChange(self, old)
                    if ENTRY == "activation":
                        nested()
                def resizeEvent(self, e):
                    QMainWindow.resizeEvent(self, e)
                    if ENTRY == "resize":
                        nested()
            class Dialog(QDialog):
                def windowActivationChange(self, old):
                    QDialog.windowActivationChange(self, old)
                    if ENTRY == "dialog activation":
                        nested()
                def showEvent(self, e):
                    if ENTRY == "show":
                        nested()
            class Pad(QFrame):
                def mousePressEvent(self, e):
                    if ENTRY == "press":
                        nested()
            class Filter(QObject):
                def eventFilter(self, o, e):
                    if (ENTRY, e.type()) in [("focus in", QEvent.FocusIn), ("focus out", QEvent.FocusOut),
                                             ("deactivation", QEvent.WindowDeactivate)]:
                        nested()
                    return False
            windows = {"main": Main(), "dialog": Dialog()}
            main, dialog = windows["main"], windows["dialog"]
            main.setCaption("main")
            main.menuBar().insertItem("&File", QPopupMenu(main))
            QToolBar(main).setLabel("tools")
            box = QHBox(main)
            main.setCentralWidget(box)
            edits = {"main": QLineEdit(box), "dialog": QLineEdit(dialog)}
            QTextEdit(box)
            pad = Pad(box)
            pad.setMinimumWidth(80)
            main.resize(500, 300)
            dialog.setCaption("dialog")
            dialog.setGeometry(600, 0, 200, 80)  # apart, where no manager places windows
            edits["dialog"].resize(200, 30)
            filt = Filter()
            for w in (main, edits["main"]):
                w.installEventFilter(filt)
            def to(name):
                # The keyboard to a window, as a user hands it over, with no
                # reference to the window kept meanwhile.
                win = str(int(windows[name].winId()))
                for how in ("windowactivate", "windowfocus"):
                    subprocess.run(["xdotool", how, "--sync", win], timeout=10,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                run_events(0.5)
            def act():
                if ACTION == "close":
                    windows[VICTIM].close(True)
                elif ACTION == "destroy":
                    windows[VICTIM].destroy()
                else:
                    del windows[VICTIM]
            main.show()
            if ENTRY not in ("show", "dialog activation"):
                dialog.show()
            run_events(0.5)
            to("main")
            edits["main"].setFocus()
            run_events()
            del main, dialog  # the windows are held by `windows` alone
            armed.append(True)
            """)
        checks = textwrap.dedent("""
            run_events(0.5)
            if ACTION == "destroy":
                windows[VICTIM].show()
                run_events()
                outcome = "shown again" if windows[VICTIM].isVisible() else "not shown"
            else:
                try:
                    edits[VICTIM].text()
                    outcome = "still there"
                except RuntimeError:
                    outcome = "gone"
            survivor = "dialog" if VICTIM == "main" else "main"
            if not windows[survivor].isVisible():
                windows[survivor].show()
            to(survivor)
            at = edits[survivor].mapToGlobal(QPoint(5, 5))
            xdotool("mousemove", at.x(), at.y(), "click", 1)
            xdotool("type", "--delay", 40, "ok")
            run_events()
            print("after:", "entered" if False in armed else "not entered", outcome, "typed", edits[survivor].text())
            """)
        cases = [(f"{entry}: {victim} {action}",
                  f"ENTRY, ACTION, VICTIM = {entry!r}, {action!r}, {victim!r}\n" + program
                  + textwrap.dedent(trigger) + checks, 0,
                  "after: entered " + ("shown again" if action == "destroy" else "gone") + " typed ok")
                 for entry, action, victim, trigger in [
            ("activation", "destroy", "main", "to('dialog')"),
            ("dialog activation", "close", "main", "windows['dialog'].show()\nto('dialog')"),
            ("focus out", "close", "dialog", "to('dialog')"),
            ("focus in", "drop", "main", "to('dialog')\nto('main')"),
            ("deactivation", "destroy", "dialog", "to('dialog')"),
            ("press", "close", "main", "click(pad, 10, 10, 3)"),
            ("resize", "close", "main", "xdotool('windowsize', int(windows['main'].winId()), 520, 320)"),
            ("show", "close", "dialog", "windows['dialog'].show()"),
        ]]
        self.check_with_and_without_window_manager(cases)


    def test_containers_changed_by_handlers_qt_calls_while_walking_them(self):
        # A handler that Qt calls while it measures, lays out, paints or
        # notifies a container hands a widget to that container or to one of
        # another window. The change happens once Qt is out of the walk, and
        # takes: the widget ends up where it was handed.
        program = textwrap.dedent("""
            from userinput import activate, run_events
            app = QApplication([])
            once, armed = [], [True]
            def first():
                if once or not armed:
                    return False
                once.append(True)
                return True
            main = QMainWindow()
            main.setCaption("main")
            main.menuBar().insertItem("&File", QPopupMenu(main))
            QToolBar(main).setLabel("tools")
            box = QHBox(main)
            main.setCentralWidget(box)
            QLineEdit(box)
            QTextEdit(box)
            main.resize(400, 300)
            main.show()
            run_events(0.3)
            """)
        check = textwrap.dedent("""
            for i in range(3):
                run_events(0.3)
            print("handed:", bool(once), where())
            main.close(True)
            run_events(0.2)
            """)
        cases = [(name, program + textwrap.dedent(body) + check, 0, "handed: True True")
                 for name, body in [
            ("list box resized inside its grid's measure, re-added at a cell", """
                armed.clear()
                w = QWidget(box)
                g = QGridLayout(w, 2, 2)
                class Box(QListBox):
                    def resizeContents(self, cw, ch):
                        if first():
                            g.addWidget(self, 1, 1)
                        QListBox.resizeContents(self, cw, ch)
                lb = Box(w)
                lb.insertItem("item")
                g.addWidget(lb, 0, 0)
                for r, c in ((0, 1), (1, 0)):
                    g.addWidget(QLabel("label", w), r, c)
                run_events(0.2)
                for i in range(30):
                    lb.insertItem("more")
                armed.append(True)
                w.adjustSize()
                where = lambda: lb.parent() is w and lb.isVisible()"""),
            ("list box resized inside its grid's measure, added again", """
                armed.clear()
                w = QWidget(box)
                g = QGridLayout(w, 2, 2)
                class Box(QListBox):
                    def resizeContents(self, cw, ch):
                        if first():
                            g.add(self)
                        QListBox.resizeContents(self, cw, ch)
                lb = Box(w)
                lb.insertItem("item")
                g.addWidget(lb, 0, 0)
                for r, c in ((0, 1), (1, 0)):
                    g.addWidget(QLabel("label", w), r, c)
                run_events(0.2)
                for i in range(30):
                    lb.insertItem("more")
                armed.append(True)
                w.adjustSize()
                where = lambda: lb.parent() is w"""),
            ("status bar label's size hint adds to the bar", """
                bar = main.statusBar()
                more = []
                class Label(QLabel):
                    def sizeHint(self):
                        if first():
                            more.append(QLabel("more", bar))
                            bar.addWidget(more[-1])
                        return QLabel.sizeHint(self)
                armed.clear()
                label = Label("label", bar)
                bar.addWidget(label)
                run_events(0.2)
                armed.append(True)
                label.setText("a longer text")
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("spin box text in the status bar adds to the bar", """
                bar = main.statusBar()
                more = []
                class Spin(QSpinBox):
                    def mapValueToText(self, v):
                        if first():
                            more.append(QLabel("more", bar))
                            bar.addWidget(more[-1])
                        return str(v)
                armed.clear()
                spin = Spin(bar)
                bar.addWidget(spin)
                run_events(0.2)
                armed.append(True)
                spin.setRange(0, 100000)
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("frame painted hands itself to a layout", """
                holder = QWidget(box)
                lay = QVBoxLayout(holder)
                class Frame(QFrame):
                    def drawContents(self, p):
                        QFrame.drawContents(self, p)
                        if first():
                            lay.add(self)
                f = Frame()
                f.show()
                where = lambda: f.parent() is holder and not f.isTopLevel()"""),
            ("button painted hands itself to a wizard", """
                wiz = QWizard(None)
                wiz.show()
                class Button(QPushButton):
                    def drawButton(self, p):
                        QPushButton.drawButton(self, p)
                        if first():
                            wiz.addPage(self, "page")
                b = Button("b", None)
                b.show()
                where = lambda: wiz.indexOf(b) == 0 and not b.isTopLevel()"""),
            ("widget painted hands itself to a tab widget", """
                tabs = QTabWidget(box)
                class Page(QWidget):
                    def paintEvent(self, e):
                        if first():
                            tabs.addTab(self, "page")
                page = Page()
                page.show()
                where = lambda: tabs.indexOf(page) == 0 and not page.isTopLevel()"""),
            ("scroll view painted becomes a central widget", """
                class View(QScrollView):
                    def drawContentsOffset(self, p, x, y, cx, cy, cw, ch):
                        if first():
                            main.setCentralWidget(self)
                v = View()
                v.resizeContents(300, 300)
                v.show()
                where = lambda: main.centralWidget() is v"""),
            ("splitter's label measured hands itself to a layout", """
                holder = QWidget(box)
                lay = QVBoxLayout(holder)
                split = QSplitter(box)
                class Label(QLabel):
                    def sizeHint(self):
                        if first():
                            lay.add(self)
                        return QLabel.sizeHint(self)
                armed.clear()
                label = Label("label", split)
                QLabel("other", split)
                run_events(0.2)
                armed.append(True)
                label.setText("a longer text")
                where = lambda: label.parent() is holder and label.isVisible()"""),
            ("splitter's edit polished becomes a menu's item", """
                menu = QPopupMenu(main)
                split = QSplitter(None)
                class Edit(QTextEdit):
                    def polish(self):
                        if first():
                            menu.insertItem(self)
                        QTextEdit.polish(self)
                e = Edit(split)
                split.show()
                where = lambda: e.parent() is menu and menu.count() == 1"""),
            ("status bar shown, its edit moved adds to the bar", """
                bar = QStatusBar(None)
                more = []
                class Edit(QTextEdit):
                    def moveEvent(self, e):
                        if first():
                            more.append(QLabel("more", None))
                            bar.addWidget(more[-1])
                        QTextEdit.moveEvent(self, e)
                bar.addWidget(Edit(bar), 1, True)
                bar.show()
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("status bar shown, its edit moved adds itself again", """
                bar = QStatusBar(None)
                class Edit(QTextEdit):
                    def moveEvent(self, e):
                        if first():
                            bar.addWidget(self)
                        QTextEdit.moveEvent(self, e)
                e = Edit(bar)
                bar.addWidget(e, 1, True)
                bar.show()
                where = lambda: e.parent() is bar and e.isVisible()"""),
            ("status bar shown, its edit's show adds to the bar", """
                bar = QStatusBar(None)
                more = []
                class Edit(QTextEdit):
                    def show(self):
                        if not armed:
                            return
                        if first():
                            more.append(QLabel("more", None))
                            bar.addWidget(more[-1])
                        QTextEdit.show(self)
                armed.clear()
                bar.addWidget(Edit(bar))
                armed.append(True)
                bar.show()
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("status bar shown, its edit's show adds itself as permanent", """
                bar = QStatusBar(None)
                class Edit(QTextEdit):
                    def show(self):
                        if not armed:
                            return
                        if first():
                            bar.addWidget(self, 1, True)
                        QTextEdit.show(self)
                armed.clear()
                e = Edit(bar)
                bar.addWidget(e)
                armed.append(True)
                bar.show()
                where = lambda: e.parent() is bar and e.isVisible()"""),
            ("dialog activated becomes a central widget", """
                class Dialog(QDialog):
                    def windowActivationChange(self, old):
                        QDialog.windowActivationChange(self, old)
                        if self.isActiveWindow() and first():
                            main.setCentralWidget(self)
                d = Dialog(None)
                d.resize(200, 100)
                d.show()
                activate(d)
                where = lambda: main.centralWidget() is d and not d.isTopLevel()"""),
            ("dialog closed on activation, its reject a central widget", """
                class Dialog(QDialog):
                    def windowActivationChange(self, old):
                        QDialog.windowActivationChange(self, old)
                        if self.isActiveWindow() and not once:
                            self.close(True)
                    def reject(self):
                        if first():
                            main.setCentralWidget(self)
                d = Dialog(None)
                d.resize(200, 100)
                d.show()
                activate(d)
                # The reject did not hide it: the close is refused, the
                # dialog stays, in the main window.
                where = lambda: main.centralWidget() is d and not d.isTopLevel()"""),
        ]] + [(f"status bar edit's size hint hands it to {name}", program + textwrap.dedent("""
                bar = main.statusBar()
                hints = []
                """ + make + """
                class Edit(QTextEdit):
                    def sizeHint(self):
                        # The second is asked while the bar lays itself out.
                        hints.append(True)
                        if len(hints) == 2 and first():
                            """ + take + """
                        return QTextEdit.sizeHint(self)
                e = Edit(None)
                bar.addWidget(e)
                where = lambda: """ + where) + check, 0, "handed: True True")
                for name, make, take, where in [
            ("a widget stack", "stack = QWidgetStack(box)", "stack.addWidget(self, 3)",
             "stack.id(e) == 3 and e.parent() is stack"),
            ("a wizard", "wiz = QWizard(None)", "wiz.addPage(self, 'page')", "wiz.indexOf(e) == 0 and not e.isTopLevel()"),
            ("a layout", "holder = QWidget(box); lay = QVBoxLayout(holder)", "lay.add(self)", "e.parent() is holder"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_menu_widget_item_whose_widget_goes_elsewhere(self):
        # A widget shown as a pop-up menu's item that another container
        # takes, or that goes, leaves the menu; the menu lays out, changes
        # and goes without it, and the new holder keeps it.
        self.check([(name, textwrap.dedent("""
                import gc
                app = QApplication([])
                menu = QPopupMenu(None)
                w = QLabel("in the menu", None)
                menu.insertItem("before")
                item = menu.insertItem(w)
                menu.insertItem("after")
                menu.show()
                app.processEvents()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                app.processEvents()
                menu.insertItem("more")
                menu.adjustSize()
                app.processEvents()
                print("items", menu.count())
                del menu
                gc.collect()
                app.processEvents()
                print("gone")"""), 0, text) for name, body, text in [
            ("taken by a tab widget that goes", """
                tabs = QTabWidget(None)
                tabs.addTab(w, "page")
                tabs.show()
                app.processEvents()
                print("page", tabs.indexOf(w))
                del tabs, w
                gc.collect()""", "page 0\nitems 4\ngone"),
            ("taken by a grid, kept past the menu", """
                holder = QWidget()
                grid = QGridLayout(holder, 2, 2)
                grid.addWidget(w, 1, 1)
                holder.show()""", "items 4\ngone"),
            ("taken by another menu", """
                other = QPopupMenu(None)
                other.insertItem(w)
                other.show()
                app.processEvents()
                del other
                gc.collect()""", "items 4\ngone"),
            ("closed and deleted while shown", """
                w.close(True)""", "items 4\ngone"),
        ]])
        # The holder keeps a widget the menu let go of.
        self.check([("grid's widget outlives the menu", textwrap.dedent("""
                import gc
                app = QApplication([])
                menu = QPopupMenu(None)
                w = QLabel("label", None)
                menu.insertItem(w)
                holder = QWidget()
                QVBoxLayout(holder).add(w)
                del menu
                gc.collect()
                print("kept", w.text(), w.parent() is holder)"""), 0, "kept label True")])

    def test_modal_loop_ended_by_a_dialog_whose_hide_does_not_hide(self):
        # done(), accept() and reject() leave the dialog's modal loop even
        # when an override of hide() keeps the dialog up.
        self.check([(name, textwrap.dedent("""
                app = QApplication([])
                late = []
                class Dialog(QDialog):
                    def hide(self):
                        pass
                d = Dialog(None)
                QTimer.singleShot(200, lambda: """ + end + """)
                QTimer.singleShot(8000, lambda: (late.append(True), app.exit_loop()))
                print("result", d.exec_loop(), "late" if late else "in time")
                QDialog.hide(d)"""), 0, text) for name, end, text in [
            ("done", "d.done(7)", "result 7 in time"),
            ("accept", "d.accept()", "result 1 in time"),
            ("reject", "d.reject()", "result 0 in time"),
        ]])

    def test_popup_whose_hide_does_not_hide_under_a_click(self):
        # A press on a pop-up closes the pop-ups open above it; one whose
        # hide() override keeps it shown goes all the same, where Qt asked
        # it again and again.
        self.check([(f"{cls} whose hide {how}", textwrap.dedent(f"""
                app = QApplication([])
                class Stays({cls}):
                    def hide(self):
                        {body}
                class Below(QFrame):
                    pass
                below = Below(None, "below", Qt.WType_Popup)
                below.resize(60, 60)
                below.show()
                above = Stays({args})
                above.resize(30, 30)
                above.show()
                app.processEvents()
                print("open", above.isVisible())
                below.mousePressEvent(QMouseEvent(QEvent.MouseButtonPress, QPoint(5, 5), Qt.LeftButton, 0))
                print("after", above.isVisible(), below.isVisible())"""), 0, "open True\nafter False True")
            for cls, args in (("QWizard", 'None, "w", False, Qt.WType_Popup'),
                              ("QDialog", 'None, "d", False, Qt.WType_Popup'),
                              ("QWidget", 'None, "p", Qt.WType_Popup'))
            for how, body in (("raises", "raise ValueError('stays')"), ("does nothing", "pass"))])

    def test_child_events_taken_by_python_filters(self):
        # A Python filter that takes the events of a child going (True, or an
        # answer read as true) does not leave the container keeping the
        # child: Qt's own lists of children are kept whatever a filter
        # answers. What Python sees stays as the answer says: a filter
        # installed before the one that took the event does not see it.
        program = """
            import gc
            app = QApplication([])
            seen = []
            class Taker(QObject):
                def eventFilter(self, o, e):
                    if e.type() in (QEvent.ChildRemoved, QEvent.ChildInserted):
                        return ANSWER
                    return False
            class Watcher(QObject):
                def eventFilter(self, o, e):
                    if e.type() == QEvent.ChildRemoved:
                        seen.append(e.type())
                    return False
            watcher, taker = Watcher(), Taker()
            top = QWidget()
            top.resize(300, 200)
            """
        check = """
            app.processEvents()
            gone.close(True)
            del gone
            gc.collect()
            top.show()
            for i in range(5):
                app.processEvents()
            box.minimumSizeHint()
            top.adjustSize()
            print("measured", box.sizeHint().width() > 0)
            print("seen", seen)
            """
        cases = []
        for answer in ("True", "'yes'"):
            for name, body in [
                ("splitter", """
                    box = QSplitter(top)
                    gone = QLabel("gone", box)
                    QLabel("stays", box)"""),
                ("status bar", """
                    box = QStatusBar(top)
                    gone = QLabel("gone", box)
                    box.addWidget(gone)
                    box.addWidget(QLabel("stays", box))"""),
                ("main window's central widget", """
                    box = QMainWindow(top)
                    QToolButton(QToolBar(box)).setText("b")
                    gone = QLabel("central", box)
                    box.setCentralWidget(gone)"""),
                ("layout of a widget", """
                    box = QWidget(top)
                    lay = QVBoxLayout(box)
                    gone = QLabel("gone", box)
                    lay.addWidget(gone)
                    lay.addWidget(QLabel("stays", box))"""),
                ("tab widget", """
                    box = QTabWidget(top)
                    gone = QLabel("gone", box)
                    box.addTab(gone, "one")
                    box.addTab(QLabel("stays", box), "two")"""),
            ]:
                script = (textwrap.dedent(program).replace("ANSWER", answer) + textwrap.dedent(body) +
                          "\nbox.installEventFilter(watcher)\nbox.installEventFilter(taker)\n" +
                          textwrap.dedent(check))
                cases.append((f"{name}, {answer} from the filter", script, 0,
                              "measured True\nseen []"))
        self.check(cases)

    def test_python_called_while_a_refusal_is_pending(self):
        # Native code that runs while a call is failing (a second base
        # constructor deletes the object it made, a refused call releases
        # its last argument, a shown window) reaches Python overrides. They
        # run as usual, and the refusal reaches the caller.
        refused_twice = """
                try:
                    Twice(parent)
                except TypeError as e:
                    print("refused:", e)
                print("filtered", bool(seen))"""
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("second menu bar constructor", """
                app = QApplication([])
                parent = QMainWindow()
                seen = []
                class Twice(QMenuBar):
                    def __init__(self, parent):
                        QMenuBar.__init__(self, parent)
                        QMenuBar.__init__(self, parent)
                    def eventFilter(self, o, e):
                        seen.append(e.type())
                        return QMenuBar.eventFilter(self, o, e)""" + refused_twice,
             "refused: Cannot sub-class from more than one wrapped class\nfiltered True"),
            ("second tab bar constructor", """
                app = QApplication([])
                parent = QWidget()
                seen = []
                class Twice(QTabBar):
                    def __init__(self, parent):
                        QTabBar.__init__(self, parent)
                        parent.installEventFilter(self)
                        QTabBar.__init__(self, parent)
                    def eventFilter(self, o, e):
                        seen.append(e.type())
                        return QTabBar.eventFilter(self, o, e)""" + refused_twice,
             "refused: Cannot sub-class from more than one wrapped class\nfiltered True"),
            ("shown window released by a refused call", """
                app = QApplication([])
                seen = []
                class Filter(QObject):
                    def eventFilter(self, o, e):
                        if e.type() == QEvent.Hide:
                            seen.append("hidden")
                        return False
                filt = Filter()
                def shown():
                    w = QWidget()
                    w.installEventFilter(filt)
                    w.show()
                    app.processEvents()
                    return w
                try:
                    QPoint(shown())
                except TypeError as e:
                    print("refused:", type(e).__name__)
                print("hidden", seen)""", "refused: TypeError\nhidden ['hidden']"),
        ]])

class Behaviour(Case):
    def test_no_display_is_a_python_error(self):
        for platform in (None, "xcb"):
            with self.subTest(platform=platform):
                p = run_app("""
                    def main(argv):
                        try:
                            QApplication(argv)
                        except RuntimeError as e:
                            print("raised", e)
                    """, env={"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": platform})
                self.assertEqual(p.returncode, 0, p.stderr[-2000:])
                self.assertIn("raised QApplication: cannot connect to the X display: DISPLAY is not set", p.stdout)
                self.assertIn("set QT_QPA_PLATFORM=offscreen", p.stdout)  # and how to do without one

    def test_check_box_is_hit_across_its_width(self):
        # A real click far right of the label, where Qt 6 sees no check box.
        p = run_app("""
            import subprocess, time
            def main(argv):
                app = QApplication(argv)
                top = QWidget()
                box = QCheckBox("c", top)
                box.setGeometry(0, 0, 300, 30)
                top.resize(300, 30)
                top.show()
                for _ in range(50):
                    app.processEvents()
                    time.sleep(0.01)
                win = str(int(top.winId()))
                subprocess.run(["xdotool", "mousemove", "--window", win, "280", "15", "click", "1"], timeout=10)
                for _ in range(100):
                    app.processEvents()
                    time.sleep(0.01)
                print("checked", box.isChecked())
            """)
        self.assertIn("checked True", p.stdout, p.stderr[-2000:])

    def test_painters_outside_paint_events_accumulate(self):
        # The sketch's way: each stroke a painter of its own, outside paintEvent.
        p = run_app("""
            import time
            def main(argv):
                app = QApplication(argv)
                w = QWidget()
                w.resize(40, 20)
                w.show()
                for _ in range(30):
                    app.processEvents()
                    time.sleep(0.01)
                for x, colour in ((5, Qt.red), (30, Qt.blue)):
                    painter = QPainter(w)
                    painter.fillRect(x, 5, 5, 5, QBrush(colour))
                    painter.end()
                    for _ in range(10):
                        app.processEvents()
                        time.sleep(0.01)
                import qthost_test
                # What the window shows: a repaint of its own (grabWidget's)
                # would erase it, as it erased Qt 3's window.
                pixels = qthost_test.pixmap_pixels(QPixmap.grabWindow(w.winId()))
                print("pixels", pixels[(7, 7)], pixels[(32, 7)])
            """)
        self.assertIn("pixels (255, 0, 0) (0, 0, 255)", p.stdout, p.stderr[-2000:])

    def test_repaints_while_a_painter_outside_paint_events_is_open(self):
        # Repaints of the widget's own, and a resize, while the painter stays
        # open: its pixmap must stay whole until the painter ends.
        p = run_app("""
            import time
            def main(argv):
                app = QApplication(argv)
                w = QStatusBar()
                w.resize(40, 20)
                w.show()
                painter = QPainter(w)
                for step in range(4):
                    w.repaint()
                    if step == 2:
                        w.resize(60, 30)
                    for _ in range(5):
                        app.processEvents()
                        time.sleep(0.01)
                    painter.fillRect(step, 0, 2, 2, QBrush(Qt.red))
                del w  # ends the painter with its device
                print("ended", painter.end())
            """)
        self.assertIn("ended False", p.stdout, p.stderr[-2000:])

def main(argv):
    qthost_test.run(argv)
