"""Event-loop helpers of the window tests: settling, waiting for a state,
showing a window, modal loops driven by real input, and the events that
input causes. They import the binding, so only test folders that make a
QApplication use them."""
import subprocess
import time

import qthost_test
import userinput
from qt import (QDialog, QHBox, QIconSet, QLineEdit, QMainWindow, QObject, QPixmap, QPopupMenu, QTextEdit,
                QTimer, QToolBar, QToolButton, QVBox, Qt, qApp)

STRAY = -99  # what a modal loop the watchdog ended returns


def settle(n=5, interval=0.0):
    """Runs the events that are waiting, `n` times over (`interval` seconds
    apart, for events that come from another process)."""
    for _ in range(n):
        qApp.processEvents()
        if interval:
            time.sleep(interval)


def wait_for(predicate, timeout=5, interval=0.0):
    """Settles (with `interval`) until `predicate()` is true or `timeout`
    passes; its last value."""
    return qthost_test.wait_until(lambda: settle(interval=interval) or predicate(), timeout)


def viewable(w):
    """Whether the X server shows `w`'s window (Qt's isVisible() is true
    before a window manager has mapped it, and input sent then is lost)."""
    found = subprocess.run(["xwininfo", "-id", str(int(w.winId()))], capture_output=True, text=True, timeout=10)
    return "Map State: IsViewable" in found.stdout


def shown(w, width, height, settle_n=20):
    """Shows `w` as a window of `width` x `height`, waits until it is visible
    on the screen and settles `settle_n` times."""
    w.resize(width, height)
    w.show()
    qthost_test.wait_until(lambda: qApp.processEvents() or w.isVisible() and (not w.isTopLevel() or viewable(w)), 10)
    settle(settle_n)
    return w


_connected = []  # connections hold Python slots weakly: these live for the run


def connect(sender, signal, slot):
    """QObject.connect, keeping `slot` alive as long as the tests run."""
    _connected.append(slot)
    return QObject.connect(sender, signal, slot)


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


def after_input(seconds=0.3, settle_n=20):
    """Runs the events that real input causes: the event loop for `seconds`, then settles."""
    qthost_test.wait_until(lambda: qApp.processEvents() or False, seconds)
    settle(settle_n)


class Delivered(QObject):
    """Watches `target` for an event of type `kind`: `wait()` runs the event
    loop until one has been delivered (its handlers have run) or `timeout`
    passes. The watch ends with the object (Qt drops a deleted filter)."""

    def __init__(self, target, kind):
        QObject.__init__(self)
        self.target, self.kind, self.seen = target, kind, False
        target.installEventFilter(self)

    def eventFilter(self, obj, event):
        if event.type() == self.kind:
            self.seen = True
        return False

    def wait(self, timeout=10):
        return wait_for(lambda: self.seen, timeout)


def xdo(*args, settle_n=10, timeout=20):
    """One xdotool command, then the events it caused."""
    userinput.xdotool(*args, timeout=timeout)
    settle(settle_n)


pause = userinput.run_events  # the event loop for some seconds


class EditorWindow:
    """A main window as a user meets one: a File menu (Open Ctrl+O, Quit
    Ctrl+Q), a tool bar with a button, and in the middle a text edit beside a
    line edit, and a widget of the test's own (`make(parent)`) below them.
    Shown and active; `press` sends real keys to one of its widgets."""

    def __init__(self, caption, make=None, width=520, height=360):
        self.window = w = QMainWindow()
        w.setCaption(caption)
        self.opened = []
        self.file = menu = QPopupMenu(w)
        menu.insertItem("&Open", self.open, Qt.CTRL + Qt.Key_O)
        menu.insertItem("&Quit", w.close, Qt.CTRL + Qt.Key_Q)
        w.menuBar().insertItem("&File", menu)
        tools = QToolBar(w)
        QToolButton(QIconSet(QPixmap(16, 16)), "Open", "", self.open, tools)
        middle = QVBox(w)
        row = QHBox(middle)
        self.text = QTextEdit(row)
        self.line = QLineEdit(row)
        self.widget = make(middle) if make else None
        w.setCentralWidget(middle)
        shown(w, width, height)
        userinput.activate(w)

    def open(self):
        self.opened.append(True)

    def press(self, widget, *names):
        """Focuses `widget` (inside this window) and presses the keys `names` (xdotool names)."""
        if not self.window.isActiveWindow():
            userinput.activate(self.window)
        widget.setFocus()
        settle(10)
        userinput.xdotool("key", "--delay", 30, *names)

    def press_rows(self, test, widget, rows, prepare, state):
        """A table of keys pressed for real on `widget`: each row is (keys,
        the arguments of prepare(), what state() answers after the keys; None
        where any answer will do)."""
        for keys, before, expected in rows:
            with test.subTest(keys=keys, before=before):
                prepare(*before)
                self.press(widget, *keys)
                seen = lambda: tuple(None if e is None else s for s, e in zip(state(), expected))
                wait_for(lambda: seen() == tuple(expected), 2)
                test.assertEqual(seen(), tuple(expected))

    def close(self):
        self.window.hide()
        settle()
