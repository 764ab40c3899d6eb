"""The rules the binding keeps in every class, each walked over every class,
method and argument it concerns as the generated manifest lists them: None
for an argument that refuses it, reading null strings, abstract functions
called through a temporary, event members wrapped in place, the special
methods' self, the parser's temporaries and text decoded into a str."""
import contextlib
import io
import json
import os
import sys
import unittest

import qthost_test
import qt
from qt import *

MANIFEST = os.path.join(qthost_test.BINARY_DIR, "qt", "generated", "manifest.json")
with open(MANIFEST) as _f:
    _MANIFEST = json.load(_f)
CLASSES = {c["name"]: c for c in _MANIFEST["classes"]}
FUNCTIONS = _MANIFEST["functionForms"]

app = QApplication(sys.argv)

# Values that convertible arguments take without a temporary of their own.
CONVERTIBLE = {"QString": "", "QCString": "", "QByteArray": "", "QKeySequence": 0}
# Objects that no constructor makes; Qt made the last two, so their protected
# methods refuse every call.
def painting():
    """An active painter: calls given an inactive one draw nothing and reach no handler."""
    device = QPixmap(8, 8)
    p = QPainter(device)
    p.device_ = device
    return p


GIVEN = {"QApplication": lambda: qApp, "QClipboard": QApplication.clipboard,
         "QDesktopWidget": QApplication.desktop, "QPainter": painting}
QT_MADE = ("QClipboard", "QDesktopWidget")


def letters(fmt):
    """The format's argument letters (J1, M1, i, ...) after its self letter."""
    out, i = [], 0
    if fmt[:1] in ("m", "p", "t"):
        i = 1
    while i < len(fmt):
        ch = fmt[i]
        i += 1
        if ch == "|":
            continue
        if ch in "JMP":
            ch += fmt[i]
            i += 1
        out.append(ch)
    return out


def class_of(type_note):
    return type_note.rstrip("&").strip()


class Objects:
    """One live object of each class, made through the class's own
    constructors or, for a class without one, through a subclass's."""

    def __init__(self):
        self.made = {}
        self.making = set()
        self.keep = []

    def get(self, name):
        if name not in self.made:
            self.made[name] = self.new(name)
        return self.made[name]

    def new(self, name, cls=None):
        """A new object of the class (made as `cls`, a Python subclass of it, if given)."""
        if name in GIVEN:
            return GIVEN[name]()
        if name in self.making:
            return None
        self.making.add(name)
        try:
            cls = cls or getattr(qt, name)
            # A hand-written constructor lists no forms: try it without arguments.
            for form in CLASSES[name]["ctorForms"] or [{"format": "", "types": [], "notNone": []}]:
                args = self.args(form)
                if args is None:
                    continue
                try:
                    return cls(*args)
                except Exception:
                    continue
            for sub in CLASSES.values():
                if name in sub["bases"] and sub["name"] not in self.making:
                    obj = self.get(sub["name"])
                    if obj is not None:
                        return obj
            return None
        finally:
            self.making.discard(name)

    def value(self, letter, note, not_none=False):
        """A value that the letter converts without error; None where None passes."""
        if letter in ("i", "l", "h", "C"):
            return 0
        if letter in ("f", "d"):
            return 0.0
        if letter == "c":
            return "a"
        if letter == "T":
            return [] if note == "list" else ()
        if letter in ("F", "y", "Y"):
            return lambda *a: None
        if letter == "R":
            return qApp
        if letter == "G":
            return "2destroyed()"
        if letter == "S":
            return "1deleteLater()"
        if letter[0] == "M":
            return CONVERTIBLE[class_of(note)]
        if letter == "J1" or letter[0] == "J" and not_none:
            obj = self.get(class_of(note))
            if obj is None:
                raise LookupError(f"no {class_of(note)} to pass")
            return obj
        return None  # s a v O P J0 J2 J4: None stands for "nothing"

    def args(self, form, none_at=None):
        """Python arguments for every argument of `form` (an overload in the
        manifest), None at argument `none_at`; None when one cannot be made."""
        out = []
        try:
            for i, (letter, note) in enumerate(zip(letters(form["format"]), form["types"])):
                if i == none_at:
                    out.append(None)
                elif letter in ("q", "Q"):
                    out += [qApp, "1quit()"]
                else:
                    out.append(self.value(letter, note, i in form["notNone"]))
        except LookupError:
            return None
        return out


