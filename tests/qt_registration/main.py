"""The class module and libqtc: registration, lookup on demand, the Qt
namespace's constants, argument errors and ownership, run inside qthost."""
import gc
import json
import os
import unittest

import qthost_test
from qthost_test import error
import libqtc
import libsip
import qt
from qt import *

MANIFEST = os.path.join(qthost_test.BINARY_DIR, "qt", "generated", "manifest.json")


class Registration(unittest.TestCase):
    def test_class_table(self):
        with open(MANIFEST) as f:
            classes = json.load(f)["classes"]
        with open(os.path.join(qthost_test.SOURCE_DIR, "qt", "classes.table")) as f:
            listed = [line.split()[1] for line in f if line.strip() and not line.lstrip().startswith("#")]
        self.assertEqual([entry["name"] for entry in classes], listed)
        self.assertEqual((classes[0]["name"], classes[123]["name"], classes[130]["name"]),
                         ("QWizard", "QObject", "Qt"))
        for entry in classes:
            with self.subTest(entry["name"]):
                cls = getattr(qt, entry["name"])
                self.assertIsInstance(cls, libsip.wrappertype)
                bases = [b.__name__ for b in cls.__bases__]
                self.assertEqual(bases, entry["bases"] or ["wrapper"])

    def test_constants(self):
        self.assertEqual((QT_VERSION_STR, QT_VERSION, QCOORD_MAX, QCOORD_MIN),
                         ("3.0.5", 0x30005, 2147483647, -2147483648))

    def test_predefined_instances(self):
        cases = [
            ("qApp", qt, ["qApp"], QApplication),
            ("QString", QString, ["null"], QString),
            ("QChar", QChar, ["nbsp", "byteOrderSwapped", "byteOrderMark", "replacement", "null"], QChar),
            ("cursors", Qt, ["whatsThisCursor", "forbiddenCursor", "pointingHandCursor", "splitHCursor",
                             "splitVCursor", "blankCursor", "sizeAllCursor", "sizeFDiagCursor", "sizeBDiagCursor",
                             "sizeHorCursor", "sizeVerCursor", "ibeamCursor", "waitCursor", "crossCursor",
                             "upArrowCursor", "arrowCursor"], QCursor),
            ("colours", Qt, ["darkYellow", "darkMagenta", "darkCyan", "darkBlue", "darkGreen", "darkRed", "yellow",
                             "magenta", "cyan", "blue", "green", "red", "lightGray", "gray", "darkGray", "white",
                             "black", "color1", "color0"], QColor),
        ]
        for name, holder, names, cls in cases:
            with self.subTest(name):
                for n in names:
                    self.assertIs(type(getattr(holder, n)), cls, n)
                    self.assertIn(n, vars(holder))
        self.assertTrue(QString.null.isNull())
        self.assertEqual([getattr(QChar, n).unicode() for n in ("nbsp", "replacement", "null")],
                         [0xa0, 0xfffd, 0])
        # Shared with the toolkit's own objects, not copies.
        self.assertIs(QWidget.red, Qt.red)

    def test_second_registration(self):
        self.assertEqual(error(libqtc.sipRegisterClasses),
                         ("RuntimeError", 'SIP - module "qt" implements QObject but it has already been implemented'))

    def test_driver_argument_errors(self):
        with open(MANIFEST) as f:
            classes = json.load(f)["classes"]
        cases = [
            ("init with a non-string", lambda: libqtc.sipInitModule(5), "TypeError"),
            ("init with an unknown module", lambda: libqtc.sipInitModule("no_such_module"), "SystemError"),
            ("ctor index out of range", lambda: libqtc.sipCallCtor(len(classes), Qt(), ()), "IndexError"),
            ("ctor args not a tuple", lambda: libqtc.sipCallCtor(130, Qt(), [1]), "TypeError"),
            ("get var", lambda: libqtc.sipCallGetVar(130, Qt(), "x"), "AttributeError"),
        ]
        for name, call, exc in cases:
            with self.subTest(name):
                self.assertEqual(error(call)[0], exc)
        q = Qt()
        self.assertIsNone(libqtc.sipCallSetVar(130, q, "v", 5))
        self.assertEqual(q.v, 5)
        libqtc.sipCallSetVar(130, q, "v")
        self.assertEqual(error(lambda: libqtc.sipCallSetVar(130, q, "v"))[0], "KeyError")

    def test_classes_without_constructors_are_abstract(self):
        # Every class of the table is described now; those that Qt 3 gives no
        # public constructor refuse construction the same way.
        for name in ("QClipboard", "QColorDialog", "QFontDialog"):
            with self.subTest(name):
                self.assertEqual(error(getattr(qt, name)),
                                 ("TypeError", f"{name} is an abstract class and cannot be explicitly instanciated"))

    def test_qapp_before_application(self):
        # qApp exists before any application; it reads the application
        # pointer at each use (the application class sets it).
        self.assertIs(type(qApp), QApplication)
        self.assertIn("sipThis", vars(qApp))


