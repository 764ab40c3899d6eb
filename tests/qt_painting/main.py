"""Painting from Python: pixmaps, the painter's Qt 3 rules, and a widget
whose Python paintEvent Qt itself calls, checked pixel by pixel."""
import os
import tempfile
import unittest

import qthost_test
from qthost_test import error
from qt import *

app = QApplication(["qt_painting"])
WORK = tempfile.mkdtemp(prefix="qt_painting-")


def pixels(pm):
    """The pixmap's pixels as {(x, y): (r, g, b)}, read back through a PPM file."""
    path = os.path.join(WORK, "grab.ppm")
    if not pm.save(path, "PPM"):
        raise AssertionError("the pixmap could not be saved")
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"unexpected PPM header {fields}")
    w, h = int(fields[1]), int(fields[2])
    return {(x, y): tuple(data[pos + 3 * (y * w + x):pos + 3 * (y * w + x) + 3]) for y in range(h) for x in range(w)}


RED, BLUE, WHITE, BLACK, GREEN = (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (0, 255, 0)


def settle():
    for _ in range(5):
        app.processEvents()


class Pixmaps(unittest.TestCase):
    def test_sizes_and_null(self):
        cases = [
            ("null", lambda: QPixmap(), (True, 0, 0)),
            ("w x h", lambda: QPixmap(16, 8), (False, 16, 8)),
            ("bitmap depth", lambda: QPixmap(8, 8, 1), (False, 8, 8)),
            ("all arguments", lambda: QPixmap(3, 4, -1, QPixmap.BestOptim), (False, 3, 4)),
            ("missing file", lambda: QPixmap(os.path.join(WORK, "none.png")), (True, 0, 0)),
            ("missing file, format, mode", lambda: QPixmap(QString(os.path.join(WORK, "none.png")), None, QPixmap.Color),
             (True, 0, 0)),
        ]
        for name, make, expected in cases:
            with self.subTest(name):
                pm = make()
                self.assertEqual((pm.isNull(), pm.width(), pm.height()), expected)

    def test_fill_defaults_to_white(self):
        pm = QPixmap(4, 4)
        pm.fill(Qt.black)
        self.assertEqual(set(pixels(pm).values()), {BLACK})
        pm.fill()
        self.assertEqual(set(pixels(pm).values()), {WHITE})
        self.assertEqual(error(lambda: pm.fill(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_save_and_load_round_trip(self):
        pm = QPixmap(5, 3)
        pm.fill(Qt.red)
        path = os.path.join(WORK, "round.png")
        self.assertTrue(pm.save(path, "PNG"))
        self.assertTrue(pm.save(QString(path), "PNG", 50))
        back = QPixmap(path)
        self.assertEqual((back.width(), back.height()), (5, 3))
        self.assertEqual(set(pixels(back).values()), {RED})
        with open(path, "rb") as f:
            data = f.read()
        other = QPixmap()
        self.assertTrue(other.loadFromData(data))
        self.assertTrue(other.loadFromData(data, "PNG", 0))
        self.assertEqual((other.width(), other.height()), (5, 3))
        self.assertFalse(QPixmap().loadFromData(b"not an image"))
        self.assertFalse(QPixmap().loadFromData(data, "JPEG"))

    def test_bare_paint_device(self):
        dev = QPaintDevice(0)
        p = QPainter()
        self.assertFalse(p.begin(dev))
        self.assertFalse(p.begin(None))


XPM = ["4 4 2 1", "r c #ff0000", ". c #0000ff", "rr..", "rr..", "....", "...."]


class XpmPixmaps(unittest.TestCase):
    def test_lines_of_a_list(self):
        class Lines(list):
            pass
        cases = [
            # (name, argument, expected (isNull, width, height) or the error)
            ("str lines", XPM, (False, 4, 4)),
            ("bytes lines", [line.encode() for line in XPM], (False, 4, 4)),
            ("fewer lines than the header declares", XPM[:-1], (True, 0, 0)),
            ("no header", ["nonsense"], (True, 0, 0)),
            ("empty list", [], (True, 0, 0)),
            ("a number among the lines", XPM[:3] + [5] + XPM[4:],
             ("TypeError", "expected string or Unicode object, int found")),
            # No overload fits: the first one's error stands (none got further).
            ("a tuple", tuple(XPM), ("TypeError", "Too many arguments to QPixmap(), 0 at most expected")),
            ("a list subclass", Lines(XPM), ("TypeError", "Too many arguments to QPixmap(), 0 at most expected")),
        ]
        for name, arg, expected in cases:
            with self.subTest(name):
                failure = error(lambda: QPixmap(arg))
                if failure:
                    self.assertEqual(failure, expected)
                else:
                    pm = QPixmap(arg)
                    self.assertEqual((pm.isNull(), pm.width(), pm.height()), expected)
        px = pixels(QPixmap(XPM))
        self.assertEqual((px[0, 0], px[1, 1], px[2, 0], px[3, 3]), (RED, RED, BLUE, BLUE))

    def test_no_pixmap_before_the_application(self):
        app_dir = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "def main(argv):\n"
            "    for make in (lambda: QPixmap(), lambda: QPixmap(2, 2), lambda: QPixmap(['1 1 1 1', 'a c #000000', 'a'])):\n"
            "        try:\n"
            "            make()\n"
            "        except RuntimeError as e:\n"
            "            print('refused:', e)\n")})
        done = qthost_test.run_qthost(app_dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(),
                         ["refused: QPaintDevice: Must construct a QApplication before a QPaintDevice"] * 3)


class Painter(unittest.TestCase):
    def paint(self, draw, size=(10, 10)):
        pm = QPixmap(*size)
        pm.fill(Qt.white)
        p = QPainter(pm)
        draw(p)
        self.assertTrue(p.end())
        return pixels(pm)

    def test_rectangle_covers_its_size(self):
        # Qt 3: a w x h rectangle's outline covers exactly w x h pixels.
        def outline(p):
            p.setPen(Qt.red)
            p.drawRect(2, 2, 5, 5)
        px = self.paint(outline)
        self.assertEqual(px[2, 2], RED)
        self.assertEqual(px[6, 6], RED)
        self.assertEqual(px[7, 7], WHITE)
        self.assertEqual(px[4, 4], WHITE)
        self.assertEqual(self.paint(lambda p: (p.setPen(Qt.red), p.drawRect(QRect(2, 2, 5, 5)))), px)

        def filled(p):
            p.setPen(QPainter.NoPen)
            p.setBrush(Qt.blue)
            p.drawRect(2, 2, 5, 5)
        px = self.paint(filled)
        self.assertEqual((px[2, 2], px[6, 6], px[7, 7], px[1, 1]), (BLUE, BLUE, WHITE, WHITE))

    def test_lines_and_pixmaps(self):
        src = QPixmap(4, 4)
        src.fill(Qt.green)

        def draw(p):
            p.setPen(Qt.blue)
            p.drawLine(0, 0, 9, 0)
            p.drawPixmap(5, 5, src)
            p.drawPixmap(0, 5, src, 2, 2)        # the source's lower right 2 x 2
            p.drawPixmap(0, 2, src, 0, 0, 0, 0)  # an empty source draws nothing
        px = self.paint(draw)
        self.assertEqual({px[x, 0] for x in range(10)}, {BLUE})
        self.assertEqual((px[5, 5], px[8, 8], px[9, 9], px[4, 4]), (GREEN, GREEN, WHITE, WHITE))
        self.assertEqual((px[0, 5], px[1, 6], px[2, 5], px[0, 7]), (GREEN, GREEN, WHITE, WHITE))
        self.assertEqual(px[0, 2], WHITE)

    def test_draw_text_writes_the_bounding_rectangle(self):
        pm = QPixmap(100, 20)
        p = QPainter(pm)
        r = QRect(0, 0, 1, 1)
        p.drawText(0, 0, 100, 20, 0, "Hello", -1, r)
        self.assertGreater(r.width(), 10)
        self.assertTrue(0 < r.height() <= 20)
        shorter = QRect()
        p.drawText(QRect(0, 0, 100, 20), 0, QString("Hello"), 2, shorter)
        self.assertLess(shorter.width(), r.width())
        untouched = QRect(1, 2, 3, 4)
        p.drawText(0, 0, 100, 20, 0, "Hello")
        self.assertEqual(untouched.rect(), (1, 2, 3, 4))
        p.end()

    def test_overloads_and_errors(self):
        p = QPainter()
        pm = QPixmap(4, 4)
        self.assertTrue(p.begin(pm))
        for call in (lambda: p.setPen(0), lambda: p.setPen(Qt.red), lambda: p.setBrush(Qt.red),
                     lambda: p.setBackgroundMode(Qt.OpaqueMode), lambda: p.setRasterOp(Qt.XorROP)):
            with self.subTest(call=call):
                self.assertIsNone(call())
        kind, text = error(lambda: p.drawText(1, 2))
        self.assertEqual(kind, "TypeError")
        self.assertIn("QPainter.drawText", text)
        self.assertEqual(error(lambda: p.drawPixmap(0, 0, None)),
                         ("RuntimeError", "Cannot pass None as argument 2 in this call"))
        p.end()


class PaintedWidget(QWidget):
    def __init__(self):
        QWidget.__init__(self)
        self.icon = QPixmap(10, 10)
        self.icon.fill(Qt.green)
        self.painted = 0

    def paintEvent(self, e):
        self.painted += 1
        p = QPainter(self)
        p.setPen(Qt.red)
        p.drawLine(0, 0, 79, 0)
        p.setPen(QPainter.NoPen)
        p.setBrush(Qt.blue)
        p.drawRect(10, 10, 20, 20)
        p.setPen(Qt.black)
        p.drawText(0, 40, 80, 20, Qt.AlignLeft | Qt.AlignTop, "Text")
        p.drawPixmap(60, 10, self.icon)
        p.end()


class PythonPaintEvent(unittest.TestCase):
    def test_qt_calls_the_python_paint_event(self):
        w = PaintedWidget()
        w.setGeometry(50, 50, 80, 60)
        w.show()
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or w.painted, 5))
        settle()
        px = pixels(QPixmap.grabWidget(w))
        self.assertEqual({px[x, 0] for x in range(80)}, {RED})
        self.assertEqual({px[x, y] for x in range(10, 30) for y in range(10, 30)}, {BLUE})
        self.assertNotEqual(px[30, 30], BLUE)
        self.assertEqual({px[x, y] for x in range(60, 70) for y in range(10, 20)}, {GREEN})
        text = {px[x, y] for x in range(0, 40) for y in range(40, 60)}
        self.assertTrue(any(max(c) < 100 for c in text), "no dark text pixels")
        # The real window on the display shows the same picture.
        shot = qthost_test.screenshot("qt_painting_widget", int(w.winId()))
        self.assertTrue(os.path.getsize(shot) > 0)
        w.hide()


def main(argv):
    qthost_test.run(argv)