def passes(letter, note, value):
    """Whether `value` gets past the type check of `letter` (an approximation
    of the parser's first stage, enough to tell which form a call takes)."""
    if value is None:
        return letter[0] in "JMsavOP" or letter in ("J1",)
    if isinstance(value, bool) or isinstance(value, int):
        return letter in ("i", "l", "h", "C", "f", "d", "O", "P2") or letter[0] == "M" and class_of(note) == "QKeySequence"
    if isinstance(value, str):
        return letter in ("s", "a", "c", "G", "S", "O", "P2") or letter[0] == "M" and class_of(note) != "QKeySequence"
    if letter[0] in "JM" and class_of(note) in CLASSES:
        return isinstance(value, getattr(qt, class_of(note)))
    return letter in ("O", "P2", "F", "y", "Y", "R", "T")


def shadowed(forms, form, args):
    """Whether an earlier form than `form` takes `args` as they are."""
    for earlier in forms[:forms.index(form)]:
        ls = letters(earlier["format"])
        required = len(letters(earlier["format"].split("|")[0]))
        if required <= len(args) <= len(ls) and all(
                passes(l, t, a) for l, t, a in zip(ls, earlier["types"], args)):
            return True
    return False


def position(form, index):
    """The position in the Python argument tuple of description argument `index`."""
    return sum(2 if letter in ("q", "Q") else 1 for letter in letters(form["format"])[:index])


@contextlib.contextmanager
def printed():
    """What the binding prints through the interpreter's error report meanwhile."""
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        yield err


objects = Objects()


class NoneRefused(unittest.TestCase):
    """Every argument the descriptions mark as refusing None refuses it as a
    reference does, with its position in the argument tuple (counted from 0,
    the instance of an unbound call first)."""

    def expect(self, call, pos, where):
        with self.subTest(where):
            try:
                call()
            except RuntimeError as e:
                self.assertEqual(str(e), f"Cannot pass None as argument {pos} in this call")
            else:
                self.fail("None was accepted")

    def test_every_argument(self):
        walked = 0
        for name, c in CLASSES.items():
            cls = getattr(qt, name)
            calls = []
            for method, forms in c["overloads"].items():
                calls += [(method, f, forms) for f in forms]
            calls += [(None, f, c["ctorForms"]) for f in c["ctorForms"]]
            calls += [("emit " + sig, f, forms) for sig, forms in c["signals"].items() for f in forms]
            for method, form, forms in calls:
                for index in form["notNone"]:
                    args = objects.args(form, none_at=index)
                    where = f"{name}.{method or '__init__'}({form['format']}) argument {index}"
                    self.assertIsNotNone(args, f"{where}: no arguments can be made")
                    if shadowed(forms, form, args):
                        continue  # an earlier form takes None there (QTab(None) is a tab without text)
                    pos = position(form, index)
                    walked += 1
                    if method is None:
                        self.expect(lambda: cls(*args), pos, where)
                        continue
                    if not form["format"][:1] in ("m", "p"):
                        if method.startswith("emit "):
                            inst = objects.get(name)
                            sig = "2" + method[5:] + "()"
                            self.expect(lambda: inst.emit(sig, tuple(args)), pos, where)
                        else:
                            self.expect(lambda: getattr(cls, method)(*args), pos, where)
                        continue
                    inst = objects.get(name)
                    if form["format"][0] == "p" and (inst is None or name in QT_MADE):
                        continue  # Python makes none (a font dialog): no protected call can be made
                    self.assertIsNotNone(inst, f"{where}: no {name} to call")
                    self.expect(lambda: getattr(cls, method)(inst, *args), pos + 1, where + " unbound")
                    if type(inst) is cls:
                        self.expect(lambda: getattr(inst, method)(*args), pos, where + " bound")
        for name, forms in FUNCTIONS.items():
            for form in forms:
                for index in form["notNone"]:
                    args = objects.args(form, none_at=index)
                    walked += 1
                    self.expect(lambda: getattr(qt, name)(*args), position(form, index), f"{name}() argument {index}")
        self.assertGreater(walked, 200)