class Lookup(unittest.TestCase):
    def test_namespace_values(self):
        class Sub(QWidget):
            def __init__(self):  # instances without a native object still see the constants
                pass
        cases = [("Key_Escape", 4096), ("AlignCenter", 68), ("SHIFT", 2097152), ("CTRL", 0x400000),
                 ("ALT", 0x800000), ("MODIFIER_MASK", 0xe00000), ("UNICODE_ACCEL", 0x10000000),
                 ("ASCII_ACCEL", 0x10000000), ("Key_F1", 0x1030), ("Key_F35", 0x1052), ("Key_unknown", 0xffff),
                 ("Key_BackSpace", 0x1003), ("Key_Backspace", 0x1003), ("Key_PageDown", 0x1017),
                 ("Key_A", 65), ("Key_ydiaeresis", 0xff), ("Key_Direction_R", 0x1060), ("LastCursor", 15),
                 ("BitmapCursor", 24), ("WV_NT_based", 0xf0), ("WV_DOS_based", 0x0f), ("X11ParentRelative", 19),
                 ("WState_Polished", 0x2000), ("WX11BypassWM", 0), ("WType_TopLevel", 1), ("CustomPattern", 24),
                 ("NorROP", 15), ("MPenJoinStyle", 0xc0), ("KeyButtonMask", 0xfff), ("MouseButtonMask", 0xff), ("Keypad", 0x4000),
                 ("ShiftButton", 0x100), ("ExactMatch", 0x10), ("DockMinimized", 6), ("MotifStyle", 4)]
        for name, value in cases:
            with self.subTest(name):
                self.assertEqual(getattr(Qt, name), value)
                self.assertEqual(getattr(QWidget, name), value)
                self.assertEqual(getattr(Sub(), name), value)

    def test_enum_table_is_complete(self):
        with open(MANIFEST) as f:
            enums = json.load(f)["classes"][130]["enums"]
        self.assertEqual(len(enums), 456)
        for name, value in enums.items():
            self.assertEqual(getattr(Qt, name), value, name)

    def test_enum_cached_in_starting_class(self):
        class Local(QPen):
            pass
        self.assertNotIn("AlignLeft", vars(Local))
        self.assertEqual(Local.AlignLeft, 1)
        self.assertIn("AlignLeft", vars(Local))
        self.assertEqual(Qt().AlignRight, 2)
        self.assertIn("AlignRight", vars(Qt))

    def test_missing_names(self):
        for holder in (Qt, Qt(), QString, QString("x"), QWidget):
            with self.subTest(repr(holder)):
                with self.assertRaises(AttributeError) as cm:
                    holder.NoSuchName
                self.assertEqual(cm.exception.args, ("NoSuchName",))

    def test_names_no_table_can_hold(self):
        # The tables hold plain names: one that only starts like a method or
        # a constant, or that cannot be spelt in UTF-8, names nothing.
        names = [("NUL after a method", "length\x00x"), ("NUL after a constant", "AlignLeft\x00"),
                 ("lone surrogate", "length\udc80"), ("only a surrogate", "\ud800")]
        for holder in (Qt, QString, QString("x")):
            for case, name in names:
                with self.subTest(holder=repr(holder), case=case):
                    with self.assertRaises(AttributeError) as cm:
                        getattr(holder, name)
                    self.assertEqual(cm.exception.args, (name,))
                    self.assertFalse(hasattr(holder, name))

    def test_methods_bound_and_unbound(self):
        s = QString("abc")
        self.assertNotIn("length", vars(s))
        self.assertEqual(s.length(), 3)
        self.assertIn("length", vars(s))          # cached bound method
        self.assertIs(s.length, s.length)
        self.assertEqual(QString.length(s), 3)    # unbound, through the class
        self.assertNotIn("length", vars(QString))

    def test_python_attributes_win(self):
        class Mine(QString):
            def length(self):
                return -1
        m = Mine("abcd")
        self.assertEqual(m.length(), -1)
        self.assertEqual(QString.length(m), 4)
        self.assertIsInstance(m, QString)

    def test_lookup_order(self):
        """Python's order holds before the tables: a data descriptor of the
        class, then the instance dict, then the class's other attributes; a
        property that raises AttributeError leaves the name to the tables."""
        class Point(QPoint):
            tag = "class"

            @property
            def kind(self):
                return "property"

            @property
            def x(self):
                raise AttributeError("x")

            def y(self):
                return -1

        class Name(str):
            pass
        p = Point(3, 4)
        vars(p).update(kind="dict", tag="dict")
        cases = [
            ("data descriptor over the dict", lambda: p.kind, "property"),
            ("dict over a class attribute", lambda: p.tag, "dict"),
            ("class attribute", lambda: Point(1, 1).tag, "class"),
            ("Python method over the table", lambda: p.y(), -1),
            ("raising property, then the table", lambda: p.x(), 3),
            ("name of a str subclass", lambda: getattr(p, Name("manhattanLength"))(), 7),
            ("__class__", lambda: p.__class__, Point),
            ("__dict__ holds the wrapper", lambda: "sipThis" in p.__dict__, True),
        ]
        for name, get, expected in cases:
            with self.subTest(name):
                self.assertEqual(get(), expected)
        self.assertEqual(error(lambda: getattr(p, 1))[0], "TypeError")

    def test_sipThis_as_Python_reads_it(self):
        class Mixin:
            pass

        class Mixed(Mixin, QPoint):
            pass
        p, q, m = QPoint(1, 2), QPoint(3, 4), Mixed(5, 6)
        seen = p.sipThis
        cases = [
            ("attribute, then the dict", lambda: vars(p)["sipThis"] is seen, True),
            ("listed by dir()", lambda: "sipThis" in dir(q), True),
            ("dict of a class with another base", lambda: "sipThis" in vars(m), True),
            ("deleted from the dict stays deleted", lambda: (vars(q).pop("sipThis"), "sipThis" in vars(q))[1], False),
            ("the object still reached", lambda: (q.x(), m.x()), (3, 5)),
            ("a dict replaced", lambda: (setattr(p, "__dict__", {"a": 1}), dict(vars(p)), p.x())[1:], ({"a": 1}, 1)),
        ]
        for name, get, expected in cases:
            with self.subTest(name):
                self.assertEqual(get(), expected)

    def test_user_getattr_runs_after_the_tables(self):
        class Hooked(QString):
            def __getattr__(self, name):
                return "hook:" + name
        h = Hooked("ab")
        self.assertEqual(h.length(), 2)
        self.assertEqual(h.nothing, "hook:nothing")

    def test_two_wrapped_bases(self):
        class Both(QString, QChar):
            def __init__(self):
                QString.__init__(self)
                QChar.__init__(self)
        self.assertEqual(error(Both), ("TypeError", "Cannot sub-class from more than one wrapped class"))


