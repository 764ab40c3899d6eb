"""Event-loop helpers of the window tests. They import the binding, so only
test folders that make a QApplication use them."""
import subprocess
import time

from qt import QDialog, QObject, QTimer, qApp

STRAY = -99  # what a modal loop the watchdog ended returns


def settle(n=5):
    for _ in range(n):
        qApp.processEvents()


class Later(QObject):
    """Runs `fn` from the event loop after `ms`; a repeating one until `fn` returns true."""

    def __init__(self, ms, fn, repeat=False):
        QObject.__init__(self)
        self.fn, self.repeat = fn, repeat
        self.timer = QTimer(self)
        QObject.connect(self.timer, "2timeout()", self.fire)
        self.timer.start(ms, not repeat)

    def fire(self):
        if self.fn() and self.repeat:
            self.timer.stop()


def run_modal(dialog, act, watchdog_ms=8000, pause=0.0):
    """exec_loop of `dialog`; once it is the active window (and `pause`
    seconds later) `act` drives it with real input. A watchdog ends a stray
    loop with STRAY, so lost input fails the test instead of hanging it."""
    def ready():
        if not dialog.isActiveWindow():
            return False
        if pause:
            time.sleep(pause)
        act()
        return True
    helpers = [Later(50, ready, repeat=True),
               Later(watchdog_ms, lambda: dialog.isVisible() and QDialog.done(dialog, STRAY))]
    try:
        return dialog.exec_loop()
    finally:
        for h in helpers:
            h.timer.stop()


def xdo(*args):
    """One xdotool command, then the events it caused."""
    subprocess.run(["xdotool", *args], check=True, timeout=20)
    settle(10)


def pause(seconds=0.3):
    """Runs the event loop for `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        qApp.processEvents()
        time.sleep(0.01)