class NullStrings(unittest.TestCase):
    """Reading a string never changes it: str(), unicode() and bytes() of a
    null string leave it null, for the strings every string-returning
    method without arguments gives, and for the string Qt hands an override."""

    def test_every_string_result(self):
        nulls = 0
        for name, c in CLASSES.items():
            for method, forms in c["overloads"].items():
                for form in forms:
                    if form["result"] not in ("new QString", "QString") or form["format"] != "m":
                        continue
                    inst = objects.get(name)
                    if inst is None:
                        continue
                    s = getattr(getattr(qt, name), method)(inst)
                    if not s.isNull():
                        continue
                    nulls += 1
                    with self.subTest(f"{name}.{method}()"):
                        self.assertEqual((str(s), s.__unicode__(), bytes(s)), ("", "", b""))
                        self.assertTrue(s.isNull())
        self.assertGreater(nulls, 20)

    def test_string_handed_to_an_override(self):
        seen = []

        class Window(QMainWindow):
            def addDockWindow(self, dock, label, edge, newline):
                seen.append((str(label), label.isNull()))
                QMainWindow.addDockWindow(self, dock, label, edge, newline)

        w = Window()
        bar = QToolBar(None, w)
        self.assertEqual(seen, [("", True)])
        self.assertTrue(bar.label().isNull())
        w.close()


class AbstractFunctions(unittest.TestCase):
    """A function Qt declares pure reports, whenever it is called without a
    Python method, NameError naming the class that leaves it abstract: on an
    object whose Python instance has already gone (its method taken from the
    instance's cache is called) and on an instance of a Python subclass alike."""

    # Functions whose method of the same name runs the class's own code: Qt
    # reaches them from the call given, on an object with a parent widget.
    FROM_QT = {("QLayout", "setGeometry"): "activate"}

    def test_every_abstract_function(self):
        walked = 0
        for name, c in CLASSES.items():
            cls = getattr(qt, name)
            for v in c["virtuals"]:
                if v["abstract"] != name:
                    continue
                fn = v["name"]
                self.assertTrue(hasattr(cls, fn), f"{name}.{fn}")
                sub = type("Sub" + name, (cls,), {})
                call = self.FROM_QT.get((name, fn), fn)
                for what, made in (("temporary", cls), ("subclass", sub)):
                    with self.subTest(f"{name}.{fn} {what}"):
                        parent = QWidget() if call != fn else None
                        if parent is not None:
                            parent.resize(60, 40)
                            method = self.bound(lambda: made(parent), call)
                        else:
                            method = self.bound(lambda: objects.new(name, made), fn)
                        form = self.form_of(name, call)
                        args = objects.args(form)
                        with printed() as err:
                            result = method(*args)
                        self.assertIn(f"NameError: {name}.{fn}() is abstract and must be overridden", err.getvalue())
                        if (name, fn) == ("QValidator", "validate"):
                            self.assertEqual(result, (0, 0))
                walked += 1
        self.assertGreaterEqual(walked, 15)

    @staticmethod
    def bound(make, fn):
        # The instance goes with this frame: the cached method it leaves
        # behind keeps only its wrapper.
        obj = make()
        getattr(obj, fn)
        return getattr(obj, fn)

    @staticmethod
    def form_of(name, fn):
        """The first form of the method `fn` that the class finds (its own or a base's)."""
        todo = [name]
        while todo:
            c = CLASSES[todo.pop(0)]
            if fn in c["overloads"]:
                return c["overloads"][fn][0]
            todo += c["bases"]
        raise LookupError(fn)