class Construction(unittest.TestCase):
    """Making and releasing instances: what the class module's __init__ and
    the shared __del__ do, whichever route the runtime takes."""

    def test_init_routes(self):
        class Calls(QPoint):
            def __init__(self):
                QPoint.__init__(self, 3, 4)

        class Reassigned(QPoint):
            pass
        Reassigned.__init__ = lambda self, *args: QPoint.__init__(self, 7, 8)
        cases = [("class module's own", lambda: QPoint(1, 2), 1),
                 ("subclass calling it", Calls, 3),
                 ("plain subclass", lambda: type("Plain", (QPoint,), {})(5, 6), 5),
                 ("__init__ set on the class later", Reassigned, 7)]
        for name, make, x in cases:
            with self.subTest(name):
                self.assertEqual(make().x(), x)
        self.assertEqual(error(lambda: QPoint(x=1)),
                         ("TypeError", "QPoint.__init__() got an unexpected keyword argument 'x'"))

    def test_release_detaches(self):
        log = []

        class Own(QPoint):
            def __del__(self):
                log.append("own")
                QPoint.__del__(self)

        class Plain(QString):
            pass
        for name, make in [("value", lambda: QPoint(1, 1)), ("own __del__", lambda: Own(1, 1)),
                           ("plain subclass", Plain), ("class statement after registration",
                                                       lambda: type("Late", (QString,), {})())]:
            with self.subTest(name):
                obj = make()
                d = vars(obj)
                del obj
                gc.collect()
                self.assertNotIn("sipThis", d)
        self.assertEqual(log, ["own"])
        x = QPoint(5, 6).x  # the bound method keeps its object
        self.assertEqual(x(), 5)
        self.assertEqual(error(lambda: QPoint.__del__(5)),
                         ("TypeError", "__del__() argument must be a wrapped instance"))


