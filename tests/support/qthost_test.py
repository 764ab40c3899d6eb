"""Helpers for the Python-level tests that the built qthost runs.

Every test folder holds a main.py whose main(argv) calls run(argv): the tests
of that module run under unittest, a watchdog ends the process with a
traceback of every thread if it hangs (a stuck modal loop, a lost event), and
the result becomes the exit code ctest reads.
"""
import contextlib
import faulthandler
import io
import os
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.environ.get("QTHOST_SOURCE_DIR", "")
BINARY_DIR = os.environ.get("QTHOST_BINARY_DIR", os.path.dirname(sys.executable))
ARTIFACTS = os.environ.get("QTHOST_TEST_ARTIFACTS", tempfile.gettempdir())
QTHOST = os.path.join(BINARY_DIR, "qthost")

# What error() gives for a call on an object whose native side is gone, and
# for a protected member used on an object Python did not create.
DELETED = ("RuntimeError", "Underlying C/C++ object has been deleted")
PROTECTED = ("RuntimeError", "No access to protected functions or signals for object not created from Python")

# What a process that crashed or broke memory writes to its output.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "Fatal Python error")

# A function for the source of a program run under test: expect(call) prints
# the class name of the exception that call() raises, or "raised nothing".
EXPECT = """
def expect(call):
    try:
        call()
    except Exception as e:
        print("raised", type(e).__name__)
    else:
        print("raised nothing")
"""


def arm_watchdog(seconds=None):
    """Dumps every thread's traceback and exits 1 after `seconds` (default:
    a little under the test's ctest timeout)."""
    if seconds is None:
        seconds = max(5, int(os.environ.get("QTHOST_TEST_TIMEOUT", "120")) - 5)
    faulthandler.dump_traceback_later(seconds, exit=True)


def run(argv, module=None):
    """Runs the tests of `module` (default: the application's main module),
    optionally only those named in argv[1:], and exits 0 on success, 1 otherwise."""
    arm_watchdog()
    module = module or sys.modules["main"]
    loader = unittest.defaultTestLoader
    names = argv[1:]
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(stream=sys.stderr, verbosity=2).run(suite)
    sys.stdout.flush()
    sys.exit(0 if result.wasSuccessful() else 1)


def run_qthost(app_dir, args=(), env=None, timeout=60, executable=None):
    """Runs qthost in `app_dir` and returns the CompletedProcess (text output)."""
    full_env = dict(os.environ)
    full_env.pop("PYTHONOPTIMIZE", None)
    if env:
        for key, value in env.items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
    return subprocess.run([executable or QTHOST, *args], cwd=app_dir, env=full_env,
                          capture_output=True, timeout=timeout, errors="replace")


def make_app(files):
    """Writes {relative path: text or bytes} into a new temporary folder and returns its path."""
    root = tempfile.mkdtemp(prefix="qthost-app-")
    for name, content in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(content, bytes) else "w") as f:
            f.write(content)
    return root


def screenshot(name, window="root"):
    """Saves a PNG of the display (or of one X window id) under the test
    artifacts folder and returns its path."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name if name.endswith(".png") else name + ".png")
    subprocess.run(["import", "-window", str(window), path], check=True, timeout=30)
    return path


def window_image(window="root", crop=None):
    """(width, height, RGB bytes) of the display (or of one X window id) as
    the X server shows it now; `crop` is an ImageMagick geometry "WxH+X+Y"."""
    args = ["import", "-window", str(window), "-depth", "8"]
    if crop:
        args += ["-crop", crop]
    out = subprocess.run([*args, "ppm:-"], capture_output=True, check=True, timeout=30).stdout
    return read_ppm(out)


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM image with 8-bit samples."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"unexpected PPM header {fields}")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


def pixmap_pixels(pixmap):
    """A pixmap's pixels as {(x, y): (r, g, b)}, read back through a PPM file."""
    path = os.path.join(tempfile.mkdtemp(prefix="qthost-grab-"), "grab.ppm")
    if not pixmap.save(path, "PPM"):
        raise AssertionError("the pixmap could not be saved")
    with open(path, "rb") as f:
        width, height, data = read_ppm(f.read())
    os.remove(path)
    return {(x, y): tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]) for y in range(height) for x in range(width)}