class EventMembers(unittest.TestCase):
    """The points, sizes and rectangles an event keeps are wrapped in place:
    a change through the result shows in the event and the other way round;
    a kept result holds an event Python made alive, and one taken from Qt's
    event raises once the handler has returned."""

    # How a change shows: a setter and its getter (a size has no setter).
    SETTERS = {"QPoint": ("setX", "x"), "QSize": (None, "width"), "QRect": ("setLeft", "left")}

    def test_every_member(self):
        walked = 0
        for name, c in CLASSES.items():
            for method, forms in c["overloads"].items():
                for form in forms:
                    if not form["result"].endswith("(in place)"):
                        continue
                    walked += 1
                    with self.subTest(f"{name}.{method}"):
                        set_name, get_name = self.SETTERS[form["result"].split()[0]]
                        event = objects.new(name)
                        first = getattr(event, method)()
                        if set_name:
                            getattr(first, set_name)(7)
                            self.assertEqual(getattr(getattr(event, method)(), get_name)(), 7)
                            getattr(getattr(event, method)(), set_name)(9)
                        expected = getattr(first, get_name)()
                        del event
                        self.assertEqual(getattr(first, get_name)(), expected)
        self.assertEqual(walked, 7)

    def test_members_of_qt_events(self):
        kept = {}

        class Widget(QWidget):
            def resizeEvent(self, e):
                kept["resize"] = e.size()

            def moveEvent(self, e):
                kept["move"] = e.pos()

            def paintEvent(self, e):
                kept["paint"] = e.rect()

        w = Widget()
        w.setGeometry(50, 60, 120, 80)
        w.show()
        qthost_test.wait_until(lambda: app.processEvents() or len(kept) == 3, timeout=5)
        self.assertEqual(sorted(kept), ["move", "paint", "resize"])
        for what, member in kept.items():
            with self.subTest(what):
                with self.assertRaises(RuntimeError):
                    member.x() if what == "move" else member.width()
        w.close()


class SpecialMethodSelf(unittest.TestCase):
    """Every special method reached through its class refuses a first
    argument that is no instance of the class."""

    def test_every_special_method(self):
        walked = 0
        for name, c in CLASSES.items():
            cls = getattr(qt, name)
            for special in c["specials"]:
                for wrong in (None, 0, QObject()):
                    walked += 1
                    with self.subTest(f"{name}.{special}({wrong!r})"):
                        with self.assertRaises(TypeError) as cm:
                            getattr(cls, special)(wrong, 0)
                        self.assertEqual(str(cm.exception),
                                         f"First argument of unbound method {name}.{special}() must be a {name} instance")
        self.assertGreater(walked, 20)


class ConvertedArguments(unittest.TestCase):
    """A call converts as many plain values as its longest form takes (a
    list-view item's eight labels), each into a temporary of its own."""

    def test_longest_forms(self):
        walked = 0
        for name, c in CLASSES.items():
            calls = [(None, f) for f in c["ctorForms"]]
            calls += [(m, f) for m, forms in c["overloads"].items() for f in forms]
            for method, form in calls:
                ls = letters(form["format"])
                if sum(l[0] == "M" for l in ls) <= 4:
                    continue
                walked += 1
                with self.subTest(f"{name}.{method or '__init__'}({form['format']})"):
                    # A live object for every instance argument (an item's list view or parent item).
                    texts = [f"t{i}" for i, l in enumerate(ls) if l[0] == "M"]
                    labels = iter(texts)
                    args = [next(labels) if l[0] == "M" and class_of(t) == "QString" else objects.value(l, t, True)
                            for l, t in zip(ls, form["types"])]
                    if method is None:
                        item = getattr(qt, name)(*args)
                    else:
                        item = getattr(getattr(qt, name), method)(objects.get(name), *args)
                    if name in ("QListViewItem", "QCheckListItem") and method is None:
                        self.assertEqual([str(item.text(i)) for i in range(len(texts))], texts)
        self.assertGreater(walked, 0)


class DecodedText(unittest.TestCase):
    """QTextDrag.decode answers whether the source holds text whatever its
    target: a QString takes the text, a str or None only the answer."""

    def test_targets(self):
        source = QTextDrag("hello")
        empty = QStoredDrag("application/x-none")
        for target, src, answer, text in [
            ("QString", source, True, "hello"),
            ("str", source, True, None),
            ("None", source, True, None),
            ("QString, no text", empty, False, ""),
            ("str, no text", empty, False, None),
        ]:
            with self.subTest(target):
                s = QString() if target.startswith("QString") else ("" if target.startswith("str") else None)
                self.assertIs(QTextDrag.decode(src, s), answer)
                if text is not None:
                    self.assertEqual(str(s), text)
                sub = QCString() if s is not None and not isinstance(s, str) else "plain"
                self.assertIs(QTextDrag.decode(src, s, sub), answer)


def main(argv):
    qthost_test.run(argv)