class Arguments(unittest.TestCase):
    """Which overload's error is reported, and the runtime's texts."""

    def test_error_selection(self):
        s = QString("abc")
        cases = [
            # name, call, (exception, text)
            ("later overload parsed more (1 against 4)", lambda: s.arg(2.5, 0, "x", "y"),
             ("TypeError", "Argument 4 of QString.arg() has an invalid type")),
            ("later overload parsed more (3 against 4)", lambda: s.replace(0, 0, QChar(), "x"),
             ("TypeError", "Argument 4 of QString.replace() has an invalid type")),
            ("tie: the first overload's error stands", lambda: QChar("a", 5),
             ("TypeError", "Too many arguments to QChar(), 1 at most expected")),
            ("tie at 0 in the namespace class", lambda: Qt(5),
             ("TypeError", "Too many arguments to Qt(), 0 at most expected")),
            ("too many, bound", lambda: s.length(1),
             ("TypeError", "Too many arguments to QString.length(), 0 at most expected")),
            ("too many, unbound counts the instance", lambda: QString.length(s, 1),
             ("TypeError", "Too many arguments to QString.length(), 1 at most expected")),
            ("too few", lambda: s.insert(1),
             ("TypeError", "Insufficient number of arguments to QString.insert()")),
            ("wrong type in the second argument", lambda: s.mid(1, "2"),
             ("TypeError", "Argument 2 of QString.mid() has an invalid type")),
            ("None for a reference is argument 0", lambda: s.fill(None),
             ("RuntimeError", "Cannot pass None as argument 0 in this call")),
            ("None for a later reference", lambda: s.setExpand(0, None),
             ("RuntimeError", "Cannot pass None as argument 1 in this call")),
            ("unbound with a wrong first argument", lambda: QString.length(QChar()),
             ("TypeError", "First argument of unbound method QString.length() must be a QString instance")),
            ("unbound without arguments", lambda: QString.isNull(),
             ("TypeError", "First argument of unbound method QString.isNull() must be a QString instance")),
            ("static through an instance", lambda: s.number("x"),
             ("TypeError", "Argument 1 of QString.number() has an invalid type")),
            ("keyword arguments", lambda: s.left(n=1), ("TypeError", "length() takes no keyword arguments")),
            # Constructors try the overloads of the call's count first; the
            # error is still chosen over all of them in order.
            ("constructor: the first overload's error stands across counts", lambda: QListViewItem(None, 5),
             ("TypeError", "Too many arguments to QListViewItem(), 1 at most expected")),
            ("constructor: no overload of the count, the furthest error", lambda: QListViewItem(None, *"abcdefghi"),
             ("TypeError", "Too many arguments to QListViewItem(), 9 at most expected")),
            ("constructor: too few for any", lambda: QListViewItem(),
             ("TypeError", "Insufficient number of arguments to QListViewItem()")),
            ("constructor: a wrong type after the counted ones", lambda: QListViewItem(None, "a", 3),
             ("TypeError", "Argument 3 of QListViewItem() has an invalid type")),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                got = error(call)
                if name == "keyword arguments":
                    self.assertEqual(got[0], "TypeError")
                else:
                    self.assertEqual(got, expected)

    def test_integer_letters(self):
        s = QString("abcdef")

        class Index:
            def __index__(self):
                return 2
        cases = [
            ("int", 2, "ab"), ("bool", True, "a"), ("float truncated", 2.9, "ab"), ("__index__", Index(), "ab"),
        ]
        for name, value, expected in cases:
            with self.subTest(name):
                self.assertEqual(str(s.left(value)), expected)
        for name, value, exc in [("str", "2", "TypeError"), ("bytes", b"2", "TypeError"),
                                 ("None", None, "TypeError"), ("huge", 2 ** 40, "OverflowError"),
                                 ("nan", float("nan"), "ValueError"), ("inf", float("inf"), "OverflowError")]:
            with self.subTest(name):
                self.assertEqual(error(lambda: s.left(value))[0], exc)
        # exact int: a float or an int beyond 32 bits takes the double form.
        self.assertEqual(str(QString("%1").arg(5)), "5")
        self.assertEqual(str(QString("%1").arg(2.5)), "2.5")
        self.assertEqual(str(QString("%1").arg(2 ** 40)), "1.09951e+12")

    def test_integer_values_round_trip(self):
        # Small ints are read in place, larger ones converted: both give the
        # same 32-bit values, in constructors and in methods.
        for value in (0, 1, -1, 2 ** 30 - 1, -(2 ** 30 - 1), 2 ** 30, -(2 ** 30), 2 ** 31 - 1, -2 ** 31):
            with self.subTest(value):
                p = QPoint(value, -value if value > -2 ** 31 else 0)
                self.assertEqual((p.x(), p.y()), (value, -value if value > -2 ** 31 else 0))
                p.setX(value)
                p.setY(1)
                self.assertEqual((p.x(), p.y()), (value, 1))
        for value in (2 ** 31, -2 ** 31 - 1):
            with self.subTest(value):
                self.assertEqual(error(lambda: QPoint(value, 0))[0], "OverflowError")
                self.assertEqual(error(lambda: QPoint(0, 0).setX(value))[0], "OverflowError")

    def test_bad_input_never_crashes(self):
        """Every argument of every method and constructor fed every kind of wrong object."""
        gone = QString("x")
        m = gone.length
        del gone
        wrong = [None, "text", b"bytes", 1.5, 2 ** 70, -2 ** 70, Qt(), QChar(), QString("s"), [], object(), m]
        s = QString("abc")
        c = QChar("a")
        kinds = {"TypeError", "RuntimeError", "OverflowError", "ValueError", "IndexError"}
        for holder, obj in ((QString, s), (QChar, c), (Qt, Qt())):
            names = [n for n in json.load(open(MANIFEST))["classes"][{QString: 22, QChar: 23, Qt: 130}[holder]]
                     ["methods"]]
            for name in names:
                method = getattr(obj, name)
                for arity in range(4):
                    for w in wrong:
                        args = [w] * arity
                        try:
                            method(*args)
                        except Exception as e:  # noqa: BLE001
                            self.assertIn(type(e).__name__, kinds, f"{name}{tuple(args)!r}: {e!r}")
            for arity in range(4):
                for w in wrong:
                    try:
                        holder(*([w] * arity))
                    except Exception as e:  # noqa: BLE001
                        self.assertIn(type(e).__name__, kinds, f"{holder.__name__}: {e!r}")


class Ownership(unittest.TestCase):
    def test_wrapper_dies_with_last_reference(self):
        import weakref
        s = QString("abc")
        r = weakref.ref(s)
        del s
        self.assertIsNone(r())

    def test_bound_method_outlives_its_instance(self):
        # The cached bound method keeps the wrapper; the object stays usable
        # through it, and a result that is the same object gets a new owner.
        s = QString("abcdef")
        s.insert
        m = s.insert
        del s
        gc.collect()
        r = m(8, "x")
        del m
        gc.collect()
        self.assertEqual(r.__unicode__(), "abcdef  x")
        self.assertEqual(QString("abc").append("d").__unicode__(), "abcd")

    @unittest.skipIf("libasan" in open("/proc/self/maps").read(),
                     "the address sanitizer keeps freed memory in quarantine")
    def test_no_leak_over_many_cycles(self):
        def rss_kb():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
        text = "x" * 1000

        def cycle(n):
            for _ in range(n):
                s = QString(text)
                s.length()
                s.mid(1).length()
                del s
        cycle(20000)
        gc.collect()
        before = rss_kb()
        cycle(100000)
        gc.collect()
        grown = rss_kb() - before
        # 100 000 leaked strings of 2 000 bytes would be about 200 MB.
        self.assertLess(grown, 8 * 1024, f"RSS grew by {grown} kB")


class Collector(unittest.TestCase):
    """Cycles an application makes through wrapped objects are found by gc;
    objects in no cycle go with their last reference, collector or not."""

    def test_cycles_through_wrapped_objects_are_freed(self):
        import weakref
        destroyed = []

        def note():
            destroyed.append(1)

        class Node(QObject):
            def slot(self):
                pass

        class Point(QPoint):
            pass

        def held_by_each_other():
            a, b = Node(), Node()
            a.other, b.other = b, a
            return a, b

        def own_wrapped_method():
            a = Node()
            a.keep = a.parent  # the method a first look-up hands back holds its instance
            return a,

        def own_python_method():
            a = Node()
            a.keep = a.slot
            return a,

        def through_a_list_and_the_dict():
            a, p = Node(), Point(1, 2)
            vars(a)["points"] = [p]
            p.owner = a
            p.x()
            return a, p

        def value_holding_itself():
            p = Point(3, 4)
            p.me = p
            p.manhattanLength()
            return p,

        cases = [("held by each other", held_by_each_other, 2),
                 ("its own wrapped method", own_wrapped_method, 1),
                 ("its own Python method", own_python_method, 1),
                 ("through a list and the dict", through_a_list_and_the_dict, 1),
                 ("a value holding itself", value_holding_itself, 0)]
        for name, make, objects in cases:
            with self.subTest(name):
                del destroyed[:]
                made = make()
                refs = [weakref.ref(o) for o in made]
                for o in made:
                    if isinstance(o, QObject):
                        QObject.connect(o, "2destroyed()", note)
                del made, o
                gc.collect()
                self.assertEqual([r() for r in refs], [None] * len(refs))
                self.assertEqual(len(destroyed), objects)

    def test_objects_in_no_cycle_go_without_the_collector(self):
        import weakref

        class Node(QObject):
            pass
        gc.disable()
        try:
            a, p = Node(), QPoint(1, 2)
            a.parent(), a.parent(), p.x(), p.setX(3)  # cached bound methods
            refs = [weakref.ref(a), weakref.ref(p)]
            del a, p
            self.assertEqual([r() for r in refs], [None, None])
        finally:
            gc.enable()

    def test_one_object_per_instance_for_the_collector(self):
        # The wrapper, the dict and the cached bound methods are not the
        # collector's to walk: each instance is one object on its lists.
        class Node(QObject):
            pass

        class Point(QPoint):
            pass
        gc.collect()
        before = len(gc.get_objects())
        made = [Node() for _ in range(200)] + [Point(i, i) for i in range(200)]
        for o in made:
            o.parent() if isinstance(o, QObject) else o.x()
        grown = len(gc.get_objects()) - before
        self.assertLessEqual(grown, len(made) + 10)


def main(argv):
    qthost_test.run(argv)
