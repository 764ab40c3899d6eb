"""QClipboard on the real X11 clipboard and selection, read and written by
another X client (xclip), and QDesktopWidget over Qt 6's screens."""
import subprocess
import time
import unittest

import qthost_test
from qt import *

app = QApplication(["qt_clipboard"])


def serve_until_done(proc, timeout=10):
    """Runs the event loop (so the application answers the other client's
    request) until that client ends; its standard output."""
    end = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < end:
        app.processEvents()
        time.sleep(0.005)
    if proc.poll() is None:
        proc.kill()
        raise AssertionError("xclip did not get the text")
    return proc.stdout.read()


def xclip_read(selection):
    proc = subprocess.Popen(["xclip", "-o", "-selection", selection], stdout=subprocess.PIPE, text=True)
    return serve_until_done(proc)


def xclip_own(selection, text):
    """Another client takes `selection` with `text`; it keeps serving until killed."""
    proc = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", selection], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
    proc.stdin.write(text)
    proc.stdin.close()
    return proc


class Clipboard(unittest.TestCase):
    def setUp(self):
        self.cb = QApplication.clipboard()
        self.addCleanup(self.cb.setSelectionMode, False)

    def test_round_trips_with_another_client(self):
        for name, mode, selection in [("clipboard", False, "clipboard"), ("selection", True, "primary")]:
            with self.subTest(name):
                self.cb.setSelectionMode(mode)
                self.cb.setText("from qthost ünï " + name)
                self.assertEqual(xclip_read(selection), "from qthost ünï " + name)
                # xclip takes the selection once it has read its input; the
                # application hears that it lost it (and learns the server's
                # time of the change, which the next setText's claim must not
                # precede) when Qt has handled the selection's clear.
                lost = []
                signal = "2selectionChanged()" if mode else "2dataChanged()"
                on_lost = lambda: lost.append(1)  # noqa: E731 (a slot is held weakly: keep it)
                QObject.connect(self.cb, signal, on_lost)
                self.addCleanup(QObject.disconnect, self.cb, signal, on_lost)
                other = xclip_own(selection, "from xclip € " + name)
                self.addCleanup(other.kill)
                end = time.monotonic() + 10
                while not (lost and str(self.cb.text()) == "from xclip € " + name) and time.monotonic() < end:
                    app.processEvents()
                    time.sleep(0.005)
                self.assertTrue(lost, "the application did not hear that xclip took the " + selection)
                self.assertEqual(str(self.cb.text()), "from xclip € " + name)
                other.kill()

    def test_the_modes_are_separate(self):
        self.cb.setSelectionMode(False)
        self.cb.setText("board")
        self.cb.setSelectionMode(True)
        self.cb.setText("selected")
        self.assertEqual(str(self.cb.text()), "selected")
        self.cb.setSelectionMode(False)
        self.assertEqual(str(self.cb.text()), "board")
        self.cb.clear()
        self.assertEqual(str(self.cb.text()), "")
        self.cb.setSelectionMode(True)
        self.assertEqual(str(self.cb.text()), "selected")

    def test_one_object_no_constructor(self):
        self.assertIs(QApplication.clipboard(), app.clipboard())
        self.assertEqual(qthost_test.error(QClipboard),
                         ("TypeError", "QClipboard is an abstract class and cannot be explicitly instanciated"))
        for call in (self.cb.sender, lambda: self.cb.customEvent(QCustomEvent(1000))):
            self.assertEqual(qthost_test.error(call)[0], "RuntimeError")
        self.assertEqual(qthost_test.error(lambda: self.cb.setText(5))[0], "TypeError")


class Desktop(unittest.TestCase):
    def test_the_desktop_covers_the_screen(self):
        d = QApplication.desktop()
        self.assertIs(d, app.desktop())
        self.assertIsInstance(d, QDesktopWidget)
        root = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
        dims = [l.split()[1] for l in root.splitlines() if "dimensions:" in l][0]
        self.assertEqual("%dx%d" % (d.width(), d.height()), dims)
        self.assertIs(d.screen(), d)
        self.assertIs(d.screen(0), d)
        self.assertIs(d.screen(2 ** 31 - 1), d)

    def test_protected_methods(self):
        d = QApplication.desktop()
        ev = QPaintEvent(QRect(0, 0, 1, 1))
        self.assertEqual(qthost_test.error(lambda: d.paintEvent(ev))[0], "RuntimeError")
        self.assertEqual(qthost_test.error(lambda: d.clearWState(1))[0], "RuntimeError")
        mine = QDesktopWidget()
        self.assertIs(mine.screen(-1), mine)
        mine.paintEvent(ev)
        mine.clearWState(-1)
        mine.focusNextPrevChild(True)
        for name in ("mousePressEvent", "keyReleaseEvent", "paintEvent", "dropEvent", "enterEvent"):
            with self.subTest(name):
                self.assertEqual(qthost_test.error(lambda: getattr(mine, name)(None))[0], "RuntimeError")

    def test_python_overrides_are_reached(self):
        seen = []

        class Desk(QDesktopWidget):
            def resizeEvent(self, e):
                seen.append((e.size().width(), e.size().height()))

        d = Desk()
        d.resize(40, 30)
        d.show()
        for _ in range(20):
            app.processEvents()
        self.assertIn((40, 30), seen)
        d.hide()


def main(argv):
    qthost_test.run(argv)