def wait_until(predicate, timeout=10.0, interval=0.05):
    """Polls `predicate` until it returns a true value or `timeout` passes; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def error(call):
    """The (exception class name, message) that call() raises, or None."""
    try:
        call()
    except Exception as e:  # noqa: BLE001 - the tests compare the exception
        return type(e).__name__, str(e)
    return None


@contextlib.contextmanager
def stderr():
    """Captures what is written to sys.stderr (the interpreter's error reports) meanwhile."""
    buf = io.StringIO()
    old, sys.stderr = sys.stderr, buf
    try:
        yield buf
    finally:
        sys.stderr = old


def _server_of(n):
    """The process id in display n's lock file, or None."""
    try:
        with open(f"/tmp/.X{n}-lock") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


@contextlib.contextmanager
def display_of_its_own(window_manager, width=1280, height=1024):
    """A display of the test's own, with the openbox window manager running
    on it or none: yields the environment entries for programs to use it.
    Display numbers from 170 up are taken only when free; a number another
    server takes meanwhile (tests with windows run side by side on displays
    of their own) makes this one try the next. Two servers started on one
    number at the same moment can both seem to have it for a moment (the
    server's lock goes through one temporary file per number), so the display
    is checked again once it answers and its manager is up."""
    n, tries = 170, 0
    while True:
        while os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            n += 1
        # -noreset: by default the server starts over as its last client
        # leaves (the check below, each program of a test in turn), and a
        # program connecting meanwhile is refused.
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
                                 "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env, wm = {"DISPLAY": f":{n}"}, None
        if wait_until(lambda: xvfb.poll() is not None or _server_of(n) == xvfb.pid, 10) and xvfb.poll() is None:
            wait_until(lambda: subprocess.run(["xdpyinfo"], env=dict(os.environ, **env),
                                              capture_output=True).returncode == 0, 10)
            if window_manager:
                wm = subprocess.Popen(["openbox"], env=dict(os.environ, **env),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # The manager names its check window on the root once it manages windows.
                wait_until(lambda: wm.poll() is not None or "window id" in subprocess.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=dict(os.environ, **env),
                    capture_output=True, text=True).stdout, 10)
            # After a few numbers tried, a display whose manager did not stay is kept.
            tries += 1
            if (xvfb.poll() is None and _server_of(n) == xvfb.pid and (wm is None or wm.poll() is None)) \
                    or tries == 5:
                break
        for p in (wm, xvfb):
            if p:
                p.kill()
                p.wait()
        n += 1
    try:
        yield env
    finally:
        for p in (wm, xvfb):
            if p:
                p.kill()
                p.wait()


@contextlib.contextmanager
def bare_display(width=1024, height=768):
    """A display of the test's own without a window manager: yields a whole
    environment for programs to run on it."""
    with display_of_its_own(False, width, height) as extra:
        env = dict(os.environ, **extra)
        env.pop("PYTHONOPTIMIZE", None)
        yield env


def run_without_window_manager(app_dir, args=(), timeout=90):
    """Runs qthost in `app_dir` on a display of its own that has no window
    manager (nothing activates or focuses a window but the input itself) and
    returns the CompletedProcess."""
    with bare_display(1280, 1024) as env:
        return run_qthost(app_dir, args, env={"DISPLAY": env["DISPLAY"]}, timeout=timeout)


def without_window_manager(test_file, *cases):
    """A test case that runs `cases` of the test folder of `test_file` again,
    on a display without a window manager."""
    class WithoutWindowManager(unittest.TestCase):
        def test_the_same_without_a_window_manager(self):
            r = run_without_window_manager(os.path.dirname(os.path.abspath(test_file)), list(cases))
            self.assertEqual(r.returncode, 0, r.stderr)
    return WithoutWindowManager
