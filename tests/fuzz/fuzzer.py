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

        def hostile(name):
            def f(self, *args):
                return child.misbehave(self, name, args)
            f.__name__ = name
            return f

        body = {n: hostile(n) for n in set(names) if self.rng.random() < 0.5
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
        if r < 0.25:
            raise RuntimeError("fuzz override")
        if r < 0.5:
            return self.rng.choice(["wrong", object(), 2**40, -2**31, None, 1.5, self.obj()])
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
        return None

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

    def run(self, scenario):
        if scenario != "noapp":
            self.make_app()
        half = self.budget // 2
        while self.budget > 0:
            self.budget -= 1
            if scenario == "dead" and self.budget == half and self.app is not None:
                self.drop_app()
            self.step()
        self.log.write("end")


SCENARIOS = ["noapp", "app", "dead", "exit"]


def child_main(argv):
    """--child SEED CALLS LOG: one child's run."""
    seed, calls, log = int(argv[0]), int(argv[1]), argv[2]
    child = Child(seed, calls, log)
    scenario = SCENARIOS[seed % len(SCENARIOS)]
    child.run(scenario)
    if scenario == "exit":
        # The usual script layout: the application and its objects stay in
        # module globals until the interpreter ends.
        import __main__
        __main__.fuzz_app, __main__.fuzz_pool = child.app, child.pool
        child.log.write("interpreter exit")
    else:
        child.pool.clear()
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


def drive(first_seed, children, calls_each, jobs=4, timeout=120, out=sys.stderr, qthost=None):
    """Runs `children` children from `first_seed`; returns (calls made, crashes)."""
    qthost = qthost or os.path.join(os.environ.get("QTHOST_BINARY_DIR") or os.path.dirname(sys.executable), "qthost")
    work = tempfile.mkdtemp(prefix="qthost-fuzz-")
    env = dict(os.environ)
    env.pop("PYTHONOPTIMIZE", None)
    env["QT_LOGGING_RULES"] = "*=false"
    env["QTHOST_REGISTRY_DIR"] = os.path.join(work, "registry")  # QSettings writes into a store of its own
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
        total += sum(1 for ln in lines if ln.startswith(("call", "new")))
        p.stderr = err
        kind = "hang" if p.returncode is None else crashed(p)
        if kind:
            last = next((ln for ln in reversed(lines) if not ln.startswith("  ")), "(no call)")
            tail = "\n".join((err or "").splitlines()[-12:])
            crashes.append({"seed": seed, "kind": kind, "last": last, "log": log,
                            "lines": lines[-6:], "stderr": tail})
            print(f"fuzz: seed {seed}: {kind} after {last}", file=out, flush=True)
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
                p.kill()
                p.wait()
                p.returncode = None
            finish(seed, log, p)
        running = still
        time.sleep(0.02)
    return total, crashes
