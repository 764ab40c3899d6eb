"""Drag and drop inside qthost: drags started from Python by real pointer
input and dropped on another widget, Python MIME sources read by Qt's
decoding, and the results of Python reimplementations reaching Qt."""
import subprocess
import time
import unittest

import qthost_test
from qthost_test import error, stderr
from qt import *

app = QApplication(["qt_dnd"])


def settle(n=5):
    for _ in range(n):
        app.processEvents()


class Source(QWidget):
    """Starts the drag that make_drag builds once the pointer moves with the
    button held."""

    def __init__(self, make_drag):
        QWidget.__init__(self, None)
        self.make_drag = make_drag
        self.pressed = False
        self.result = None

    def mousePressEvent(self, e):
        self.pressed = True

    def mouseMoveEvent(self, e):
        if self.pressed:
            self.pressed = False
            self.result = self.make_drag(self).drag()


class Target(QWidget):
    def __init__(self):
        QWidget.__init__(self, None)
        QDropSite(self)
        self.drops = []

    def dragEnterEvent(self, e):
        e.accept(QTextDrag.canDecode(e) or QUriDrag.canDecode(e))

    def dragMoveEvent(self, e):
        e.accept()

    def dropEvent(self, e):
        formats = []
        i = 0
        while e.format(i) is not None:
            formats.append(e.format(i))
            i += 1
        text, files = QString(), QStringList()
        self.drops.append((formats, QTextDrag.decode(e, text) and str(text),
                           QUriDrag.decodeLocalFiles(e, files) and [str(f) for f in files],
                           bytes(e.encodedData(formats[0])) if formats else b""))
        e.accept()


def pointer_drag(source, target):
    """Presses on the source, moves in steps to the target and releases, in
    another process, while this one runs the event loop."""
    a = source.mapToGlobal(QPoint(20, 20))
    b = target.mapToGlobal(QPoint(30, 30))
    steps = " ".join(f"mousemove {a.x() + (b.x() - a.x()) * i // 10} {a.y() + (b.y() - a.y()) * i // 10} sleep 0.05"
                     for i in range(1, 11))
    script = f"xdotool mousemove {a.x()} {a.y()} sleep 0.2 mousedown 1 sleep 0.2 {steps} sleep 0.3 mouseup 1"
    p = subprocess.Popen(["sh", "-c", script])
    deadline = time.monotonic() + 20
    while p.poll() is None and time.monotonic() < deadline:
        app.processEvents()
        time.sleep(0.01)
    settle(20)


class PointerDrags(unittest.TestCase):
    def setUp(self):
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        settle()

    def show(self, w, x, y):
        w.resize(120, 120)
        w.move(x, y)
        w.show()
        self.windows.append(w)
        return w

    def drop(self, make_drag):
        source = self.show(Source(make_drag), 20, 20)
        target = self.show(Target(), 300, 20)
        qthost_test.wait_until(lambda: (settle(), source.isVisible() and target.isVisible())[1], 5)
        settle(20)
        pointer_drag(source, target)
        return source, target

    def test_text(self):
        source, target = self.drop(lambda w: QTextDrag("h\u00e9llo", w))
        self.assertEqual(len(target.drops), 1)
        formats, text, files, data = target.drops[0]
        self.assertEqual(formats, ["text/plain;charset=UTF-8", "text/plain"])
        self.assertEqual(text, "h\u00e9llo")
        self.assertEqual(data, "h\u00e9llo".encode())
        self.assertFalse(source.result)

    def test_uri_list(self):
        def make(w):
            d = QUriDrag(w)
            d.setEncodedData(b"file:///tmp/a%20b.txt\r\n# comment\r\nhttp://example.org/x\r\nfile://localhost/tmp/%C3%A9\r\n")
            return d
        source, target = self.drop(make)
        self.assertEqual(len(target.drops), 1)
        formats, text, files, data = target.drops[0]
        self.assertEqual(formats, ["text/uri-list"])
        self.assertEqual(files, ["/tmp/a b.txt", "/tmp/\u00e9"])


def main(argv):
    qthost_test.run(argv)
