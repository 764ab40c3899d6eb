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
the limits combined across calls (grow, then multiply).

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
SIZED = {("QString", "setLength")}
SIZED_LIMIT = 2**20
HOSTILE = [None, 0, -1, 2**31 - 1, -2**31, 2**32, 2**64, "", "a\0b", b"\0", [], (), {},
           [0] * 100000, [None] * 3, object(), 1.5, float("nan")]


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
                except Exception:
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

    def settle(self):
        if self.app is not None and self.depth == 0:
            self.log.write("processEvents")
            self.qt.qApp.processEvents()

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
        except Exception:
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
        except Exception:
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
        except Exception:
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


SCENARIOS = ["noapp", "app", "dead", "exit"]
STRATEGIES = ["random", "orphans", "closed", "selfconnect", "painters", "overrides", "nested", "limits", "flags"]


def plan(seed):
    """The strategy and scenario of a seed: QTHOST_FUZZ_STRATEGY forces the
    strategy, QTHOST_FUZZ_STRATEGIES ("a,b") limits the cycle to those named."""
    cycle = [s for s in os.environ.get("QTHOST_FUZZ_STRATEGIES", "").split(",") if s in STRATEGIES] or STRATEGIES
    strategy = os.environ.get("QTHOST_FUZZ_STRATEGY") or cycle[seed % len(cycle)]
    return strategy, SCENARIOS[(seed // len(cycle)) % len(SCENARIOS)]


def child_main(argv):
    """--child SEED CALLS LOG: one child's run."""
    seed, calls, log = int(argv[0]), int(argv[1]), argv[2]
    child = Child(seed, calls, log)
    strategy, scenario = plan(seed)
    child.run(scenario, strategy)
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


def crashed(proc):
    """The kind of crash a finished child shows, or None."""
    if proc.returncode < 0:
        return f"signal {-proc.returncode}"
    err = proc.stderr or ""
    for mark in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "Fatal Python error"):
        if mark in err:
            return mark.split(":")[-1].strip() or mark
    if proc.returncode != 0:
        return f"exit {proc.returncode}"
    return None


def stacks(pid, path):
    """Appends the stacks of a hung child (its main thread first) to `path`, when gdb is at hand."""
    gdb = shutil.which("gdb")
    if not gdb:
        return
    try:
        r = subprocess.run([gdb, "-p", str(pid), "-batch", "-ex", "bt 40", "-ex", "thread apply all bt 20"],
                           capture_output=True, text=True, timeout=90)
        text = "\n".join(ln for ln in r.stdout.splitlines() if ln.startswith(("#", "Thread")))
    except (OSError, subprocess.SubprocessError):
        return
    with open(path, "a", encoding="utf-8") as f:
        f.write("\nstacks of the hung child:\n" + text + "\n")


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
    # Every store the children may write (QSettings, printers' files, keys) is one of their own.
    env["QTHOST_REGISTRY_DIR"] = os.path.join(work, "registry")
    env["QTHOST_CERTSTORE_DIR"] = os.path.join(work, "certstores")
    env["QTHOST_MACHINE_DATA_DIR"] = os.path.join(work, "machine")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(work, name.lower())
        os.makedirs(env[name], exist_ok=True)
    env["PYTHONPATH"] = os.pathsep.join([HERE, os.path.join(os.path.dirname(HERE), "support")])
    crashes, total = [], 0
    running = []
    seeds = iter(range(first_seed, first_seed + children))

    def start(seed):
        log = os.path.join(work, f"calls-{seed}.log")
        with open(log + ".err", "wb") as err:
            p = subprocess.Popen([qthost, "--child", str(seed), str(calls_each), log], cwd=work, env=env,
                                 stdout=subprocess.DEVNULL, stderr=err)
        return (seed, log, p, time.monotonic())

    def finish(seed, log, p):
        nonlocal total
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
        kind = "hang" if p.returncode is None else crashed(p)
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
            tail = "\n".join((err or "").splitlines()[-12:])
            if kind == "hang" and "stacks of the hung child:" in err:   # the main thread's stack
                tail = "\n".join(err.split("stacks of the hung child:", 1)[1].splitlines()[:30])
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
                stacks(p.pid, log + ".err")
                p.kill()
                p.wait()
                p.returncode = None
            finish(seed, log, p)
        running = still
        time.sleep(0.02)
    return total, crashes
