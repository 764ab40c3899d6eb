"""The binding's fuzzer: hostile calls on every wrapped class, in child processes.

Overview: a child (one qthost run of this folder's main.py with --child)
walks the generated class table (manifest.json: every class, its methods and
their argument formats), constructs objects and calls methods with arguments
drawn from a seeded random stream: values of the right kind, wrong types,
None, objects whose native side is gone, ints at the 32-bit limits, huge
lists, empty strings and strings with NUL, wrong argument counts. Objects of
subclasses override methods with Python functions that raise, return the
wrong type or delete their own object, so Qt's virtual calls reach hostile
code too. Each child runs one of four scenarios: no application at all; an
application; an application deleted half-way, its objects used afterwards;
objects left in module globals at interpreter exit.

A random call over a fresh object rarely reaches the states where crashes
live, so each child also follows one strategy (STRATEGIES) that builds such
states on purpose and keeps using what it built: parents and containers
deleted under live children, objects closed with deletion, destroyed or
deleted later and used again, objects connected to their own slots and to
destroyed(), painters in every state handed to every method that takes one,
overrides that return wrong things, the object itself or another object,
handlers that enter nested event loops, combined flag values, and values at
the limits combined across calls (grow, then multiply). Others act from
inside Qt's calls: handlers and slots that drop the last reference to their
object, its parent or window (and widgets held only by Python cycles); one
signal whose receivers delete, disconnect, re-emit, close or hide; lambdas
holding their sender; overrides raising every kind of exception (SystemExit
and BaseException subclasses among them); modal dialogs nested and ended by
timers; application calls (event loops, quit, main widget, cursors, fonts,
palettes) from handlers; odd strings in every text argument; one object
handed to several containers. The last ones go after the states of held-back
work: container changes asked while Qt measures, followed before they run by
deletions, re-parenting or a quit; methods of temporaries kept, copied,
pickled or weakly held past their native side; many string connections to
Qt 3's widget slots whose senders and receivers go from the signal's slots;
worker threads that make objects, post events and call GUI objects, that
call every class's static functions with and without GUI objects, and that
make value objects until the program ends; loops
ended from timers and nested dialogs whose hide, done, reject or closeEvent
skip their base; widgets that hide, close, destroy or drop themselves from
their own handlers; classes whose overrides, __class__ or __bases__ change
while Qt calls them; composite widgets whose own parts (viewport, header,
a box's children) go by deferred deletion while the composite is used;
pop-up menus whose show runs another pop-up's loop, in which either menu or
their window goes; null pixmaps kept by items and widgets and painted on;
slots of destroyed() that make widgets in the window that is going.

Implementation: before each call the child writes one line naming it to its
call log (unbuffered, so the line survives a crash). The driver runs many
children, a few at a time, and reads a child that ends by a signal, with a
non-zero status or with a sanitizer report as a crash, reporting its seed and
the last line of its log. The same seed replays the same calls.

Life cycle: the driver owns the children and their temporary folders; a
child's log is removed when the child ended cleanly.
"""
import gc
import glob
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Calls that wait for the user or an event that never comes, or that end the
# process on purpose; the fuzzer never makes them.
SKIPPED = {
    "exec_loop", "enter_loop", "processOneEvent", "exec", "setup", "popup",
    "grabMouse", "grabKeyboard", "releaseMouse", "releaseKeyboard",
    "drag", "dragCopy", "dragMove", "dragLink",
    "getOpenFileName", "getSaveFileName", "getOpenFileNames", "getExistingDirectory", "getFont", "getColor",
}

INTS = [0, 1, -1, 2, 7, 255, 256, 1000, 2**31 - 1, -2**31, 2**32, 2**31, -2**31 - 1,
        2**63, -2**63 - 1, True, 1.5, -0.0]
FLOATS = [0.0, 1.0, -1.0, 1e300, -1e300, float("inf"), float("nan"), 2**31 - 1, -2**31]
STRS = ["", "a", "abc\0def", "\0", "x" * 5000, "\udcff", "é€𝄞", b"", b"\0b", b"bytes",
        "2clicked()", "1deleteLater()", "9bad()", "2destroyed()", "2", "1"]
# Methods whose cost grows with the value itself (a string's new length):
# values grown across calls stop at SIZED_LIMIT for them, so that a child
# spends its time on many calls rather than on copying one string of 10^8
# characters, while coordinates and sizes still reach the 32-bit limits.
# Later searches of one such string in another cost the product of their
# lengths (a count of overlapping matches of 2^15 a's in 2^16 takes about
# 4 s; of 2^19 in 2^20 about 15 minutes), hence 2^16.
SIZED = {("QString", "setLength")}
SIZED_LIMIT = 2**16
HOSTILE = [None, 0, -1, 2**31 - 1, -2**31, 2**32, 2**64, "", "a\0b", b"\0", [], (), {},
           [0] * 100000, [None] * 3, object(), 1.5, float("nan")]


# Event handlers and virtuals the strategies' subclasses override (those a
# class has), besides its own virtuals; never the calls a strategy makes itself.
HOOKED = ["event", "eventFilter", "sizeHint", "minimumSizeHint", "paintEvent", "drawButton", "drawButtonLabel",
          "drawContents", "drawFrame", "timerEvent", "customEvent", "childEvent", "closeEvent", "mousePressEvent",
          "mouseReleaseEvent", "keyPressEvent", "focusInEvent", "focusOutEvent", "resizeEvent", "moveEvent",
          "showEvent", "hideEvent", "windowActivationChange", "dragEnterEvent", "dragMoveEvent", "dropEvent",
          "contextMenuEvent", "polish", "setGeometry", "minimumSize", "accept", "reject", "done"]
UNHOOKED = {"close", "deleteLater", "destroy", "className", "name", "connect", "exec_loop"}
WINDOWS = ["QWidget", "QMainWindow", "QDialog", "QFrame", "QVBox", "QGroupBox", "QTabWidget", "QWizard",
           "QSplitter", "QScrollView", "QWidgetStack", "QButtonGroup"]
CHILDREN = ["QPushButton", "QCheckBox", "QRadioButton", "QLabel", "QLineEdit", "QTextEdit", "QListBox", "QListView",
            "QSpinBox", "QSlider", "QComboBox", "QToolButton", "QProgressBar", "QFrame", "QStatusBar", "QMenuBar",
            "QTabBar", "QGroupBox", "QHeader"]
SENDERS = ["QPushButton", "QCheckBox", "QRadioButton", "QSpinBox", "QSlider", "QTimer", "QLineEdit", "QComboBox",
           "QListBox", "QToolButton", "QButtonGroup", "QAction", "QTabBar"]
DIALOGS = ["QDialog", "QTabDialog", "QWizard"]
CONTAINERS = ["QVBoxLayout", "QHBoxLayout", "QGridLayout", "QTabWidget", "QWidgetStack", "QStatusBar", "QMainWindow",
              "QScrollView", "QWizard", "QDockWindow", "QToolBar", "QButtonGroup", "QListView", "QPopupMenu",
              "QMenuBar", "QSplitter", "QHBox", "QGroupBox"]
CONTAINED = ["QPushButton", "QLabel", "QLineEdit", "QListBox", "QFrame", "QWidget", "QCheckBox", "QRadioButton",
             "QDockWindow", "QToolBar", "QPopupMenu", "QTextEdit", "QSpinBox"]
# Slots that raise their signal again, from a timer among other ways, keep
# an emission going through the event loop for as long as their duplicates
# outnumber the ones that stop (seed 540019: 17 682 runs of each of two such
# slots): one emission of strconnect raises its signal again this often at most.
RAISES_PER_EMISSION = 200
# Each raise may set off a cascade through Qt's own slots that emits the
# signal again at every step (valueChanged to the spin box's own stepUp, up
# to its maximum), running every slot of the strategy's at each (seed
# 7100029: a garbage collection and two window state changes per step, over
# 100 000 slot runs in one emission, past the driver's limit): the slots of
# one emission do their work this often at most, and then return.
SLOT_RUNS_PER_EMISSION = 3000
# Qt 3's widget slots, taken by string connections.
WIDGET_SLOTS = ["close()", "hide()", "show()", "update()", "repaint()", "setFocus()", "raise()", "lower()",
                "clear()", "selectAll()", "deleteLater()", "setEnabled(bool)", "setDisabled(bool)", "animateClick()",
                "toggle()", "setText(const QString&)", "setValue(int)", "stepUp()", "showMaximized()",
                "showMinimized()", "showNormal()", "adjustSize()", "setShown(bool)", "setHidden(bool)"]
TEXT_TYPES = {"QString", "str", "QCString", "QString&", "QCString&"}
# Lone surrogates, NUL, combining marks, bidi controls, accelerator and %n runs.
ODD_STRINGS = ["\ud800", "a\udfffb", "\udc80" * 3, "a\0b", "\0" * 5, "e\u0301\u0301\u0301", "\u0301" * 50,
               "\u202e\u202d\u2066abc\u2069\u202c", "\u200f\u200e", "&", "&&", "&&&", "a&", "&" * 100, "%n",
               "%n%n%1%2%3%", "%" * 100, "%1" * 50, "\ufeff", "\U0010ffff", "\U0001d11e" * 10, ""]


def find_manifest():
    base = os.environ.get("QTHOST_BINARY_DIR") or os.path.dirname(sys.executable)
    found = sorted(glob.glob(os.path.join(base, "qt", "**", "manifest.json"), recursive=True))
    if not found:
        raise SystemExit(f"fuzz: no manifest.json under {base}/qt")
    classes = []
    for path in found:
        with open(path, encoding="utf-8") as f:
            classes += json.load(f)["classes"]
    return classes


