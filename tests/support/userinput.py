"""Real input for the application tests: clicks and keys through xdotool on
widgets inside windows, the event loop run while they arrive, and displays
of a test's own (without a window manager) for programs run as a user runs
them. Functions that touch widgets import the binding, so only tests that
make a QApplication call them."""
import subprocess
import time

import qthost_test


def run_events(seconds=0.3):
    """Runs the event loop for `seconds`."""
    from qt import qApp
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        qApp.processEvents()
        time.sleep(0.01)


def until(predicate, timeout=5.0):
    """Runs the event loop until `predicate()` is true or `timeout` passes; its last value."""
    from qt import qApp
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= end:
            return value
        qApp.processEvents()
        time.sleep(0.01)


def xdotool(*args, env=None, timeout=20):
    """One xdotool command (arguments of any type); it fails the test when
    xdotool fails or takes longer than `timeout` seconds."""
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=timeout, env=env)


def raise_window(window):
    """Asks for the top-level `window` to be raised and activated, as a click
    on its title would; waits until the window manager did, and leaves it to
    the input that follows to fail if it did not."""
    subprocess.run(["xdotool", "windowactivate", "--sync", str(int(window.winId()))], timeout=10)


def click_window(window, x, y, button=1):
    """Raises `window` and clicks at (x, y) of it; the events it causes are the caller's to run."""
    raise_window(window)
    xdotool("mousemove", "--window", int(window.winId()), x, y, "click", button, timeout=10)


def activate(window):
    """Raises `window` and gives it the keyboard focus, as a user's click on its title would."""
    win = int(window.winId())
    subprocess.run(["xdotool", "windowactivate", "--sync", str(win)], timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Without a window manager nobody hands over the focus: take it.
    until(lambda: window.isActiveWindow(), 1)
    if not window.isActiveWindow():
        xdotool("windowfocus", "--sync", win)
        until(lambda: window.isActiveWindow(), 2)
    run_events(0.1)


def click(widget, x=None, y=None, button=1):
    """A real click at (x, y) of `widget` (its middle by default), sent to its top-level window."""
    from qt import QPoint
    window = widget.topLevelWidget()
    x = widget.width() // 2 if x is None else x
    y = widget.height() // 2 if y is None else y
    at = window.mapFromGlobal(widget.mapToGlobal(QPoint(x, y)))
    activate(window)
    xdotool("mousemove", "--window", int(window.winId()), at.x(), at.y(), "click", button)
    run_events()


def keys(*names, delay=60):
    """Key presses (xdotool names: "a", "Return", "ctrl+z", "alt+f") to the focused window."""
    xdotool("key", "--delay", delay, *names)
    run_events()


def type_text(text, delay=40):
    xdotool("type", "--delay", delay, text)
    run_events()


bare_display = qthost_test.bare_display


class Program:
    """qthost running an application folder, driven from outside with real
    input on the display of `env`; `wait()` gives its exit code."""

    def __init__(self, app_dir, env, args=()):
        self.env = env
        self.proc = subprocess.Popen([qthost_test.QTHOST, *args], cwd=app_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, errors="replace")

    def window(self, name, timeout=20):
        """The X window id of the visible window titled `name`."""
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name],
                             env=self.env, capture_output=True, text=True, timeout=timeout).stdout.split()
        time.sleep(0.4)
        return int(out[0])

    def focus(self, win):
        """Activates `win` (through the window manager when there is one) and gives it the focus."""
        subprocess.run(["xdotool", "windowactivate", str(win)], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        subprocess.run(["xdotool", "windowfocus", str(win)], env=self.env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)

    def keys(self, *names, delay=100):
        xdotool("key", "--delay", delay, *names, env=self.env)

    def click(self, win, x, y):
        xdotool("mousemove", "--window", win, x, y, "click", 1, env=self.env)

    def wait(self, timeout=15):
        """The exit code, or None when the program is still running after `timeout`."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        """(stdout, stderr), ending the program first if it still runs."""
        if self.proc.poll() is None:
            self.proc.kill()
        return self.proc.communicate()