class Log:
    """The call log: one line per call, written before the call is made."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if path else None
        self.calls = 0

    def write(self, text):
        self.calls += 1
        if self.fd is not None:
            os.write(self.fd, (text.replace("\n", "\\n") + "\n").encode("utf-8", "replace"))


def short(v):
    try:
        r = repr(v)
    except Exception:
        r = f"<{type(v).__name__}>"
    return r if len(r) <= 60 else r[:40] + f"...<{len(r)}>"


class Child:
    """One child's run: a seeded stream of constructions and calls."""

    def __init__(self, seed, calls, log_path):
        import qt
        self.qt = qt
        self.rng = random.Random(seed)
        self.seed = seed
        self.budget = calls
        self.log = Log(log_path)
        self.classes = [c for c in find_manifest() if hasattr(qt, c["name"])]
        self.by_name = {c["name"]: c for c in self.classes}
        only = os.environ.get("QTHOST_FUZZ_CLASSES")  # "QA,QB": make and call only these (and the application)
        if only:
            wanted = set(only.split(",")) | {"QApplication"}
            self.classes = [c for c in self.classes if c["name"] in wanted]
        self.pool = []       # objects made so far (some are gone natively)
        self.app = None
        self.subclasses = {}
        self.strategy = "random"
        self.keep = []       # what a strategy needs alive (timers, devices), never handed to calls
        self.depth = 0       # nested event loops entered from handlers
        self.overflowed = False  # a call of strconnect's emission raised RecursionError
        self.raises = 0  # signals strconnect's slots raised again for its emission
        self.slot_runs = 0  # runs of strconnect's slots for its emission
        self.huge_left = 4   # texts of 10^6 or 10^7 characters still to make
        self.widgets = [c["name"] for c in self.classes
                        if c["ctors"] and issubclass(getattr(qt, c["name"]), qt.QWidget)]
        # (class, method, format, argument classes) of every method that takes a painter
        self.painter_calls = [(c["name"], m, f["format"], f["classes"])
                              for c in self.classes for m, forms in c["overloads"].items() if m not in SKIPPED
                              for f in forms if "QPainter" in f["classes"]]
        self.flag_values = [v for c in self.classes for v in c["enums"].values() if isinstance(v, int)]

    # --- values -------------------------------------------------------------

    def obj(self):
        if self.pool and self.rng.random() < 0.9:
            return self.rng.choice(self.pool)
        return self.rng.choice(HOSTILE)

    def value(self, letter):
        r = self.rng
        if r.random() < 0.15:
            return r.choice(HOSTILE + self.pool[-5:])
        if letter in "iClh":
            return r.choice(INTS)
        if letter == "c":
            return r.choice(["a", b"a", "", 65, "ab"])
        if letter in "fd":
            return r.choice(FLOATS)
        if letter in "sGSaM":
            return r.choice(STRS) if r.random() < 0.6 else self.obj()
        if letter == "T":
            return r.choice([[], [""], ["qthost"], [self.obj()], [self.obj() for _ in range(3)],
                             [0] * 100000, [(2**31 - 1, 2**31 - 1)] * 3, ()])
        if letter in "qQ":
            return r.choice(STRS[-6:] + [self.noop, self.obj()])
        if letter in "FRyYOP":
            return r.choice([self.noop, self.raiser, self.obj(), None, "2clicked()"])
        return self.obj()

    @staticmethod
    def noop(*args):
        return None

    @staticmethod
    def raiser(*args):
        raise ValueError("fuzz")

    def args_for(self, fmt):
        letters = []
        i = 0
        while i < len(fmt):
            ch = fmt[i]
            if ch == "|":
                i += 1
                continue
            if ch in "JMP" and i + 1 < len(fmt):
                i += 1
            letters.append(ch)
            i += 1
        if letters and letters[0] in "mp":
            letters = letters[1:]
        optional = fmt.count("|") and len(letters) - len(fmt.split("|", 1)[1])
        args = [self.value(ch) for ch in letters]
        r = self.rng.random()
        if r < 0.1 and args:
            args = args[: self.rng.randrange(len(args))]
        elif r < 0.2:
            args.append(self.obj())
        elif optional and r < 0.4:
            args = args[: self.rng.randrange(len(args) + 1)]
        return args

    # --- hostile subclasses -------------------------------------------------

    def subclass(self, cname):
        """A Python subclass of `cname` whose methods misbehave when Qt calls them."""
        if cname in self.subclasses:
            return self.subclasses[cname]
        base = getattr(self.qt, cname)
        child = self
        names = [m for m in self.by_name[cname]["methods"] if m not in SKIPPED]
        names += ["event", "eventFilter", "sizeHint", "minimumSizeHint", "paintEvent", "drawButton",
                  "drawButtonLabel", "drawContents", "drawFrame", "timerEvent", "customEvent",
                  "childEvent", "closeEvent", "mousePressEvent", "keyPressEvent", "hitButton",
                  "resizeEvent", "showEvent", "hideEvent", "focusInEvent", "metric", "devType"]
        names += [v["name"] for v in self.by_name[cname]["virtuals"]]   # every function Qt calls virtually

        def hostile(name):
            def f(self, *args):
                return child.misbehave(self, name, args)
            f.__name__ = name
            return f

        # Sorted: a set's order follows the string hash seed, and a seed must replay the same calls.
        body = {n: hostile(n) for n in sorted(set(names)) if self.rng.random() < 0.5
                and n not in ("close", "deleteLater", "destroy", "className", "name", "connect")}
        try:
            sub = type("Fuzz" + cname, (base,), body)
        except Exception:
            sub = None
        self.subclasses[cname] = sub
        return sub

    def misbehave(self, obj, name, args):
        r = self.rng.random()
        self.log.write(f"  override {type(obj).__name__}.{name}({', '.join(short(a) for a in args)}) r={r:.2f}")
        if self.strategy == "nested" and r < 0.3:
            self.nested_loop()
            r = self.rng.random()
        if r < 0.25:
            raise RuntimeError("fuzz override")
        if r < 0.4:
            return self.rng.choice(["wrong", object(), 2**40, -2**31, None, 1.5, self.obj()])
        if r < 0.5:
            # The object itself, or another object of its class: answers a check may trust.
            same = [o for o in self.pool[-20:] if type(o) is type(obj) and o is not obj]
            return obj if not same or self.rng.random() < 0.5 else self.rng.choice(same)
        if r < 0.6 and self.budget > 0:
            self.budget -= 1
            self.call_one(obj)
        elif r < 0.65:
            for a in args:   # keep Qt's arguments beyond the call
                self.pool.append(a)
        elif r < 0.7:
            try:
                obj.deleteLater()
            except Exception:
                pass
        elif r < 0.8:
            return self.call_base(obj, name, args)
        return None

    def call_base(self, obj, name, args):
        """What an override that defers to its base does: `Base.name(self, *args)`,
        protected methods included, so Qt's call comes back through the binding."""
        for k in type(obj).__mro__[1:]:
            c = self.by_name.get(k.__name__)
            if c and name in c["formats"]:
                self.log.write(f"  base {c['name']}.{name}")
                try:
                    return getattr(k, name)(obj, *args)
                except BaseException:
                    return None
        return None

    # --- strategies: odd states built on purpose ----------------------------------

    def plain(self, letter):
        """A well-formed value for an argument letter (strategies want calls that get through)."""
        r = self.rng
        if letter in "iClh":
            return r.choice([0, 1, 2, 5, 10, 100])
        if letter in "fd":
            return r.choice([0.0, 1.0, 10.0])
        if letter in "sGSaM":
            return r.choice(["a", "fuzz", ""])
        return None

    def build(self, name, fmt, classes, fill):
        """Arguments for an overload: `fill(class)` gives class-typed ones, plain values the rest."""
        letters = [ch for ch in fmt.replace("|", "") if not ch.isdigit()]
        if letters and letters[0] in "mp":
            letters = letters[1:]
        args = []
        for i, ch in enumerate(letters):
            cls = classes[i] if i < len(classes) else None
            args.append(fill(cls) if cls else self.plain(ch))
        optional = fmt.split("|", 1)[1] if "|" in fmt else ""
        if optional and self.rng.random() < 0.5:
            args = args[: len(letters) - sum(1 for ch in optional if not ch.isdigit())]
        return args

    def new(self, cname, fill=None, sub=0.4):
        """Constructs `cname` through one of its overloads (a hostile subclass with chance `sub`)."""
        c = self.by_name.get(cname)
        if not c or not c["ctorForms"]:
            return None
        cls = getattr(self.qt, cname)
        if self.rng.random() < sub:
            cls = self.subclass(cname) or cls
        form = self.rng.choice(c["ctorForms"])
        args = self.build(cname, form["format"], form["classes"], fill or (lambda _: None))
        self.log.write(f"new {cls.__name__}({', '.join(short(a) for a in args)})")
        try:
            o = cls(*args)
        except Exception:
            return None
        self.pool.append(o)
        return o

    def child_of(self, parent, sub=0.4):
        """A new object of a random class whose constructor takes `parent` (a widget, view, item, layout)."""
        fits = []
        for c in self.classes:
            for form in c["ctorForms"]:
                if any(n and isinstance(parent, getattr(self.qt, n, ())) for n in form["classes"]):
                    fits.append(c["name"])
                    break
        if not fits:
            return None
        name = self.rng.choice(fits)

        def fill(cls):
            if isinstance(parent, getattr(self.qt, cls, ())):
                return parent
            return None
        return self.new(name, fill, sub)

    def calls_on(self, obj, n):
        for _ in range(n):
            if self.budget <= 0:
                return
            self.budget -= 1
            self.call_one(obj)

    def kill(self, obj):
        """Ends `obj` one of the ways an application does, leaving its wrapper (and its children) alive."""
        how = self.rng.choice(["deleteLater", "close", "destroy", "drop", "clear"])
        self.log.write(f"kill {type(obj).__name__} by {how}")
        try:
            if how == "deleteLater":
                obj.deleteLater()
                self.settle()
            elif how == "close":
                obj.close(True)
                self.settle()
            elif how == "destroy":
                obj.destroy()
            elif how == "clear":
                obj.clear()
            else:
                self.pool = [o for o in self.pool if o is not obj]
                gc.collect()
        except BaseException:
            pass

    def s_orphans(self):
        """A family of objects whose head (or a container) goes while the rest is used."""
        pool = [o for o in self.pool if isinstance(o, (self.qt.QWidget, self.qt.QLayout, self.qt.QListViewItem))]
        parent = self.rng.choice(pool) if pool and self.rng.random() < 0.3 else self.new(
            self.rng.choice(self.widgets) if self.widgets else "QWidget")
        if parent is None:
            return
        kids = [k for k in (self.child_of(parent) for _ in range(self.rng.randint(1, 4))) if k is not None]
        kids += [g for g in (self.child_of(k) for k in kids[:2] if self.rng.random() < 0.5) if g is not None]
        for k in kids[:2]:   # hand a child to a container method of the parent
            self.call_taking(parent, k)
        self.kill(self.rng.choice(kids) if kids and self.rng.random() < 0.2 else parent)
        for k in kids + [parent]:
            self.calls_on(k, 2)
        self.settle()

    def call_taking(self, obj, arg):
        """Calls a method of `obj` that takes an object of `arg`'s class, with `arg`."""
        options = []
        for k in type(obj).__mro__:
            c = self.by_name.get(k.__name__)
            if not c:
                continue
            for m, forms in c["overloads"].items():
                for f in forms:
                    if m not in SKIPPED and any(n and isinstance(arg, getattr(self.qt, n, ())) for n in f["classes"]):
                        options.append((c["name"], m, f["format"], f["classes"]))
        if not options:
            return
        cname, m, fmt, classes = self.rng.choice(options)
        args = self.build(cname, fmt, classes, lambda n: arg if isinstance(arg, getattr(self.qt, n, ())) else obj)
        self.invoke(obj, cname, m, fmt, args)

    def invoke(self, obj, cname, m, fmt, args):
        self.log.write(f"call {type(obj).__name__}:{cname}.{m}[{fmt}]({', '.join(short(a) for a in args)})")
        try:
            fn = getattr(getattr(self.qt, cname), m)
            r = fn(*args) if not fmt.startswith(("m", "p")) else fn(obj, *args)
        except BaseException:
            return
        if r is not None and not isinstance(r, (int, float, str, bytes, tuple)):
            self.pool.append(r)

    def s_closed(self):
        """An object closed with deletion, destroyed or deleted later, then used and shown again."""
        pool = [o for o in self.pool if isinstance(o, self.qt.QObject)]
        o = self.rng.choice(pool) if pool and self.rng.random() < 0.5 else self.new(
            self.rng.choice(self.widgets) if self.widgets else "QWidget")
        if o is None:
            return
        how = self.rng.choice(["close(True)", "close(True)+show", "destroy", "deleteLater", "deleteLater+settle"])
        self.log.write(f"{how} {type(o).__name__}")
        try:
            if how.startswith("close"):
                o.close(True)
                if how.endswith("show"):
                    o.show()
            elif how == "destroy":
                o.destroy()
            else:
                o.deleteLater()
                if how.endswith("settle"):
                    self.settle()
        except Exception:
            pass
        self.calls_on(o, 3)
        self.settle()
        self.calls_on(o, 2)

    def signals_of(self, o):
        sigs = ["destroyed()"]
        for k in type(o).__mro__:
            c = self.by_name.get(k.__name__)
            if c:
                sigs += c.get("signal_signatures", [])
        return sigs

    def slots_of(self, o):
        names = {"raiseW": "raise", "lowerW": "lower", "exec_loop": "exec"}
        slots = []
        for k in type(o).__mro__:
            c = self.by_name.get(k.__name__)
            if c:
                slots += ["1%s()" % names.get(m, m) for m, fmts in c["formats"].items()
                          if m not in SKIPPED and "m" in fmts and m not in ("deleteLater",)]
        return slots

    def s_selfconnect(self):
        """Objects connected to their own slots and signals, and to destroyed(), then made to emit and go."""
        objs = [o for o in self.pool if isinstance(o, self.qt.QObject)]
        o = self.rng.choice(objs) if objs and self.rng.random() < 0.5 else self.new(
            self.rng.choice(self.widgets) if self.widgets else "QObject")
        if o is None:
            return
        other = self.rng.choice(objs) if objs else o
        sigs, slots = self.signals_of(o), self.slots_of(o)
        for _ in range(self.rng.randint(1, 4)):
            sig = "2" + self.rng.choice(sigs)
            kind = self.rng.random()
            if kind < 0.4 and slots:
                target, member = o, self.rng.choice(slots)
            elif kind < 0.6:
                target, member = o, "2" + self.rng.choice(sigs)     # relayed through itself
            elif kind < 0.8:
                target, member = other, "2destroyed()"               # relayed into another's destroyed()
            else:
                target, member = o, self.noop
            self.log.write(f"connect {type(o).__name__} {sig} -> {type(target).__name__} {short(member)}")
            try:
                if callable(member):
                    self.qt.QObject.connect(o, sig, member)
                elif self.rng.random() < 0.3:
                    o.connect(o, sig, member)   # the receiver left to be the object itself
                else:
                    self.qt.QObject.connect(o, sig, target, member)
            except Exception:
                pass
        self.calls_on(o, 3)
        if self.rng.random() < 0.6:
            self.kill(o)
        self.settle()

    def painter(self):
        """A painter in one of the states an application can leave it in."""
        qt = self.qt
        state = self.rng.choice(["fresh", "ended", "pixmap", "null pixmap", "widget", "device", "twice"])
        self.log.write(f"painter {state}")
        p = qt.QPainter()
        try:
            if state in ("ended", "pixmap", "twice"):
                pm = qt.QPixmap(16, 16)
                self.keep.append(pm)
                p.begin(pm)
                if state == "ended":
                    p.end()
                elif state == "twice":
                    p.begin(pm)
            elif state == "null pixmap":
                pm = qt.QPixmap()
                self.keep.append(pm)
                p.begin(pm)
            elif state == "widget":
                ws = [o for o in self.pool if isinstance(o, qt.QWidget)]
                if ws:
                    p.begin(self.rng.choice(ws))
            elif state == "device":
                d = self.new("QPaintDevice", sub=0.5)   # a device without a paint engine
                if d is not None:
                    self.keep.append(d)
                    p.begin(d)
        except Exception:
            pass
        self.pool.append(p)
        return p

    def s_painters(self):
        """Every method that takes a painter, given one in every state."""
        if not self.painter_calls:
            return
        cname, m, fmt, classes = self.rng.choice(self.painter_calls)
        objs = [o for o in self.pool if type(o).__name__ in (cname, "Fuzz" + cname) or
                isinstance(o, getattr(self.qt, cname))]
        o = self.rng.choice(objs) if objs and self.rng.random() < 0.5 else None
        if o is None and fmt.startswith(("m", "p")):
            o = self.new(cname, lambda n: None)
            if o is None:
                return
        p = self.painter()

        def fill(n):
            if n == "QPainter":
                return p
            if n in ("QRect", "QPoint", "QSize", "QColorGroup", "QColor", "QPalette", "QFont"):
                try:
                    return getattr(self.qt, n)()
                except Exception:
                    return None
            return o
        self.invoke(o, cname, m, fmt, self.build(cname, fmt, classes, fill))
        self.calls_on(p, 2)

    def s_overrides(self):
        """Hostile subclasses driven through the calls that reach their overrides."""
        o = self.new(self.rng.choice(self.widgets) if self.widgets and self.rng.random() < 0.7
                     else self.rng.choice(self.classes)["name"], sub=1.0)
        if o is None:
            return
        for m in self.rng.sample(["show", "hide", "repaint", "adjustSize", "sizeHint", "update", "polish",
                                  "setFocus", "close", "layout", "activate", "itemAt"], 4):
            fn = getattr(o, m, None)
            if fn is None:
                continue
            self.log.write(f"call {type(o).__name__}.{m}()")
            try:
                fn()
            except Exception:
                pass
        self.calls_on(o, 3)
        # Its protected methods, called through its classes as a subclass calls
        # them: the native side reaches the overrides again from there.
        protected = [(c["name"], m, f["format"], f["classes"]) for k in type(o).__mro__
                     for c in [self.by_name.get(k.__name__)] if c
                     for m, forms in c["overloads"].items() if m not in SKIPPED
                     for f in forms if f["format"].startswith("p")]
        for cname, m, fmt, classes in self.rng.sample(protected, min(len(protected), 3)):
            self.invoke(o, cname, m, fmt, self.build(cname, fmt, classes, self.protected_arg))
        self.settle()

    def protected_arg(self, cname):
        """A protected method's argument of class `cname`: a painter in some state, a fresh value, or from the pool."""
        if cname == "QPainter":
            return self.painter()
        fits = [o for o in self.pool[-20:] if isinstance(o, getattr(self.qt, cname, ()))]
        if fits and self.rng.random() < 0.5:
            return self.rng.choice(fits)
        try:
            return getattr(self.qt, cname)()
        except Exception:
            return None

    def nested_loop(self):
        """A nested event loop from inside a handler, ended by a timer of its own."""
        if self.app is None or self.depth >= 2:
            return
        qt = self.qt
        self.depth += 1
        try:
            if self.rng.random() < 0.5:
                self.log.write("  nested processEvents")
                qt.qApp.processEvents()
            else:
                self.log.write("  nested enter_loop")
                # A repeating timer: an inner loop's exit may use up an outer one's tick.
                timer = qt.QTimer()
                quit = qt.qApp.exit_loop
                self.keep += [timer, quit]
                qt.QObject.connect(timer, "2timeout()", quit)
                timer.start(5)
                qt.qApp.enter_loop()
                timer.stop()
        except Exception:
            pass
        finally:
            self.depth -= 1

    def s_nested(self):
        """Handlers that enter event loops while Qt is inside the object (show, resize, close, paint,
        focus and activation changes)."""
        o = self.new(self.rng.choice(self.widgets) if self.widgets else "QWidget", sub=1.0)
        if o is None:
            return
        for how in self.rng.sample(["show", "resize", "close", "repaint", "hide", "closedelete", "move",
                                    "activate", "setFocus"], 3):
            self.log.write(f"{how} {type(o).__name__}")
            try:
                if how == "activate":
                    # Another window's activation first, so that this one changes hands twice.
                    others = [w for w in self.pool[-20:] if w is not o and hasattr(w, "setActiveWindow")]
                    if others:
                        self.rng.choice(others).setActiveWindow()
                        self.settle()
                    o.topLevelWidget().setActiveWindow()
                elif how == "resize":
                    o.resize(self.rng.randint(1, 400), self.rng.randint(1, 400))
                elif how == "move":
                    o.move(self.rng.randint(0, 300), self.rng.randint(0, 300))
                elif how == "closedelete":
                    o.close(True)
                    o.show()
                else:
                    getattr(o, how)()
            except Exception:
                pass
        self.settle()
        self.calls_on(o, 2)

    def s_limits(self):
        """Values that grow across calls of several methods until their products pass 32 bits."""
        objs = self.pool or [None]
        o = self.rng.choice(objs)
        if o is None:
            return
        options = []
        for k in type(o).__mro__:
            c = self.by_name.get(k.__name__)
            if c:
                options += [(c["name"], m, f) for m, fmts in c["formats"].items() if m not in SKIPPED
                            for f in fmts if f[:1] in "mp" and len(f) > 1 and set(f[1:]) <= set("i|")]
        if not options:
            return
        chosen = self.rng.sample(options, min(len(options), 3))
        v = self.rng.choice([2, 3, 7, 100])
        for _ in range(self.rng.randint(4, 12)):
            v = min(v * self.rng.choice([2, 16, 256, 46341]), 2**31 - 1)
            for cname, m, fmt in chosen:
                n = sum(1 for ch in fmt[1:] if ch == "i")
                args = [self.rng.choice([v, v, 1, -v, 2**31 - 1 - v]) for _ in range(n)]
                if (cname, m) in SIZED:
                    args = [max(-SIZED_LIMIT, min(a, SIZED_LIMIT)) for a in args]
                self.invoke(o, cname, m, fmt, args)
        self.settle()

    def flags(self):
        vals = self.rng.sample(self.flag_values, min(len(self.flag_values), self.rng.randint(2, 6)))
        v = 0
        for x in vals:
            v |= x
        return v & 0xFFFFFFFF if self.rng.random() < 0.8 else ~v

    def s_flags(self):
        """Constructors and setters given combined flag values (window types and styles among them)."""
        if not self.flag_values:
            return
        name = self.rng.choice(self.widgets) if self.widgets and self.rng.random() < 0.6 else \
            self.rng.choice(self.classes)["name"]
        c = self.by_name[name]
        parents = [o for o in self.pool if isinstance(o, self.qt.QWidget)]
        o = None
        for form in c["ctorForms"]:
            fmt = form["format"]
            if "i" not in fmt or self.rng.random() < 0.3:
                continue
            cls = getattr(self.qt, name)
            args = self.build(name, fmt, form["classes"],
                              lambda n: self.rng.choice(parents) if parents and self.rng.random() < 0.5 else None)
            letters = [ch for ch in fmt.replace("|", "") if not ch.isdigit()]
            args = [self.flags() if i < len(letters) and letters[i] == "i" else a for i, a in enumerate(args)]
            self.log.write(f"new {name}({', '.join(short(a) for a in args)})")
            try:
                o = cls(*args)
                self.pool.append(o)
            except Exception:
                pass
            break
        o = o or (self.rng.choice(self.pool) if self.pool else None)
        if o is None:
            return
        for _ in range(3):
            cname = self.rng.choice([k.__name__ for k in type(o).__mro__ if k.__name__ in self.by_name] or [name])
            cc = self.by_name[cname]
            ints = [(m, f) for m, fmts in cc["formats"].items() if m not in SKIPPED for f in fmts if "i" in f]
            if not ints:
                continue
            m, fmt = self.rng.choice(ints)
            args = [self.flags() if ch == "i" else self.plain(ch) for ch in fmt.replace("|", "")[1:]
                    if not ch.isdigit()]
            self.invoke(o, cname, m, fmt, args)
        for how in ("show", "hide"):
            try:
                getattr(o, how)()
            except Exception:
                pass
        self.settle()
        if self.rng.random() < 0.5:
            self.kill(o)

    # --- strategies: Python code that acts from inside Qt's calls ----------------

    def make(self, cname, parent=None, sub=None, held=None):
        """A new object of `cname` (or of `sub`, a subclass) made with `parent`
        wherever a constructor takes it; kept in `held` (else the pool)."""
        c = self.by_name.get(cname)
        if not c or not c["ctorForms"]:
            return None
        cls = sub or getattr(self.qt, cname)
        forms = [f for f in c["ctorForms"] if parent is not None and any(
            n and isinstance(parent, getattr(self.qt, n, ())) for n in f["classes"])] or c["ctorForms"]
        form = self.rng.choice(forms)
        args = self.build(cname, form["format"], form["classes"],
                          lambda n: parent if parent is not None and isinstance(parent, getattr(self.qt, n, ())) else None)
        self.log.write(f"new {cls.__name__}({', '.join(short(a) for a in args)})")
        try:
            o = cls(*args)
        except BaseException:
            return None
        (self.pool if held is None else held).append(o)
        return o

    def act(self, obj, method, *args):
        """`obj.method(*args)`, logged as a call; any exception (SystemExit too) ends in None."""
        cname = next((k.__name__ for k in type(obj).__mro__ if k.__name__ in self.by_name
                      and method in self.by_name[k.__name__]["formats"]), type(obj).__name__)
        self.log.write(f"call {type(obj).__name__}:{cname}.{method}[-]({', '.join(short(a) for a in args)})")
        try:
            return getattr(obj, method)(*args)
        except RecursionError:
            self.overflowed = True
            return None
        except BaseException:
            return None

    def hooked(self, cname):
        """A subclass of `cname` whose event handlers and virtuals call the
        strategy's hook (`h_<strategy>`) and then, mostly, their base."""
        key = (cname, self.strategy)
        if key in self.subclasses:
            return self.subclasses[key]
        base = getattr(self.qt, cname)
        child = self
        names = [n for n in HOOKED if hasattr(base, n)]
        names += [v["name"] for v in self.by_name[cname]["virtuals"] if v["name"] not in UNHOOKED]

        def hooked(name):
            def f(self, *args):
                child.hook(self, name, args)
                # A dialog's modal loop ends as the dialog hides: a hide that
                # does nothing keeps it running (Qt 3 ended it all the same).
                if child.strategy == "modal" or child.rng.random() < 0.8:
                    return child.call_base(self, name, args)
                return None
            f.__name__ = name
            return f
        body = {n: hooked(n) for n in sorted(set(names)) if self.rng.random() < 0.6}
        try:
            sub = type("Hook" + cname, (base,), body)
        except Exception:
            sub = None
        self.subclasses[key] = sub
        return sub

    def hook(self, obj, name, args):
        if self.depth > 3 or self.rng.random() < 0.6:
            return
        fn = getattr(self, "h_" + self.strategy, None)
        if fn is None:
            return
        self.log.write(f"  hook {type(obj).__name__}.{name} ({self.strategy})")
        self.depth += 1
        try:
            fn(obj, name, args)
        finally:
            self.depth -= 1

    def window(self, held, sub=True):
        """A top-level widget with a few children, some of hooked classes; all kept in `held`."""
        names = [n for n in WINDOWS if n in self.by_name] or ["QWidget"]
        top_name = self.rng.choice(names)
        top = self.make(top_name, None, self.hooked(top_name) if sub else None, held)
        if top is None:
            return None
        for _ in range(self.rng.randint(1, 4)):
            n = self.rng.choice([w for w in CHILDREN if w in self.by_name] or ["QWidget"])
            self.make(n, top, self.hooked(n) if sub and self.rng.random() < 0.7 else None, held)
        return top

    def exercise(self, objs, hows=None):
        """Qt's calls into `objs`: shown, resized, painted, clicked, typed into, closed."""
        qt = self.qt
        hows = hows or ["show", "resize", "repaint", "click", "key", "focus", "hide", "close", "adjustSize",
                        "activate", "drag", "timer", "settle"]
        for how in self.rng.sample(hows, min(len(hows), self.rng.randint(3, 6))):
            live = [o for o in objs if isinstance(o, qt.QWidget)]
            if not live:
                return
            o = self.rng.choice(live)
            if how == "show":
                self.act(o, "show")
            elif how == "resize":
                self.act(o, "resize", self.rng.randint(1, 300), self.rng.randint(1, 300))
            elif how == "repaint":
                self.act(o, "repaint")
            elif how == "click":
                if isinstance(o, qt.QButton):
                    self.act(o, "animateClick")
                    self.settle(150)
                else:
                    self.send(o, qt.QMouseEvent(qt.QEvent.MouseButtonPress, qt.QPoint(2, 2), 1, 0))
            elif how == "key":
                self.send(o, qt.QKeyEvent(qt.QEvent.KeyPress, 0x41, 65, 0, "a"))
            elif how == "focus":
                self.act(o, "setFocus")
            elif how == "activate":
                self.act(o, "setActiveWindow")
            elif how == "drag":
                self.act(o, "setAcceptDrops", True)
                try:
                    for e in (qt.QDragEnterEvent(qt.QPoint(3, 3)), qt.QDragMoveEvent(qt.QPoint(4, 4)),
                              qt.QDropEvent(qt.QPoint(4, 4))):
                        self.send(o, e)
                except Exception:
                    pass
            elif how == "timer":
                self.later(self.rng.choice([0, 1, 10]), lambda o=o: self.act(o, self.rng.choice(["update", "hide", "show"])))
                self.settle(30)
            elif how == "settle":
                self.settle()
            else:
                self.act(o, how)
        self.settle()

    def send(self, obj, event):
        self.log.write(f"call {type(obj).__name__}:QApplication.sendEvent[-]({type(event).__name__})")
        try:
            self.qt.QApplication.sendEvent(obj, event)
        except BaseException:
            pass

    def later(self, ms, fn, repeat=False):
        """`fn` from a timer after `ms` (every `ms` with `repeat`); the timer, or None."""
        if self.app is None:
            return None
        if len(self.keep) > 200:
            del self.keep[:100]
        try:
            t = self.qt.QTimer()
            self.qt.QObject.connect(t, "2timeout()", fn)
            t.start(ms, not repeat)
        except Exception:
            return None
        self.keep += [t, fn]
        return t

    def settle(self, ms=0):
        """Delivers what is pending; with `ms`, for that long (timers, animated clicks)."""
        if self.app is None or self.depth > 0 and ms == 0:
            return
        self.log.write("processEvents")
        end = time.monotonic() + ms / 1000.0
        try:
            self.qt.qApp.processEvents()
            while time.monotonic() < end:
                time.sleep(0.005)
                self.qt.qApp.processEvents()
        except BaseException:
            pass

    # Handlers and slots that drop the last reference to their object, its
    # parent, its window or their arguments, and collect.

    def s_dropref(self):
        held = []
        top = self.window(held)
        if top is None:
            return
        self.held = held
        kids = [o for o in held if o is not top]
        # Some reachable only through a Python cycle: themselves, each other, a bound slot.
        for o in self.rng.sample(held, min(len(held), 2)):
            how = self.rng.choice(["self", "peer", "slot"])
            try:
                if how == "self":
                    o.me = o
                elif how == "peer":
                    other = self.rng.choice(held)
                    o.peer, other.peer = other, o
                else:
                    sigs = self.signals_of(o)
                    self.qt.QObject.connect(o, "2" + self.rng.choice(sigs), o.hide)
            except Exception:
                pass
        for k in kids[:2]:
            sigs = self.signals_of(k)
            try:
                self.qt.QObject.connect(k, "2" + self.rng.choice(sigs), lambda *a, k=k: self.h_dropref(k, "slot", a))
            except Exception:
                pass
        self.exercise(self.held)
        self.held = []
        self.log.write("gc")
        gc.collect()
        self.settle()

    def h_dropref(self, obj, name, args):
        held = getattr(self, "held", [])
        r = self.rng.random()
        try:
            if r < 0.25:
                victim = obj
            elif r < 0.45:
                victim = obj.parentWidget() if hasattr(obj, "parentWidget") else None
            elif r < 0.65:
                victim = obj.topLevelWidget() if hasattr(obj, "topLevelWidget") else None
            elif r < 0.8:
                victim = self.rng.choice([a for a in args if a is not None] or [None])   # an argument
            else:
                return
        except BaseException:
            victim = None
        self.log.write(f"  drop the last reference to {type(victim).__name__} from {name}")
        held[:] = [o for o in held if o is not victim]
        self.pool = [o for o in self.pool if o is not victim]
        del victim, args
        gc.collect()
        for m in self.rng.sample(["width", "update", "hide", "show", "parentWidget", "name"], 2):
            self.act(obj, m)

    # One signal, several receivers that delete, disconnect, re-emit, close or hide.

    def s_receivers(self):
        qt = self.qt
        held = []
        top = self.window(held, sub=False)
        sender = self.make(self.rng.choice(SENDERS), top if self.rng.random() < 0.8 else None, held=held)
        if sender is None:
            return
        sigs = [s for s in self.signals_of(sender) if s != "destroyed()"] or ["destroyed()"]
        sig = "2" + self.rng.choice(sigs)
        receivers = [o for o in held if o is not sender]
        box = [sender]   # the handlers' only way to the sender
        slots = []
        for i in range(self.rng.randint(2, 5)):
            what = self.rng.choice(["delete sender", "delete receiver", "disconnect", "emit", "close", "hide",
                                    "drop", "noop"])
            slot = self.receiver_slot(what, box, sig, receivers, held, i)
            slots.append(slot)
            self.log.write(f"call {type(sender).__name__}:QObject.connect[-]({sig}, {what})")
            try:
                if self.rng.random() < 0.3 and receivers:
                    rcv = self.rng.choice(receivers)
                    qt.QObject.connect(sender, sig, rcv, "1" + self.rng.choice(["hide()", "close()", "update()",
                                                                                "show()", "setFocus()"]))
                qt.QObject.connect(sender, sig, slot)
            except Exception:
                pass
        self.keep.append(slots)
        del slots
        if top is not None and self.rng.random() < 0.5:
            self.act(top, "show")
        del sender, top
        self.settle()
        self.emission(box, sig)
        box.clear()
        held.clear()
        receivers.clear()
        gc.collect()
        self.settle()

    def receiver_slot(self, what, box, sig, receivers, held, i):
        child = self

        def slot(*args):
            child.log.write(f"  slot {i}: {what}")
            child.slot_runs += 1
            if not box or child.slot_runs > SLOT_RUNS_PER_EMISSION:
                return
            try:
                if what == "delete sender":
                    how = child.rng.choice(["deleteLater", "close", "destroy", "drop", "parent"])
                    if how == "deleteLater":
                        child.act(box[0], "deleteLater")
                        child.settle()
                    elif how == "close":
                        child.act(box[0], "close", True)
                    elif how == "destroy":
                        child.act(box[0], "destroy")
                    elif how == "parent":
                        child.act(box[0].parent(), "deleteLater")
                        child.settle()
                    else:
                        held[:] = [o for o in held if o is not box[0]]
                        child.pool = [o for o in child.pool if o is not box[0]]
                        box.clear()
                        gc.collect()
                elif what == "delete receiver" and receivers:
                    r = child.rng.choice(receivers)
                    child.act(r, *child.rng.choice([("deleteLater",), ("close", True), ("destroy",)]))
                elif what == "disconnect":
                    child.qt.QObject.disconnect(box[0], sig, slot)
                elif what == "emit" and child.depth < 3 and not child.overflowed:
                    # Past an overflow of the relays, another emission from
                    # the slots round it would run the nest up to its bound
                    # again for each of them (a program's own slowness, as
                    # with a Python function that catches RecursionError and
                    # calls itself again).
                    child.depth += 1
                    try:
                        child.raise_signal(box, sig)
                    finally:
                        child.depth -= 1
                elif what in ("close", "hide"):
                    child.act(child.rng.choice(receivers + box), what)
                elif what == "drop":
                    held.clear()
                    gc.collect()
            except BaseException:
                pass
        return slot

    def emission(self, box, sig):
        """A strategy's own raise of the signal, which its slots may raise again."""
        self.overflowed = False
        self.raises = self.slot_runs = 0
        self.raise_signal(box, sig)

    def raise_signal(self, box, sig):
        """The signal raised through Qt (a click, a toggle, a value, a timer) or by emit."""
        qt = self.qt
        if not box or self.raises >= RAISES_PER_EMISSION:
            return
        self.raises += 1
        how = self.rng.choice(["qt", "qt", "emit", "timer"])
        if how == "emit":
            args = () if "()" in sig else tuple(self.plain("i") for _ in range(sig.count(",") + 1))
            self.act(box[0], "emit", sig, args)
            return
        if how == "timer":
            self.later(0, lambda: self.raise_signal(box, sig) if self.depth < 3 else None)
            self.settle(20)
            return
        # Waits for what the raise set off: an animated click (Qt's takes
        # 100 ms), a timer's shot. Waiting 150 ms for every raise of a button
        # made a child of strconnect run for up to two minutes.
        wait = 0
        for m, args in (("animateClick", ()), ("setOn", (True,)), ("toggle", ()), ("setValue", (3,)),
                        ("setValue", (0,)), ("start", (0, True)), ("setText", ("x",)), ("setCurrentItem", (0,))):
            if box and hasattr(box[0], m) and self.rng.random() < 0.6:
                self.act(box[0], m, *args)
                wait = max(wait, {"animateClick": 150, "start": 20}.get(m, 0))
        self.settle(wait)

    # connect with lambdas that hold the sender, kept, stored on the sender or not kept.

    def s_lambdas(self):
        qt = self.qt
        held = []
        top = self.window(held, sub=self.rng.random() < 0.3)
        sender = self.make(self.rng.choice(SENDERS), top if self.rng.random() < 0.7 else None, held=held)
        if sender is None:
            return
        sigs = self.signals_of(sender)
        for _ in range(self.rng.randint(1, 4)):
            sig = "2" + self.rng.choice(sigs)
            body = self.rng.choice(["hide", "show", "deleteLater", "close", "update", "emit", "parentWidget"])
            if body == "emit":
                fn = lambda *a, s=sender, g=sig: self.emit_once_more(s, g)
            else:
                fn = lambda *a, s=sender, b=body: getattr(s, b)()
            kept = self.rng.choice(["kept", "on sender", "not kept"])
            self.log.write(f"call {type(sender).__name__}:QObject.connect[-]({sig}, lambda {body}, {kept})")
            try:
                qt.QObject.connect(sender, sig, fn)
            except Exception:
                pass
            if kept == "kept":
                self.keep.append(fn)
            elif kept == "on sender":
                try:
                    sender.handler = fn
                except Exception:
                    pass
            del fn
        if top is not None and self.rng.random() < 0.5:
            self.act(top, "show")
        box = [sender]
        del sender, top
        self.emission(box, sig)
        if self.rng.random() < 0.5:
            box.clear()
            held.clear()
            gc.collect()
        else:
            self.kill(box[0])
            self.emission(box, sig)
        self.settle()

    def emit_once_more(self, sender, sig):
        """A lambda's re-emission of its own signal, two levels deep at most
        (each level reaches every lambda again)."""
        if self.depth >= 2:
            return
        self.depth += 1
        try:
            sender.emit(sig, ())
        finally:
            self.depth -= 1

    # Overrides that raise every kind of exception.

    def s_raising(self):
        qt = self.qt
        held = []
        name = self.rng.choice(self.widgets) if self.widgets and self.rng.random() < 0.8 else \
            self.rng.choice(self.classes)["name"]
        top = self.window(held)
        o = self.make(name, top, self.raising(name), held)
        if isinstance(top, qt.QWidget) and self.rng.random() < 0.5:
            lname = self.rng.choice(["QVBoxLayout", "QHBoxLayout", "QGridLayout"])
            lay = self.make(lname, top, self.raising(lname) if self.rng.random() < 0.5 else None, held)
            for w in held:
                if isinstance(w, qt.QWidget) and w is not top and lay is not None:
                    self.act(lay, "add", w)
        if isinstance(o, qt.QObject) and top is not None and self.rng.random() < 0.5:
            self.act(top, "installEventFilter", o)
        self.exercise(held)
        if o is not None:
            self.calls_on(o, 3)
        if self.rng.random() < 0.5:
            held.clear()
            gc.collect()
        self.settle()

    def raising(self, cname):
        key = (cname, "raising")
        if key in self.subclasses:
            return self.subclasses[key]
        base = getattr(self.qt, cname, None)
        if base is None:
            return None
        child = self
        names = [n for n in HOOKED if hasattr(base, n)]
        names += [v["name"] for v in self.by_name[cname]["virtuals"] if v["name"] not in UNHOOKED]

        def raiser(name):
            def f(self, *args):
                exc = child.exception()
                child.log.write(f"  override {type(self).__name__}.{name} raises {type(exc).__name__}")
                raise exc
            f.__name__ = name
            return f
        body = {n: raiser(n) for n in sorted(set(names)) if self.rng.random() < 0.5}
        try:
            sub = type("Raise" + cname, (base,), body)
        except Exception:
            sub = None
        self.subclasses[key] = sub
        return sub

    def exception(self):
        return self.rng.choice([
            lambda: SystemExit(0), lambda: SystemExit(3), lambda: SystemExit("bye"), lambda: KeyboardInterrupt(),
            lambda: FuzzBase("base"), lambda: GeneratorExit(), lambda: BadStr("x"), lambda: BadStr(),
            lambda: ValueError("m" * 100000), lambda: RecursionError(), lambda: MemoryError(),
            lambda: TypeError(), lambda: StopIteration(),
        ])()

    # Modal dialogs nested inside each other, ended by timers while the inner one runs.

    def s_modal(self):
        if self.app is None:
            self.new("QDialog")
            return
        self.modal(0, [])
        gc.collect()
        self.settle()

    def modal(self, level, stack):
        qt = self.qt
        held = []
        r = self.rng.random()
        # Inside the running dialog, inside a window only Python holds (dropping
        # it deletes the dialog), or a window of its own.
        parent = stack[-1] if stack and r < 0.4 else self.make("QWidget", None, held=held) if r < 0.7 else None
        name = self.rng.choice([n for n in DIALOGS if n in self.by_name] or ["QDialog"])
        d = self.make(name, parent, self.hooked(name) if self.rng.random() < 0.3 else None, held)
        del parent
        if d is None or not hasattr(d, "exec_loop"):
            return
        stack.append(d)
        for _ in range(self.rng.randint(0, 2)):
            self.make(self.rng.choice(CHILDREN), d, held=held)
        for _ in range(self.rng.randint(1, 3)):
            what = self.rng.choice(["inner", "inner", "close", "reject", "accept", "done", "drop", "deleteLater",
                                    "hide", "outer"])
            self.later(self.rng.choice([0, 5, 20, 40]),
                       lambda what=what: self.modal_step(what, d, level, stack, held))
        # Whatever the steps did, this dialog's loop ends.
        guard = self.later(300, lambda: self.act(qt.QDialog, "done", d, 9), repeat=True)
        self.log.write(f"call {type(d).__name__}:QDialog.exec_loop[-]() level {level}")
        try:
            d.exec_loop()
        except BaseException:
            pass
        box = [d]
        del d
        self.level_done(guard, box, stack, held)

    def level_done(self, guard, box, stack, held):
        """A modal level is over: its guard stops, its dialog (the one in
        `box`, held by nothing else here) leaves the stack, and half the
        time the level's objects go."""
        if guard is not None:
            guard.stop()
        d = box.pop()
        if stack and stack[-1] is d:
            stack.pop()
        del d
        if self.rng.random() < 0.5:
            held.clear()
            gc.collect()

    def modal_step(self, what, d, level, stack, held):
        qt = self.qt
        self.log.write(f"  modal {what} at level {level}")
        if what == "inner":
            if level < 3:
                self.modal(level + 1, stack)
        elif what == "outer":
            if len(stack) > 1:
                self.act(qt.QDialog, "reject", stack[0])
        elif what in ("reject", "accept"):
            self.act(qt.QDialog, what, d)
        elif what == "done":
            self.act(qt.QDialog, "done", d, 4)
        elif what == "close":
            self.act(d, "close", self.rng.random() < 0.5)
        elif what == "drop":
            held.clear()   # the window only Python held goes, and the dialog inside it
            gc.collect()
        else:
            self.act(d, what)

    # Application calls from handlers.

    def s_appcalls(self):
        held = []
        top = self.window(held)
        if top is None:
            return
        self.held_app = held
        self.exercise(held)
        if self.rng.random() < 0.3:
            self.act(self.qt.QApplication, "restoreOverrideCursor")
        self.held_app = []
        held.clear()
        gc.collect()
        self.settle()

    def h_appcalls(self, obj, name, args):
        qt = self.qt
        app = qt.qApp
        if app is None or self.rng.random() < 0.4:
            return
        what = self.rng.choice(["processEvents", "exit_loop", "quit", "exit", "closeAllWindows", "setMainWidget",
                                "cursor", "restoreCursor", "font", "palette", "sendEvent", "enter_loop"])
        if what == "processEvents":
            self.act(app, "processEvents")
        elif what == "enter_loop" and self.depth < 2:
            # Repeating: an inner loop's exit may use up a tick.
            t = self.later(10, app.exit_loop, repeat=True)
            if t is not None:
                self.act(app, "enter_loop")
                t.stop()
        elif what in ("exit_loop", "quit", "closeAllWindows"):
            self.act(app, what)
        elif what == "exit":
            self.act(qt.QApplication, "exit", self.rng.choice([0, 1, -1]))
        elif what == "setMainWidget":
            others = [o for o in getattr(self, "held_app", []) if isinstance(o, qt.QWidget)]
            self.act(app, "setMainWidget", self.rng.choice([obj, None] + others[:1]))
        elif what == "cursor":
            try:
                self.act(qt.QApplication, "setOverrideCursor", qt.QCursor(self.rng.choice([0, 3, 4, 13])),
                         self.rng.random() < 0.3)
            except Exception:
                pass
        elif what == "restoreCursor":
            self.act(qt.QApplication, "restoreOverrideCursor")
        elif what == "font":
            try:
                self.act(qt.QApplication, "setFont", qt.QFont("Sans", self.rng.choice([1, 8, 30])),
                         self.rng.random() < 0.5)
            except Exception:
                pass
        elif what == "palette":
            try:
                self.act(qt.QApplication, "setPalette", qt.QPalette(qt.QColor(self.rng.choice(["red", "white"]))),
                         self.rng.random() < 0.5)
            except Exception:
                pass
        elif what == "sendEvent":
            try:
                e = self.rng.choice([lambda: qt.QEvent(qt.QEvent.ApplicationFontChange),
                                     lambda: qt.QEvent(qt.QEvent.ApplicationPaletteChange),
                                     lambda: qt.QCustomEvent(qt.QEvent.User + 1),
                                     lambda: qt.QCloseEvent(), lambda: qt.QEvent(qt.QEvent.Quit),
                                     lambda: qt.QEvent(qt.QEvent.LayoutHint)])()
                self.send(app, e)
            except Exception:
                pass

    # Odd strings into every text argument.

    def odd_string(self):
        # At most four texts of 10^6 characters a child, the last of them
        # perhaps of 10^7 (each costs Qt seconds to lay out); the rest short.
        if self.huge_left > 0 and self.rng.random() < 0.015:
            self.huge = True
            self.huge_left -= 1
            n = 10**7 if self.huge_left > 0 and self.rng.random() < 0.25 else 10**6
            if n > 10**6:
                self.huge_left = 0
            unit = self.rng.choice(["x", "&", "%n", "\u0301", "\u202e", "a\u0301\u202e&%n", "\ud800", "ab\0"])
            return (unit * (n // len(unit) + 1))[:n]
        return self.rng.choice(ODD_STRINGS)

    def s_strings(self):
        qt = self.qt
        objs = [o for o in self.pool[-20:] if any(k.__name__ in self.by_name for k in type(o).__mro__)] \
            if self.rng.random() < 0.4 else []
        if objs:
            o = self.rng.choice(objs)
        else:
            name = self.rng.choice(self.widgets) if self.widgets and self.rng.random() < 0.7 else \
                self.rng.choice(self.classes)["name"]
            o = self.new_with_text(name)
        if o is None:
            return
        forms = []
        for k in type(o).__mro__:
            c = self.by_name.get(k.__name__)
            if not c:
                continue
            for m, fs in c["overloads"].items():
                for f in fs:
                    if m not in SKIPPED and any(t in TEXT_TYPES for t in f["types"]):
                        forms.append((c["name"], m, f))
        self.huge = False
        for cname, m, f in self.rng.sample(forms, min(len(forms), self.rng.randint(2, 5))):
            args = self.text_args(f)
            self.invoke(o, cname, m, f["format"], args)
            del args
        # Laying out and painting 10^7 characters takes Qt minutes: shown only with shorter texts.
        if isinstance(o, qt.QWidget) and (not self.huge or self.rng.random() < 0.1) and self.rng.random() < 0.5:
            self.act(o, "show")
            self.act(o, "adjustSize")
            self.settle()
        self.calls_on(o, 2)
        if self.rng.random() < 0.3:
            self.kill(o)

    def text_args(self, form):
        args = []
        for t, cls in zip(form["types"], form["classes"]):
            if t in TEXT_TYPES:
                s = self.odd_string()
                if t == "QString" and self.rng.random() < 0.3:
                    try:
                        s = self.qt.QString(s)
                    except Exception:
                        pass
                args.append(s)
            elif cls:
                fits = [o for o in self.pool[-20:] if isinstance(o, getattr(self.qt, cls, ()))]
                args.append(self.rng.choice(fits) if fits else None)
            else:
                args.append(self.plain("i"))
        if "|" in form["format"] and self.rng.random() < 0.3:
            args = args[:max(1, len(args) - 1)]
        return args

    def new_with_text(self, cname):
        c = self.by_name.get(cname)
        if not c or not c["ctorForms"]:
            return None
        form = self.rng.choice(c["ctorForms"])
        args = self.text_args(form)
        self.log.write(f"new {cname}({', '.join(short(a) for a in args)})")
        try:
            o = getattr(self.qt, cname)(*args)
        except Exception:
            return None
        self.pool.append(o)
        return o

    # One object handed to two or three containers.

    def s_containers(self):
        qt = self.qt
        held = []
        containers = []
        for _ in range(self.rng.randint(2, 3)):
            n = self.rng.choice([c for c in CONTAINERS if c in self.by_name])
            parent = None
            if n in ("QVBoxLayout", "QHBoxLayout", "QGridLayout"):
                parent = self.make("QWidget", None, held=held)
            c = self.make(n, parent, held=held)
            if c is not None:
                containers.append(c)
        item = None
        if any(isinstance(c, qt.QListView) for c in containers) and self.rng.random() < 0.5:
            lv = next(c for c in containers if isinstance(c, qt.QListView))
            item = self.make("QListViewItem", lv, held=held)
        if item is None:
            n = self.rng.choice([w for w in CONTAINED if w in self.by_name])
            item = self.make(n, self.rng.choice([None] + containers), self.hooked(n) if self.rng.random() < 0.3
                             else None, held)
        if item is None or not containers:
            return
        in_handler = self.rng.random() < 0.3 and isinstance(item, qt.QWidget)
        self.container_work = (item, containers, held) if self.rng.random() < 0.5 else None
        if in_handler:
            # From a slot, while Qt delivers: a timer's, then the widget's own.
            self.later(0, lambda: self.hand_over(item, containers, held))
            self.settle(10)
        else:
            self.hand_over(item, containers, held)
        for c in containers:
            if isinstance(c, qt.QWidget):
                self.act(c, "show")
        self.settle()
        self.calls_on(item, 2)
        self.container_work = None
        if self.rng.random() < 0.5:
            held.clear()
            containers.clear()
            del item
            gc.collect()
        self.settle()

    def h_containers(self, obj, name, args):
        work = getattr(self, "container_work", None)
        if work and self.rng.random() < 0.2:
            self.container_work = None
            self.hand_over(*work)

    def hand_over(self, item, containers, held):
        for i, c in enumerate(containers):
            self.put(c, item)
            if i == 0 and self.rng.random() < 0.3:
                self.log.write(f"  drop the first container {type(c).__name__}")
                held[:] = [o for o in held if o is not c]
                if self.rng.random() < 0.5:
                    self.act(c, "deleteLater")
                    self.settle()
                gc.collect()

    def put(self, c, item):
        qt = self.qt
        choices = []
        if isinstance(item, qt.QWidget):
            choices = [("add", (item,)), ("addWidget", (item,)), ("addWidget", (item, 1, 1)), ("addTab", (item, "t")),
                       ("insertTab", (item, "t", 0)), ("addWidget", (item, 0)), ("setCentralWidget", (item,)),
                       ("addChild", (item,)), ("addPage", (item, "p")), ("setWidget", (item,)),
                       ("addDockWindow", (item,)), ("moveDockWindow", (item,)), ("insert", (item,)),
                       ("insertItem", (item,))]
        elif isinstance(item, qt.QListViewItem):
            choices = [("insertItem", (item,)), ("takeItem", (item,))]
        choices = [(m, a) for m, a in choices if hasattr(c, m)]
        if not choices:
            return
        m, a = self.rng.choice(choices)
        self.act(c, m, *a)

    # Container changes held back while Qt measures a widget (asked from its
    # size hint, its polish or its geometry), and before they run: the
    # container, the widget, its holder or the window going, the widget handed
    # to another container, the holder laid out inside the widget, or a quit.

    def s_heldback(self):
        qt = self.qt
        if self.app is None:
            self.s_containers()
            return
        held = []
        top = self.make("QWidget", None, held=held)
        if top is None:
            return
        targets = []
        for _ in range(self.rng.randint(1, 2)):
            n = self.rng.choice([c for c in CONTAINERS if c in self.by_name])
            c = self.make(n, top, held=held)
            if c is not None:
                targets.append(c)
        name = self.rng.choice([w for w in CONTAINED if w in self.by_name])
        item = self.make(name, self.rng.choice([None, top]), held=held)
        mname = self.rng.choice([w for w in CHILDREN + WINDOWS if w in self.by_name])
        # Qt measures this one as it lays out the window: its hooks ask the change.
        parent = self.rng.choice([top] + [c for c in targets if isinstance(c, qt.QWidget)])
        measured = self.make(mname, parent, self.hooked(mname), held)
        if not targets or item is None or measured is None:
            return
        for c in targets:
            if isinstance(c, qt.QLayout):
                self.act(c, "add", measured)
        self.heldback_work = (targets, item, top, held)
        hows = ["show", "resize", "adjustSize", "settle", "activate", "timer"]
        self.exercise([measured, top], hows)
        self.act(top, "show")
        self.settle(self.rng.choice([0, 0, 10]))
        self.heldback_work = None
        self.calls_on(item, 2)
        if self.rng.random() < 0.5:
            held.clear()
            targets.clear()
            del item, measured, parent
            gc.collect()
        self.settle()

    def h_heldback(self, obj, name, args):
        work = getattr(self, "heldback_work", None)
        if not work or name not in ("sizeHint", "minimumSizeHint", "minimumSize", "polish", "setGeometry",
                                    "resizeEvent", "showEvent", "moveEvent"):
            return
        qt = self.qt
        targets, item, top, held = work
        self.put(self.rng.choice(targets), item)
        what = self.rng.choice(["container", "widget", "holder", "window", "hand over", "holder inside",
                                "quit", "nothing"])
        self.log.write(f"  then {what}")
        if what == "container":
            c = self.rng.choice(targets)
            self.gone(c, held)
        elif what == "widget":
            self.gone(item, held)
        elif what == "holder":
            c = self.rng.choice(targets)
            holder = c.mainWidget() if isinstance(c, qt.QLayout) and hasattr(c, "mainWidget") else c
            self.gone(holder, held)
        elif what == "window":
            self.gone(top, held)
        elif what == "hand over":
            self.put(self.rng.choice(targets), item)
        elif what == "holder inside":
            # The holder laid out inside the widget it was asked to hold.
            c = self.rng.choice(targets)
            holder = c.mainWidget() if isinstance(c, qt.QLayout) and hasattr(c, "mainWidget") else c
            if isinstance(item, qt.QWidget) and isinstance(holder, qt.QWidget):
                lay = self.make(self.rng.choice(["QVBoxLayout", "QHBoxLayout", "QGridLayout"]), item, held=held)
                if lay is not None:
                    self.act(lay, self.rng.choice(["add", "addWidget"]), holder)
                else:
                    self.act(holder, "reparent", item, qt.QPoint(0, 0))
        elif what == "quit":
            self.act(qt.qApp, self.rng.choice(["quit", "exit_loop", "exit"]))

    def gone(self, obj, held):
        """`obj` deleted now, later, closed with deletion, destroyed or dropped by Python."""
        how = self.rng.choice(["deleteLater", "close", "destroy", "drop"])
        self.log.write(f"  {type(obj).__name__} goes by {how}")
        if how == "deleteLater":
            self.act(obj, "deleteLater")
        elif how == "close":
            self.act(obj, "close", True)
        elif how == "destroy":
            self.act(obj, "destroy")
        else:
            held[:] = [o for o in held if o is not obj]
            self.pool = [o for o in self.pool if o is not obj]
            gc.collect()

    # Methods of temporaries kept, copied, pickled, weak-referenced and
    # called after their native side went.

    def s_temporaries(self):
        import copy
        import pickle
        import weakref
        held = []
        parent = self.make(self.rng.choice([w for w in WINDOWS if w in self.by_name]), None, held=held) \
            if self.app is not None else None
        r = self.rng.random()
        if r < 0.5 and parent is not None:
            cname = self.rng.choice([w for w in CHILDREN if w in self.by_name])
            self.log.write(f"new {cname}(parent) for its method")
            temp = self.make(cname, parent, held=[])
        elif r < 0.7 and parent is not None and "QListView" in self.by_name:
            view = self.make("QListView", parent, held=held)
            cname = self.rng.choice(["QListViewItem", "QCheckListItem"])
            temp = self.make(cname, view, held=[]) if view is not None else None
        else:
            cname = self.rng.choice(self.classes)["name"]
            temp = self.make(cname, parent, held=[])
        if temp is None:
            return
        cls = self.by_name[next((k.__name__ for k in type(temp).__mro__ if k.__name__ in self.by_name), cname)]
        names = [m for m in cls["methods"] if m not in SKIPPED]
        if not names:
            return
        bound = []
        for m in self.rng.sample(names, min(len(names), 3)):
            try:
                bound.append((m, getattr(temp, m)))
            except Exception:
                pass
        del temp   # only the methods hold it now
        kept = []
        for m, fn in bound:
            how = self.rng.choice(["kept", "copied", "pickled", "weak", "weak method"])
            self.log.write(f"  method {m} {how}")
            try:
                if how == "kept":
                    kept.append((m, lambda fn=fn: fn))
                elif how == "copied":
                    c = copy.copy(fn)
                    kept.append((m, lambda c=c: c))
                elif how == "pickled":
                    data = pickle.dumps(fn)
                    kept.append((m, lambda data=data: pickle.loads(data)))
                elif how == "weak":
                    ref = weakref.ref(fn)
                    kept.append((m, ref))
                else:
                    ref = weakref.WeakMethod(fn)
                    kept.append((m, ref))
            except Exception:
                pass
        if self.rng.random() < 0.3:
            bound.clear()   # a weak reference may be all there is
        # The native side goes: with its parent, by itself, or not at all.
        for m, fn in bound[:1]:
            owner = getattr(fn, "__self__", None)
            if owner is not None and self.rng.random() < 0.5:
                self.gone(owner, held)
            del owner
        if parent is not None and self.rng.random() < 0.6:
            self.gone(parent, held)
        del parent
        self.settle()
        gc.collect()
        for m, get in kept + [(m, lambda fn=fn: fn) for m, fn in bound]:
            try:
                fn = get()
            except BaseException:
                continue
            if fn is None:
                continue
            fmt = self.rng.choice(cls["formats"].get(m) or [""])
            args = self.args_for(fmt)
            self.log.write(f"call {type(getattr(fn, '__self__', None)).__name__}:{cls['name']}.{m}[-]"
                           f"({', '.join(short(a) for a in args)}) on a temporary")
            try:
                fn(*args)
            except BaseException:
                pass
        held.clear()
        gc.collect()

    # Many string connections to Qt 3's widget slots, with receivers and
    # senders deleted from the signal's own slots.

    def s_strconnect(self):
        qt = self.qt
        held = []
        top = self.window(held, sub=False)
        senders = [s for s in (self.make(self.rng.choice(SENDERS), top if self.rng.random() < 0.8 else None,
                                         held=held) for _ in range(self.rng.randint(1, 3))) if s is not None]
        receivers = [o for o in held if isinstance(o, qt.QWidget)]
        if not senders or not receivers:
            return
        box = list(senders)
        for _ in range(self.rng.randint(5, 40)):
            s = self.rng.choice(senders)
            sigs = [g for g in self.signals_of(s) if g != "destroyed()"] or ["destroyed()"]
            sig = "2" + self.rng.choice(sigs)
            r = self.rng.random()
            if r < 0.7:
                rcv = self.rng.choice(receivers + senders)
                slot = "1" + self.rng.choice(WIDGET_SLOTS)
                self.log.write(f"call {type(s).__name__}:QObject.connect[-]({sig}, {type(rcv).__name__}, {slot})")
                try:
                    qt.QObject.connect(s, sig, rcv, slot)
                except Exception:
                    pass
            else:
                what = self.rng.choice(["delete sender", "delete receiver", "disconnect", "emit", "close", "hide",
                                        "drop"])
                fn = self.receiver_slot(what, box, sig, receivers, held, r)
                self.keep.append(fn)
                self.log.write(f"call {type(s).__name__}:QObject.connect[-]({sig}, {what})")
                try:
                    qt.QObject.connect(s, sig, fn)
                except Exception:
                    pass
        if top is not None and self.rng.random() < 0.7:
            self.act(top, "show")
        del top
        for _ in range(self.rng.randint(1, 3)):
            sender = self.rng.choice(senders)
            sigs = [g for g in self.signals_of(sender) if g != "destroyed()"] or ["destroyed()"]
            one = [sender]
            self.emission(one, "2" + self.rng.choice(sigs))
        del sender, one
        senders.clear()
        box.clear()
        if self.rng.random() < 0.5:
            held.clear()
            receivers.clear()
            gc.collect()
        self.settle()

    # Worker threads that make objects, post events and call GUI objects,
    # ending before or after the GUI thread uses what they made.

    def s_threads(self):
        import threading
        held = []
        if self.app is not None:
            self.window(held, sub=self.rng.random() < 0.3)
        made = []
        workers = []
        for _ in range(self.rng.randint(1, 3)):
            what = self.rng.choice(["make", "post", "call", "parent", "mixed"])
            rng = random.Random(self.rng.random())
            t = threading.Thread(target=self.worker, args=(what, rng, list(held), made), daemon=True)
            self.log.write(f"thread {what}")
            t.start()
            workers.append(t)
        if self.rng.random() < 0.5:
            for t in workers:
                t.join(10)
        if held:
            self.exercise(held, ["show", "resize", "repaint", "settle", "timer", "hide"])
        for o in list(made):
            self.calls_on(o, 1)
        for t in workers:
            t.join(10)
        for o in list(made)[:5]:
            self.calls_on(o, 1)
        self.settle()
        if self.rng.random() < 0.5:
            held.clear()
            made.clear()
            gc.collect()
        self.settle()

    def worker(self, what, rng, targets, made):
        qt = self.qt
        for _ in range(rng.randint(5, 40)):
            kind = what if what != "mixed" else rng.choice(["make", "post", "call", "parent"])
            try:
                if kind == "make":
                    n = rng.choice(["QObject", "QTimer", "QFont", "QColor", "QRect", "QCustomEvent", "QEvent",
                                    "QLabel", "QWidget", "QPixmap", "QStringList", "QAction"])
                    if n not in self.by_name:
                        continue
                    args = {"QCustomEvent": (qt.QEvent.User + 5,), "QEvent": (qt.QEvent.User,),
                            "QColor": (1, 2, 3), "QRect": (0, 0, 5, 5), "QPixmap": (4, 4)}.get(n, ())
                    self.log.write(f"new {n}{args} in a thread")
                    made.append(getattr(qt, n)(*args))
                elif kind == "post" and targets:
                    o = rng.choice(targets)
                    e = rng.choice([lambda: qt.QCustomEvent(qt.QEvent.User + 1), lambda: qt.QEvent(qt.QEvent.User),
                                    lambda: qt.QMouseEvent(qt.QEvent.MouseButtonPress, qt.QPoint(1, 1), 1, 0),
                                    lambda: qt.QPaintEvent(qt.QRect(0, 0, 5, 5)), lambda: qt.QShowEvent()])()
                    self.log.write(f"call {type(o).__name__}:postThreadEvent[-]({type(e).__name__}) in a thread")
                    qt.postThreadEvent(o, e)
                elif kind == "call" and targets:
                    o = rng.choice(targets)
                    m = rng.choice(["name", "width", "isVisible", "update", "setName", "parent", "children",
                                    "className", "deleteLater", "hide", "setCaption", "sizeHint"])
                    args = ("t",) if m in ("setName", "setCaption") else ()
                    self.log.write(f"call {type(o).__name__}:QObject.{m}[-]() in a thread")
                    getattr(o, m)(*args)
                elif kind == "parent":
                    p = rng.choice(targets + made + [qt.qApp]) if targets or made else qt.qApp
                    n = rng.choice(["QTimer", "QObject", "QAction"])
                    self.log.write(f"new {n}({type(p).__name__}) in a thread")
                    made.append(getattr(qt, n)(p))
            except BaseException:
                pass
            if rng.random() < 0.3:
                time.sleep(0.001)

    # Worker threads calling the static functions of every class (the
    # dialogs' among them), with and without GUI objects among their
    # arguments, while the GUI thread makes, shows and paints windows.

    def s_statics(self):
        import threading
        if self.app is None:
            return  # without the application every thread is the GUI thread
        if not hasattr(self, "statics"):
            self.statics = [(c["name"], m, f) for c in self.classes for m in c["methods"]
                            if m not in ("exit", "exec_loop", "enter_loop", "processOneEvent")
                            for f in c["formats"].get(m) or [] if not f.startswith(("m", "p"))]
        held = []
        self.window(held, sub=False)
        gui = [o for o in held if isinstance(o, self.qt.QWidget)]
        calls = []
        for _ in range(self.rng.randint(5, 30)):
            cname, m, fmt = self.rng.choice(self.statics)
            args = self.args_for(fmt)
            if gui and args and self.rng.random() < 0.5:
                args[self.rng.randrange(len(args))] = self.rng.choice(gui)
            calls.append((cname, m, fmt, args))
        self.log.write("thread statics: " + "; ".join(
            f"{c}.{m}[{f}]({', '.join(short(a) for a in args)})" for c, m, f, args in calls))

        def work():
            for cname, m, _, args in calls:
                try:
                    getattr(getattr(self.qt, cname), m)(*args)
                except BaseException:
                    pass

        t = threading.Thread(target=work, daemon=True)
        t.start()
        for _ in range(50):
            if not t.is_alive():
                break
            self.exercise(held, ["show", "resize", "repaint", "settle"])
            self.window(held, sub=False)
        t.join(10)
        held.clear()
        gc.collect()
        self.settle()

    # Daemon workers that make value objects (pixmaps, painters on them,
    # rich text, font metrics, icon sets, tabs holding them) until the
    # program ends, through the application's deletion and the
    # interpreter's exit.

    def s_valuesatend(self):
        import threading
        if getattr(self, "value_workers", 0) >= 3:
            self.settle()
            return
        self.value_workers = getattr(self, "value_workers", 0) + 1
        qt = self.qt
        rng = random.Random(self.rng.random())
        self.log.write("thread making values until the end")

        def work():
            while True:
                try:
                    what = rng.randrange(6)
                    pm = qt.QPixmap(rng.choice([1, 8, 33]), rng.choice([1, 8, 33]))
                    if what == 0:
                        pm.fill(qt.Qt.green)
                    elif what == 1:
                        p = qt.QPainter(pm)
                        p.drawLine(0, 0, 7, 7)
                        p.drawText(1, 5, "t")
                        p.end()
                    elif what == 2:
                        qt.QSimpleRichText("<i>r</i> text", qt.QFont()).height()
                    elif what == 3:
                        qt.QFontMetrics(qt.QFont()).width("text")
                    elif what == 4:
                        qt.QIconSet(pm).pixmap()
                    else:
                        tab = qt.QTab("t")
                        tab.setIconSet(qt.QIconSet(pm))
                        qt.QTab(tab)
                except BaseException:
                    pass
                if rng.random() < 0.05:
                    time.sleep(0.001)

        threading.Thread(target=work, daemon=True).start()
        self.settle()

    # exit_loop, quit and exit from timers and nested dialogs; dialogs whose
    # hide, done, reject or closeEvent skip their base.

    def s_loops(self):
        if self.app is None:
            self.new("QDialog")
            return
        self.loop_level(0, [])
        gc.collect()
        self.settle()

    def skipping(self, cname):
        """A dialog class some of whose hide, done, reject, accept and closeEvent do nothing."""
        key = (cname, "skipping")
        if key not in self.subclasses:
            child = self
            body = {}
            for n in ("hide", "done", "reject", "accept", "closeEvent"):
                if self.rng.random() < 0.5:
                    def f(self, *args, n=n):
                        child.log.write(f"  {type(self).__name__}.{n} skips its base")
                    f.__name__ = n
                    body[n] = f
            try:
                self.subclasses[key] = type("Skip" + cname, (getattr(self.qt, cname),), body)
            except Exception:
                self.subclasses[key] = None
        return self.subclasses[key]

    def loop_level(self, level, stack):
        qt = self.qt
        held = []
        name = self.rng.choice([n for n in DIALOGS if n in self.by_name] or ["QDialog"])
        parent = stack[-1] if stack and self.rng.random() < 0.5 else None
        d = self.make(name, parent, self.skipping(name) if self.rng.random() < 0.7 else None, held)
        del parent
        if d is None:
            return
        stack.append(d)
        for _ in range(self.rng.randint(1, 3)):
            what = self.rng.choice(["exit_loop", "quit", "exit", "enter_loop", "inner", "done", "reject", "accept",
                                    "hide", "close", "closeAll", "drop"])
            self.later(self.rng.choice([0, 5, 20]), lambda what=what: self.loop_step(what, d, level, stack, held))
        # Whatever the steps did, this level ends: the base's done leaves the
        # dialog's loop, exit_loop an inner loop of the application.
        guard = self.later(300, lambda: (self.act(qt.QDialog, "done", d, 9), self.act(qt.qApp, "exit_loop")),
                           repeat=True)
        how = self.rng.choice(["exec_loop", "exec_loop", "enter_loop"])
        self.log.write(f"call {type(d).__name__}:QDialog.{how}[-]() level {level}")
        try:
            if how == "exec_loop":
                d.exec_loop()
            else:
                d.show()
                qt.qApp.enter_loop()
        except BaseException:
            pass
        box = [d]
        del d
        self.level_done(guard, box, stack, held)

    def loop_step(self, what, d, level, stack, held):
        qt = self.qt
        self.log.write(f"  loop {what} at level {level}")
        if what in ("exit_loop", "quit"):
            self.act(qt.qApp, what)
        elif what == "exit":
            self.act(qt.qApp, "exit", self.rng.choice([0, 1, -1]))
        elif what == "enter_loop" and self.depth < 2:
            self.depth += 1
            try:
                t = self.later(20, qt.qApp.exit_loop, repeat=True)
                if t is not None:
                    self.act(qt.qApp, "enter_loop")
                    t.stop()
            finally:
                self.depth -= 1
        elif what == "inner" and level < 3:
            self.loop_level(level + 1, stack)
        elif what == "done":
            self.act(d, "done", self.rng.choice([0, 3]))
        elif what == "close":
            self.act(d, "close", self.rng.random() < 0.5)
        elif what == "closeAll":
            self.act(qt.qApp, "closeAllWindows")
        elif what == "drop":
            held.clear()
            gc.collect()
        elif what in ("reject", "accept", "hide"):
            self.act(d, what)

    # Widgets that hide, close, destroy or drop themselves from their own size
    # hint, show, polish, move, resize or activation handlers.

    def s_selfdrop(self):
        qt = self.qt
        held = []
        top = self.window(held)
        if top is None:
            return
        self.held = held
        self.exercise(held, ["show", "resize", "adjustSize", "activate", "focus", "settle", "timer"])
        for o in [o for o in held if isinstance(o, qt.QWidget)][:3]:
            self.act(o, "move", self.rng.randint(-5, 50), self.rng.randint(-5, 50))
            self.act(o, self.rng.choice(["showMaximized", "showMinimized", "showNormal", "polish", "show"]))
        self.settle()
        self.held = []
        del top
        held.clear()
        gc.collect()
        self.settle()

    def h_selfdrop(self, obj, name, args):
        if name not in ("sizeHint", "minimumSizeHint", "minimumSize", "showEvent", "polish", "moveEvent",
                        "resizeEvent", "windowActivationChange", "focusInEvent", "setGeometry"):
            return
        what = self.rng.choice(["hide", "close", "close(True)", "destroy", "drop", "deleteLater", "nothing"])
        self.log.write(f"  {type(obj).__name__} {what} from {name}")
        held = getattr(self, "held", [])
        if what == "close(True)":
            self.act(obj, "close", True)
        elif what == "drop":
            held[:] = [o for o in held if o is not obj]
            self.pool = [o for o in self.pool if o is not obj]
            del obj, args
            gc.collect()
        elif what != "nothing":
            self.act(obj, what)

    # Composite widgets whose own parts (a viewport, a header, a list box, a
    # tab bar, a box's children) go by deferred deletion or with their parent,
    # the box's children from slots that run the event loop, while the
    # composite goes on being used.

    def parts_of(self, o):
        """The widgets `o` holds as its own parts (viewport, header, tab bar, ...)."""
        parts = []
        for m in ("viewport", "header", "tabBar", "listBox", "lineEdit", "cornerWidget", "clipper", "menuBar",
                  "statusBar", "centralWidget", "horizontalScrollBar", "verticalScrollBar"):
            r = self.act(o, m) if hasattr(o, m) else None
            if isinstance(r, self.qt.QWidget):
                parts.append(r)
        return parts

    def s_parts(self):
        qt = self.qt
        if self.app is None:
            return
        held = []
        top = self.make("QWidget", None, None, held)
        if top is None:
            return
        names = [n for n in ("QScrollView", "QListView", "QListBox", "QTextEdit", "QTextBrowser", "QTabWidget",
                             "QHBox", "QVBox", "QGroupBox", "QButtonGroup", "QComboBox", "QMainWindow", "QToolBar")
                 if n in self.by_name]
        view = self.make(self.rng.choice(names), top, None, held) if names else None
        if view is None:
            return
        if isinstance(view, qt.QListView):
            self.act(view, "addColumn", "c")
            self.act(view, "setColumnWidthMode", 0, qt.QListView.Maximum)
            for i in range(3):
                self.make("QListViewItem", view, None, held)
        elif isinstance(view, (qt.QListBox, qt.QComboBox)):
            self.act(view, "insertItem", "x")
        elif isinstance(view, qt.QTabWidget):
            page = self.make("QWidget", view, None, held)
            self.act(view, "addTab", page, "t")
        self.act(top, "resize", 200, 200)
        if self.rng.random() < 0.7:
            self.act(top, "show")
        self.settle()
        parts = self.parts_of(view)
        if isinstance(view, qt.QWidget):
            for _ in range(self.rng.randint(1, 3)):   # children whose take is pending as the box goes
                self.make(self.rng.choice(["QLabel", "QPushButton", "QFrame"]), view, None, parts)
        targets = parts + [view, top] if parts else [view, top]
        for _ in range(self.rng.randint(1, 3)):
            if not targets:
                break
            victim = self.rng.choice(targets)
            how = self.rng.choice(["close", "slot", "destroyed", "child-loop", "deleteLater", "parent", "drop"])
            self.log.write(f"part {type(victim).__name__} of {type(view).__name__} by {how}")
            if how == "close":
                self.act(victim, "close", True)
            elif how == "slot":
                try:
                    qt.QTimer.singleShot(self.rng.choice([0, 1]), victim, "1deleteLater()")
                except Exception:
                    pass
            elif how == "destroyed":
                c = self.make("QObject", victim, None, held) if self.rng.random() < 0.5 else \
                    self.make("QLabel", victim, None, held)
                if c is not None:
                    self.act(qt.QObject, "connect", c, "2destroyed()", victim, "1deleteLater()")
                    self.act(c, "deleteLater")
            elif how == "child-loop":
                for o in list(parts):
                    if isinstance(o, qt.QWidget):
                        self.act(qt.QObject, "connect", o, "2destroyed()", lambda: self.settle())
                self.act(view, "close", True)
            elif how == "deleteLater":
                self.act(victim, "deleteLater")
            elif how == "parent":
                parent = self.act(victim, "parentWidget")
                if parent is not None:
                    self.act(parent, "close", True)
            else:
                held[:] = [o for o in held if o is not victim]
                parts[:] = [o for o in parts if o is not victim]
                targets = [o for o in targets if o is not victim]
                del victim
                gc.collect()
            if self.rng.random() < 0.5:
                self.settle()
            for _ in range(2):
                m = self.rng.choice(["resize", "repaint", "sizeHint", "show", "adjustSize", "triggerUpdate",
                                     "updateContents", "setContentsPos", "ensureVisible", "clear", "insertItem"])
                args = {"resize": (150, 120), "setContentsPos": (5, 5), "ensureVisible": (50, 50),
                        "insertItem": ("y",)}.get(m, ())
                if hasattr(view, m):
                    self.act(view, m, *args)
            self.calls_on(view, 2)
        self.settle(self.rng.choice([0, 20]))
        for o in parts:
            self.calls_on(o, 1)
        held.clear()
        parts.clear()
        del top, view, targets
        gc.collect()
        self.settle()

    # Pop-up menus whose show, showEvent or polish runs another pop-up's loop
    # while the first shows, with timers that close either menu, or its
    # parent, with deletion; the nested loops always end by a timer.

    def s_popups(self):
        qt = self.qt
        if self.app is None or "QPopupMenu" not in self.by_name:
            return
        held = []
        top = self.make(self.rng.choice(["QMainWindow", "QWidget"]), None, None, held)
        if top is None:
            return
        self.act(top, "resize", 200, 150)
        self.act(top, "show")
        self.settle()
        child = self
        menus = []

        def nested(first):
            others = [m for m in menus if m is not first] or [first]
            other = child.rng.choice(others)
            victim = child.rng.choice([first, other, top, menus[0]])
            how = child.rng.choice(["close(True)", "deleteLater", "hide", "drop", "slot"])
            child.log.write(f"  nested pop-up, then {how} of {type(victim).__name__}")

            def end():
                if how == "close(True)":
                    child.act(victim, "close", True)
                elif how == "deleteLater":
                    child.act(victim, "deleteLater")
                elif how == "slot":
                    try:
                        qt.QTimer.singleShot(0, victim, "1deleteLater()")
                    except Exception:
                        pass
                elif how == "drop":
                    held[:] = [o for o in held if o is not victim]
                    gc.collect()
                else:
                    child.act(victim, "hide")
            child.later(child.rng.choice([0, 5, 30]), end)
            for m in menus:   # every loop ends
                child.later(200, lambda m=m: child.act(m, "hide"))
            if child.depth < 2:
                child.depth += 1
                try:
                    child.act(other, child.rng.choice(["exec_loop", "popup"]), qt.QPoint(20, 20))
                finally:
                    child.depth -= 1

        def hook(name):
            base = getattr(qt.QPopupMenu, name)

            def f(self, *args):
                if child.rng.random() < 0.5:
                    try:
                        base(self, *args)
                    except Exception:
                        pass
                    nested(self)
                else:
                    nested(self)
                    try:
                        base(self, *args)
                    except Exception:
                        pass
            f.__name__ = name
            return f
        hooks = [n for n in ("show", "showEvent", "polish", "aboutToShow") if hasattr(qt.QPopupMenu, n)]
        hooked = self.rng.sample(hooks, 2)
        self.log.write(f"  pop-ups whose {' and '.join(hooked)} run another's loop")
        sub = type("NestingQPopupMenu", (qt.QPopupMenu,), {n: hook(n) for n in hooked})
        for i in range(self.rng.randint(2, 3)):
            parent = self.rng.choice([top] + menus)
            self.log.write(f"  menu {i} in {'the window' if parent is top else 'menu %d' % menus.index(parent)}")
            try:
                m = (sub if i == 0 or self.rng.random() < 0.5 else qt.QPopupMenu)(parent)
                m.insertItem("item %d" % i)
            except Exception:
                continue
            menus.append(m)
            held.append(m)
        if not menus:
            return
        self.keep += menus   # the timers above may still name them
        # A menu that runs its own loop again from its show is shown again as
        # that loop ends: this one hides every menu until the strategy is done.
        ender = self.later(100, lambda: [self.act(m, "hide") for m in menus], repeat=True)
        self.act(menus[0], self.rng.choice(["exec_loop", "popup", "exec_loop"]), qt.QPoint(10, 10))
        if ender is not None:
            self.act(ender, "stop")
        self.settle(self.rng.choice([0, 30]))
        for m in menus:
            self.calls_on(m, 1)
        held.clear()
        menus.clear()
        del top
        gc.collect()
        self.settle()

    # Null pixmaps (never made, or a file that did not load) and their copies,
    # handed to the items, widgets and calls that keep or draw them, then
    # painted on.

    def s_nullpixmaps(self):
        qt = self.qt
        made = [lambda: qt.QPixmap("missing-%d.png" % self.rng.randrange(9)), lambda: qt.QPixmap(),
                lambda: qt.QPixmap(0, 0), lambda: qt.QPixmap(0, 5), lambda: qt.QPixmap(b"no such file.xpm")]
        pms = []
        for _ in range(self.rng.randint(1, 3)):
            try:
                pm = self.rng.choice(made)()
            except Exception:
                continue
            pms.append(pm)
            if self.rng.random() < 0.5:
                try:
                    pms.append(qt.QPixmap(pm))
                except Exception:
                    pass
        if not pms:
            return
        self.keep += pms
        holders = []
        for _ in range(self.rng.randint(1, 4)):
            pm = self.rng.choice(pms)
            what = self.rng.choice(["QListBoxPixmap", "QLabel", "QPushButton", "QIconSet", "QListViewItem",
                                    "QPopupMenu", "QBrush", "call"])
            self.log.write(f"null pixmap to {what}")
            try:
                if what == "QListBoxPixmap":
                    lb = qt.QListBox() if self.app is not None and self.rng.random() < 0.5 else None
                    item = qt.QListBoxPixmap(pm, "t")
                    if lb is not None:
                        lb.insertItem(item)
                    holders += [item, lb]
                elif what in ("QLabel", "QPushButton") and self.app is not None:
                    w = getattr(qt, what)(None)
                    w.setPixmap(pm)
                    holders.append(w)
                elif what == "QIconSet":
                    holders.append(qt.QIconSet(pm))
                elif what == "QListViewItem" and self.app is not None:
                    lv = qt.QListView()
                    it = qt.QListViewItem(lv, "x")
                    it.setPixmap(0, pm)
                    holders += [lv, it]
                elif what == "QPopupMenu" and self.app is not None:
                    m = qt.QPopupMenu()
                    m.insertItem(pm)
                    holders.append(m)
                elif what == "QBrush":
                    holders.append(qt.QBrush(qt.QColor(1, 2, 3), pm))
                else:
                    taking = [(c["name"], m, f["format"], f["classes"]) for c in self.classes
                              for m, forms in c["overloads"].items() if m not in SKIPPED
                              for f in forms if "QPixmap" in f["classes"]]
                    if taking:
                        cname, m, fmt, classes = self.rng.choice(taking)
                        objs = [o for o in self.pool if isinstance(o, getattr(qt, cname))]
                        o = self.rng.choice(objs) if objs else None
                        self.invoke(o, cname, m, fmt, self.build(cname, fmt, classes,
                                                                 lambda n: pm if n == "QPixmap" else o))
            except Exception:
                pass
        for h in holders:
            if h is not None and self.rng.random() < 0.5:
                self.calls_on(h, 1)
        for pm in pms:
            self.log.write(f"paint on null pixmap {short(pm)}")
            try:
                p = qt.QPainter(pm)
                p.drawLine(0, 0, 3, 3)
                p.fillRect(0, 0, 2, 2, qt.QColor(1, 2, 3))
                p.end()
            except Exception:
                pass
            for m in ("fill", "resize", "detach", "setMask", "convertToImage", "xForm", "createHeuristicMask"):
                if hasattr(pm, m) and self.rng.random() < 0.4:
                    args = {"resize": (3, 3), "setMask": (qt.QBitmap(),) if hasattr(qt, "QBitmap") else ()}.get(m, ())
                    if m == "xForm":
                        args = (qt.QWMatrix(),) if hasattr(qt, "QWMatrix") else ()
                    self.act(pm, m, *args)
            self.calls_on(pm, 1)
        self.settle()
        holders.clear()
        gc.collect()

    # Slots of a window's (or a child's) destroyed() that make widgets in the
    # going window, in one of its children or in another window.

    def s_goingparent(self):
        qt = self.qt
        if self.app is None:
            return
        held = []
        top = self.window(held, sub=self.rng.random() < 0.3)
        if top is None:
            return
        widgets = [o for o in held if isinstance(o, qt.QWidget)]
        child = self
        made = []

        def maker(tag):
            def f():
                parent = child.rng.choice(widgets + [None])
                n = child.rng.choice([w for w in CHILDREN if w in child.by_name] or ["QWidget"])
                child.log.write(f"  {tag}'s destroyed(): new {n} in {type(parent).__name__}")
                o = child.make(n, parent, None, made)
                if o is not None and child.rng.random() < 0.5:
                    child.act(o, "show")
                if child.rng.random() < 0.3:
                    child.settle()
            return f
        for o in self.rng.sample(widgets, min(len(widgets), self.rng.randint(1, 3))):
            self.act(qt.QObject, "connect", o, "2destroyed()", maker(type(o).__name__))
        if self.rng.random() < 0.7:
            self.act(top, "show")
        self.settle()
        how = self.rng.choice(["drop", "close(True)", "deleteLater", "slot", "child"])
        self.log.write(f"window goes by {how}")
        if how == "close(True)":
            self.act(top, "close", True)
        elif how == "deleteLater":
            self.act(top, "deleteLater")
        elif how == "slot":
            try:
                qt.QTimer.singleShot(0, top, "1deleteLater()")
            except Exception:
                pass
        elif how == "child" and len(widgets) > 1:
            self.act(widgets[1], "close", True)
        widgets.clear()
        held.clear()
        del top
        gc.collect()
        self.settle(self.rng.choice([0, 10]))
        for o in made[:4]:
            self.calls_on(o, 1)
        made.clear()
        gc.collect()
        self.settle()

    # Python classes whose overrides are added, deleted or replaced, and
    # whose __class__ or __bases__ change, while Qt calls them.

    def s_classes(self):
        qt = self.qt
        held = []
        names = [n for n in WINDOWS + CHILDREN if n in self.by_name]
        if not names:
            return
        first, second = self.rng.choice(names), self.rng.choice(names)
        live = [type("Live" + first, (getattr(qt, first),), {}), type("Other" + second, (getattr(qt, second),), {})]
        # A plain Python base a class may take up as its own.
        mixin = type("Mixin", (object,), {})
        self.live = (live, mixin)
        for cls in live:
            for n in self.rng.sample(HOOKED, 4):
                self.override(cls, n)
        top = self.make(first, None, live[0], held) if self.app is not None else None
        for _ in range(self.rng.randint(1, 3)):
            k = self.rng.choice(live)
            n = first if k is live[0] else second
            self.make(n, top, k, held)
        if self.app is not None:
            self.exercise(held)
        for _ in range(self.rng.randint(1, 4)):
            self.change_classes(self.rng.choice(held) if held else None)
        self.exercise(held, ["show", "resize", "repaint", "settle", "close"])
        self.live = None
        if self.rng.random() < 0.5:
            held.clear()
            gc.collect()
        self.settle()

    def override(self, cls, name):
        child = self

        def f(self, *args):
            child.h_classes(self, name, args)
            return child.call_base(self, name, args)
        f.__name__ = name
        self.log.write(f"  override {cls.__name__}.{name} added")
        try:
            setattr(cls, name, f)
        except Exception:
            pass

    def h_classes(self, obj, name, args):
        if self.depth > 2 or self.rng.random() < 0.5:
            return
        self.depth += 1
        try:
            self.change_classes(obj, name)
        finally:
            self.depth -= 1

    def change_classes(self, obj, running=None):
        live = getattr(self, "live", None)
        if not live:
            return
        classes, mixin = live
        cls = self.rng.choice(classes)
        what = self.rng.choice(["add", "delete", "replace", "delete running", "class", "bases", "bases mixin"])
        self.log.write(f"  classes: {what} on {cls.__name__}")
        try:
            if what in ("add", "replace"):
                self.override(cls, self.rng.choice(HOOKED))
            elif what == "delete":
                n = self.rng.choice([n for n in HOOKED if n in cls.__dict__] or ["event"])
                delattr(cls, n)
            elif what == "delete running" and running and running in type(obj).__dict__:
                delattr(type(obj), running)
            elif what == "class" and obj is not None:
                obj.__class__ = self.rng.choice(classes)
            elif what == "bases":
                other = self.rng.choice(classes)
                cls.__bases__ = other.__bases__
            elif what == "bases mixin":
                base = cls.__bases__[-1]
                cls.__bases__ = (mixin, base) if cls.__bases__[0] is not mixin else (base,)
        except Exception:
            pass

    # --- the walk -------------------------------------------------------------

    def construct(self):
        c = self.rng.choice(self.classes)
        if not c["ctors"] and self.rng.random() < 0.8:
            return
        cls = getattr(self.qt, c["name"])
        if self.rng.random() < 0.4:
            cls = self.subclass(c["name"]) or cls
        n = self.rng.choice([0, 0, 0, 1, 1, 1, 2, 2, 3, 4])
        args = [self.value(self.rng.choice("iisSJJJJ")) for _ in range(n)]
        self.log.write(f"new {cls.__name__}({', '.join(short(a) for a in args)})")
        try:
            o = cls(*args)
        except Exception:
            return
        self.pool.append(o)
        if len(self.pool) > 60:
            self.pool.pop(self.rng.randrange(len(self.pool)))

    def call_one(self, obj=None):
        if obj is None:
            if not self.pool:
                return
            obj = self.rng.choice(self.pool)
        mro = [k for k in type(obj).__mro__ if k.__name__ in self.by_name]
        if not mro:
            return
        c = self.by_name[self.rng.choice(mro).__name__]
        methods = [m for m in c["methods"] if m not in SKIPPED]
        if not methods:
            return
        name = self.rng.choice(methods)
        fmt = self.rng.choice(c["formats"].get(name) or [""])
        args = self.args_for(fmt)
        wrapped = getattr(self.qt, c["name"])
        static = not fmt.startswith(("m", "p"))
        self.log.write(f"call {type(obj).__name__}:{c['name']}.{name}[{fmt}]({', '.join(short(a) for a in args)})")
        try:
            fn = getattr(wrapped, name)
            r = fn(*args) if static and self.rng.random() < 0.7 else fn(obj, *args)
        except BaseException:
            return
        if r is not None and not isinstance(r, (int, float, str, bytes, tuple)):
            self.pool.append(r)

    def step(self):
        r = self.rng.random()
        if r < 0.2 or len(self.pool) < 5:
            self.construct()
        elif r < 0.25 and self.pool:
            victim = self.pool.pop(self.rng.randrange(len(self.pool)))
            self.log.write(f"drop {type(victim).__name__}")
            del victim
        elif r < 0.27 and self.app is not None:
            self.log.write("processEvents")
            self.qt.qApp.processEvents()
        elif r < 0.28:
            self.log.write("gc")
            gc.collect()
        else:
            self.call_one()

    def make_app(self):
        self.log.write("new QApplication")
        self.app = self.qt.QApplication(["fuzz"])
        self.pool.append(self.app)

    def drop_app(self):
        self.log.write("del QApplication")
        self.pool = [o for o in self.pool if o is not self.app]
        self.app = None
        gc.collect()
        self.log.write("del QApplication done")

    def run(self, scenario, strategy="random"):
        self.strategy = strategy
        self.log.write(f"strategy {strategy} scenario {scenario}")
        move = getattr(self, "s_" + strategy, None)
        if scenario != "noapp":
            self.make_app()
        half = self.budget // 2
        while self.budget > 0:
            self.budget -= 1
            if scenario == "dead" and self.budget == half and self.app is not None:
                self.drop_app()
            if move and self.rng.random() < 0.35:
                move()
            else:
                self.step()
        self.log.write("end")


class FuzzBase(BaseException):
    """An exception outside Exception's tree."""


class BadStr(Exception):
    """An exception whose text cannot be made."""

    def __str__(self):
        raise RuntimeError("no text")

    def __repr__(self):
        raise RuntimeError("no repr")


SCENARIOS = ["noapp", "app", "dead", "exit"]
STRATEGIES = ["random", "orphans", "closed", "selfconnect", "painters", "overrides", "nested", "limits", "flags",
              "dropref", "receivers", "lambdas", "raising", "modal", "appcalls", "strings", "containers", "heldback",
              "temporaries", "strconnect", "threads", "loops", "selfdrop", "classes", "statics", "valuesatend",
              "parts", "popups", "nullpixmaps", "goingparent"]


def plan(seed):
    """The strategy and scenario of a seed: QTHOST_FUZZ_STRATEGY forces the
    strategy, QTHOST_FUZZ_STRATEGIES ("a,b") limits the cycle to those named."""
    cycle = [s for s in os.environ.get("QTHOST_FUZZ_STRATEGIES", "").split(",") if s in STRATEGIES] or STRATEGIES
    forced = os.environ.get("QTHOST_FUZZ_STRATEGY")
    if forced:   # one strategy: its seeds go through the scenarios in turn
        return forced, SCENARIOS[seed % len(SCENARIOS)]
    return cycle[seed % len(cycle)], SCENARIOS[(seed // len(cycle)) % len(SCENARIOS)]


def child_main(argv):
    """--child SEED CALLS LOG: one child's run."""
    seed, calls, log = int(argv[0]), int(argv[1]), argv[2]
    child = Child(seed, calls, log)
    strategy, scenario = plan(seed)
    # The class table and the modules stay for the whole run: out of the
    # collector's walk, the strategies' many collections cost what the
    # objects they made cost (with the table's 30,000 objects in it, a
    # child spent most of its time in the collector, and a child slowed by
    # a loaded machine ran past the driver's limit as if hung).
    gc.collect()
    gc.freeze()
    child.run(scenario, strategy)
    gc.unfreeze()   # the teardown sees every object, as a program's does
    if scenario == "exit":
        # The usual script layout: the application and its objects stay in
        # module globals until the interpreter ends.
        import __main__
        __main__.fuzz_app, __main__.fuzz_pool, __main__.fuzz_keep = child.app, child.pool, child.keep
        child.log.write("interpreter exit")
    else:
        child.pool.clear()
        child.keep.clear()
        child.app = None
        child.subclasses.clear()
        gc.collect()
        child.log.write("clean exit")
    return 0


SANITIZER_ERRORS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def crashed(proc):
    """The kind of crash a finished child shows, or None: a sanitizer's
    error (a sanitizer ends the child by a signal of its own), a signal, a
    fatal Python error or a failing status."""
    err = proc.stderr or ""
    first = next((ln for ln in err.splitlines() if any(m in ln for m in SANITIZER_ERRORS)), None)
    if first is not None:
        if "runtime error:" in first:
            return "runtime error"
        # "==12==ERROR: AddressSanitizer: heap-use-after-free on address ...": the tool and its error.
        return " ".join(first.split("ERROR: ", 1)[1].split()[:2])
    if proc.returncode < 0:
        return f"signal {-proc.returncode}"
    if "Fatal Python error" in err:
        return "Fatal Python error"
    if proc.returncode != 0:
        return f"exit {proc.returncode}"
    return None


def crash_report(err, frames=12, cause_frames=6):
    """The lines that lead a crashed child's report: the top of a sanitizer's
    report where there is one (its summary, the error and the access, the
    first `frames` frames, and the first `cause_frames` of where the memory
    was freed or allocated), else the main thread's stack from gdb, else the
    last lines the child wrote."""
    lines = err.splitlines()
    start = next((i for i, ln in enumerate(lines) if any(m in ln for m in SANITIZER_ERRORS)), None)
    if start is not None:
        summary = next((ln for ln in lines[start:] if ln.startswith("SUMMARY: ")), None)
        out = [summary] if summary else []
        out.append(lines[start])
        limit, shown = frames, 0
        for ln in lines[start + 1:]:
            text = ln.strip()
            if text.startswith("SUMMARY: ") or text.startswith("Shadow bytes"):
                break
            if text.startswith("#"):
                shown += 1
                if shown <= limit:
                    out.append(ln)
            elif text.endswith(" here:") or text.startswith(("READ of", "WRITE of")):
                out.append(ln)   # the access, then where the memory was freed and allocated
                if text.endswith(" here:"):
                    limit, shown = cause_frames, 0
        return out
    for mark in ("stacks of the hung child:", "stacks of the crashed child:"):
        if mark in err:   # the main thread's stack
            return err.split(mark, 1)[1].lstrip("\n").splitlines()[:30]
    return lines[-12:]


def stacks(target, path, qthost=None):
    """Appends the stacks of a hung child (a pid) or of a crashed one (its
    core file, with the `qthost` it ran), the main thread first, to `path`,
    when gdb is at hand."""
    gdb = shutil.which("gdb")
    if not gdb:
        return
    where = [qthost, target] if qthost else ["-p", str(target)]
    try:
        r = subprocess.run([gdb, *where, "-batch", "-ex", "bt 40", "-ex", "thread apply all bt 20"],
                           capture_output=True, text=True, timeout=90)
        text = "\n".join(ln for ln in r.stdout.splitlines() if ln.startswith(("#", "Thread")))
    except (OSError, subprocess.SubprocessError):
        return
    with open(path, "a", encoding="utf-8") as f:
        f.write(f"\nstacks of the {'crashed' if qthost else 'hung'} child:\n" + text + "\n")


def allow_core():
    """In a child: a crash leaves a core file (in its own folder, where the
    system writes one there), read for the crash's stack."""
    import resource
    try:
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    except (ValueError, OSError):
        pass


def drive(first_seed, children, calls_each, jobs=4, timeout=120, out=sys.stderr, qthost=None, stats=None):
    """Runs `children` children from `first_seed`; returns (calls made, crashes).

    `stats`, when given, is filled per strategy: children, calls, crashes,
    the set of classes whose methods were called, the calls of protected
    methods and the overrides that called their base."""
    qthost = qthost or os.path.join(os.environ.get("QTHOST_BINARY_DIR") or os.path.dirname(sys.executable), "qthost")
    work = tempfile.mkdtemp(prefix="qthost-fuzz-")
    env = dict(os.environ)
    env.pop("PYTHONOPTIMIZE", None)
    env["QT_LOGGING_RULES"] = "*=false"
    # The children share one display: a child that grabs the server and goes
    # on without flushing its ungrab would leave the others waiting for
    # replies, each of them counted as hung.
    env["QT_XCB_NO_GRAB_SERVER"] = "1"
    # Every store the children may write (QSettings, printers' files, keys) is one of their own.
    env["QTHOST_REGISTRY_DIR"] = os.path.join(work, "registry")
    env["QTHOST_CERTSTORE_DIR"] = os.path.join(work, "certstores")
    env["QTHOST_MACHINE_DATA_DIR"] = os.path.join(work, "machine")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(work, name.lower())
        os.makedirs(env[name], exist_ok=True)
    # A session bus where none listens (as the suite's tests have): without
    # one, D-Bus forks a child of many threads to start a bus, and waits for it.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-session-bus")
    env["PYTHONPATH"] = os.pathsep.join([HERE, os.path.join(os.path.dirname(HERE), "support")])
    crashes, total = [], 0
    running = []
    seeds = iter(range(first_seed, first_seed + children))

    def start(seed):
        log = os.path.join(work, f"calls-{seed}.log")
        home = os.path.join(work, f"child-{seed}")   # its current folder, where its core file goes
        os.makedirs(home, exist_ok=True)
        with open(log + ".err", "wb") as err:
            p = subprocess.Popen([qthost, "--child", str(seed), str(calls_each), log], cwd=home, env=env,
                                 stdout=subprocess.DEVNULL, stderr=err, preexec_fn=allow_core)
        return (seed, log, p, time.monotonic())

    def finish(seed, log, p):
        nonlocal total
        home = os.path.join(work, f"child-{seed}")
        core = next(iter(glob.glob(os.path.join(home, "core*"))), None)
        if core and p.returncode is not None and p.returncode < 0:
            stacks(core, log + ".err", qthost)
        shutil.rmtree(home, ignore_errors=True)
        with open(log + ".err", encoding="utf-8", errors="replace") as f:
            err = f.read()
        try:
            with open(log, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            lines = []
        made = [ln for ln in lines if ln.startswith(("call", "new"))]
        total += len(made)
        p.stderr = err
        # A hang says how long the child had logged nothing: a child still
        # calling up to the limit was slow (a loaded machine), not stuck.
        kind = f"hang, nothing logged for {p.silent:.0f} s" if p.returncode is None else crashed(p)
        if stats is not None:
            strategy = lines[0].split()[1] if lines and lines[0].startswith("strategy ") else plan(seed)[0]
            row = stats.setdefault(strategy, {"children": 0, "calls": 0, "crashes": 0, "classes": set(),
                                              "protected": 0, "base": 0})
            row["children"] += 1
            row["calls"] += len(made)
            row["protected"] += sum(1 for ln in made if "[p" in ln.split("(", 1)[0])
            row["base"] += sum(1 for ln in lines if ln.startswith("  base "))
            row["crashes"] += bool(kind)
            row["classes"].update(ln.split(":", 1)[1].split(".", 1)[0] for ln in made
                                  if ln.startswith("call ") and ":" in ln)
        if kind:
            last = next((ln for ln in reversed(lines) if not ln.startswith("  ")), "(no call)")
            tail = "\n".join(crash_report(err or ""))
            crashes.append({"seed": seed, "strategy": plan(seed)[0], "kind": kind, "last": last, "log": log,
                            "lines": lines[-6:], "stderr": tail})
            print(f"fuzz: seed {seed} ({plan(seed)[0]}): {kind} after {last}", file=out, flush=True)
        else:
            os.unlink(log)
            os.unlink(log + ".err")

    while True:
        while len(running) < jobs:
            seed = next(seeds, None)
            if seed is None:
                break
            running.append(start(seed))
        if not running:
            break
        still = []
        for seed, log, p, t0 in running:
            if p.poll() is None and time.monotonic() - t0 < timeout:
                still.append((seed, log, p, t0))
                continue
            if p.poll() is None:
                try:
                    p.silent = time.time() - os.path.getmtime(log)
                except OSError:
                    p.silent = time.monotonic() - t0
                stacks(p.pid, log + ".err")
                p.kill()
                p.wait()
                p.returncode = None
            finish(seed, log, p)
        running = still
        time.sleep(0.02)
    return total, crashes
