"""Painting from Python: pixmaps, the painter's Qt 3 rules, and a widget
whose Python paintEvent Qt itself calls, checked pixel by pixel."""
import os
import tempfile
import unittest

import qthost_test
from qthost_test import DELETED, error
from qtgui import settle
from qt import *

WORK = tempfile.mkdtemp(prefix="qt_painting-")
# Printers without a printer write into the documents folder: keep it here.
os.environ["HOME"] = WORK
os.environ["XDG_CONFIG_HOME"] = os.path.join(WORK, ".config")
app = QApplication(["qt_painting"])


pixels = qthost_test.pixmap_pixels


RED, BLUE, WHITE, BLACK, GREEN = (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (0, 255, 0)


class Pixmaps(unittest.TestCase):
    def test_sizes_and_null(self):
        cases = [
            ("null", lambda: QPixmap(), (True, 0, 0)),
            ("w x h", lambda: QPixmap(16, 8), (False, 16, 8)),
            ("zero width: a null pixmap", lambda: QPixmap(0, 8), (True, 0, 0)),
            ("zero height: a null pixmap", lambda: QPixmap(8, 0), (True, 0, 0)),
            ("negative width: a null pixmap", lambda: QPixmap(-1, 8), (True, 0, 0)),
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
        self.assertEqual(QPixmap(-3, 2**31 - 1).isNull(), True)
        for w, h in ((256, 2**31 - 1), (2**31 - 1, 2**31 - 1), (16385, 8193)):
            with self.subTest(size=(w, h)):
                self.assertRaisesRegex(MemoryError, "pixmap size too large", QPixmap, w, h)

    def test_grab_widget_at_the_32_bit_limits(self):
        w = QWidget()
        w.resize(40, 30)
        cases = [
            ((0, 0, -1, -1), (40, 30)),
            ((10, 5, -1, -1), (30, 25)),
            ((2**31 - 1, 2**31 - 1, 2**31 - 1, -1), (0, 0)),
            ((-2**31, -2**31, 2**31 - 1, 2**31 - 1), (0, 0)),
            ((-2**31, -2**31, -1, -1), (40, 30)),
            ((5, 5, 2**31 - 1, 10), (35, 10)),
        ]
        for args, size in cases:
            with self.subTest(args=args):
                pm = QPixmap.grabWidget(w, *args)
                self.assertEqual((pm.width(), pm.height()), size)

    def test_rectangles_reaching_past_the_32_bit_limits(self):
        # What lies past the coordinate range is cut; what the pixmap shows
        # is drawn, by every call that takes a rectangle.
        M, N = 2**31 - 1, -2**31

        def edges(l, t, r, b):
            rect = QRect()
            rect.setLeft(l), rect.setTop(t), rect.setRight(r), rect.setBottom(b)
            return rect

        black = QBrush(Qt.black)
        src = QPixmap(4, 4)
        src.fill(Qt.black)
        cg = QColorGroup()
        cases = [
            ("drawRect, far corner past the range", lambda p: p.drawRect(1, 1, M, M), True),
            ("drawRect, tall", lambda p: p.drawRect(0, 2, 2, M), True),
            ("drawRect, corner at the limit", lambda p: p.drawRect(M, N + 1, M, 1), False),
            ("drawRect, negative size", lambda p: p.drawRect(M, M, 1, N + 1), False),
            ("drawRect, one pixel at the least int", lambda p: p.drawRect(0, N, 1, 1), False),
            ("drawRect, from the least int", lambda p: p.drawRect(edges(N, N, 4, 4)), True),
            ("drawRect, every int", lambda p: p.drawRect(edges(N, N, M, M)), True),
            ("drawRect, edges reversed", lambda p: p.drawRect(edges(M, M, N, N)), False),
            ("fillRect, far corner past the range", lambda p: p.fillRect(1, 1, M, M, black), True),
            ("fillRect, from the least int", lambda p: p.fillRect(N, N, M, M, black), False),
            ("fillRect, negative size at the least int", lambda p: p.fillRect(N, N, -5, -5, black), False),
            ("fillRect, every int", lambda p: p.fillRect(edges(N, N, M, M), black), True),
            ("fillRect, edges reversed", lambda p: p.fillRect(edges(M, M, N, N), black), False),
            ("drawText, far corner past the range", lambda p: p.drawText(1, 1, M, M, 0, "W"), True),
            ("drawText, every int", lambda p: p.drawText(edges(N, N, M, M), Qt.AlignLeft | Qt.AlignTop, "W"), True),
            ("drawText, at the limit", lambda p: p.drawText(M, M, M, M, 0, "W"), False),
            ("drawPixmap, source from the least int", lambda p: p.drawPixmap(0, 0, src, N, N), False),
            ("drawPixmap, source past the pixmap", lambda p: p.drawPixmap(0, 0, src, M, M), False),
            ("qDrawPlainRect, far corner past the range", lambda p: qDrawPlainRect(p, -2**25, 1, 2**25 + 5, M, QColor(0, 0, 0)), True),
            ("qDrawPlainRect, every int", lambda p: qDrawPlainRect(p, edges(N, N, M, M), QColor(0, 0, 0), 1, black), True),
            ("qDrawShadePanel, every int", lambda p: qDrawShadePanel(p, edges(N, N, M, M), cg, False, 1, black), True),
            ("bitBlt, source of every int", None, True),
        ]
        for name, draw, shown in cases:
            with self.subTest(name):
                pm = QPixmap(8, 8)
                pm.fill(Qt.white)
                p = QPainter(pm)
                p.setPen(Qt.black)
                if draw:
                    draw(p)
                p.end()
                if not draw:
                    bitBlt(pm, QPoint(0, 0), src, edges(N, N, M, M))
                self.assertEqual(set(pixels(pm).values()) != {WHITE}, shown)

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

    def test_a_list_changed_by_another_thread_meanwhile(self):
        import threading
        lines = list(XPM)
        stop = threading.Event()

        def churn():
            while not stop.is_set():
                for i in range(3, len(lines)):
                    lines[i] = "".join(reversed(lines[i]))  # a new str object each time
        worker = threading.Thread(target=churn)
        worker.start()
        try:
            for _ in range(200):
                pm = QPixmap(lines)
                self.assertEqual((pm.width(), pm.height()), (4, 4))
        finally:
            stop.set()
            worker.join()

    def test_nothing_that_needs_the_application_before_it(self):
        # Qt 6 would end the process for each of these.
        app_dir = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "def main(argv):\n"
            "    for make in (lambda: QPixmap(), lambda: QPixmap(2, 2), lambda: QPixmap(['1 1 1 1', 'a c #000000', 'a']),\n"
            "                 lambda: QPrinter(), lambda: QMovie(), lambda: QMovie('x.gif'),\n"
            "                 lambda: QSimpleRichText('x', QFont())):\n"
            "        try:\n"
            "            make()\n"
            "        except RuntimeError as e:\n"
            "            print('refused:', e)\n"
            "    QPainter(), QPaintDevice(0), QStyleSheet()\n"
            "    print('made')\n")})
        done = qthost_test.run_qthost(app_dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        device = "refused: QPaintDevice: Must construct a QApplication before a QPaintDevice"
        movie = "refused: QMovie: Must construct a QApplication before a QMovie"
        self.assertEqual(done.stdout.splitlines(),
                         [device] * 4 + [movie] * 2 +
                         ["refused: QSimpleRichText: Must construct a QApplication before a QSimpleRichText", "made"])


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

    def test_draw_text_flags_are_qt3_flags(self):
        pm = QPixmap(200, 100)
        p = QPainter(pm)

        def bounds(flags, text="Hello", rect=(0, 0, 200, 100), n=-1):
            r = QRect()
            p.drawText(*rect, flags, text, n, r)
            return r
        one_line = bounds(0)
        cases = [
            # (name, bounding rectangle, check)
            ("centred, not at the bottom", bounds(Qt.AlignCenter),
             lambda r: abs(r.left() + r.right() - 199) <= 2 and abs(r.top() + r.bottom() - 99) <= 2),
            ("top right", bounds(Qt.AlignTop | Qt.AlignRight), lambda r: r.top() == 0 and r.right() == 199),
            ("bottom left", bounds(Qt.AlignBottom | Qt.AlignLeft), lambda r: r.bottom() == 99 and r.left() == 0),
            ("word break wraps", bounds(Qt.WordBreak, "Hello Hello Hello", (0, 0, 50, 100)),
             lambda r: r.height() >= 2 * one_line.height()),
            ("show prefix hides the ampersand", bounds(Qt.ShowPrefix, "&Hello"),
             lambda r: r.width() == one_line.width()),
            ("without it the ampersand shows", bounds(0, "&Hello"), lambda r: r.width() > one_line.width()),
            ("a length cuts the text", bounds(0, "HelloHello", n=5), lambda r: r.width() == one_line.width()),
        ]
        for name, r, check in cases:
            with self.subTest(name):
                self.assertTrue(check(r), r.rect())
        p.end()

    def test_polygon_ranges(self):
        square = QPointArray(4)
        for i, (x, y) in enumerate(((1, 1), (8, 1), (8, 8), (1, 8))):
            square.setPoint(i, x, y)

        def polygon(*args):
            def draw(p):
                p.setPen(QPainter.NoPen)
                p.setBrush(Qt.blue)
                p.drawPolygon(square, *args)
            return sum(1 for c in self.paint(draw).values() if c == BLUE)
        whole = polygon()
        cases = [
            ("all points", (False, 0, -1), whole),
            ("winding fill", (True,), whole),
            ("a count past the end is clipped", (False, 1, 10), polygon(False, 1, 3)),
            ("a start outside the array", (False, -1, 3), 0),
            ("too few points", (False, 3, 1), 0),
        ]
        self.assertGreater(whole, 30)
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(polygon(*args), expected)
        self.assertTrue(0 < polygon(False, 1, 3) < whole)

    def test_xor_twice_restores(self):
        def draw(p):
            p.setRasterOp(Qt.XorROP)
            p.setPen(QPainter.NoPen)
            p.setBrush(Qt.blue)
            p.drawRect(0, 0, 5, 5)
        once = self.paint(draw)
        self.assertEqual(once[0, 0], (255, 255, 0))  # white ^ blue
        self.assertEqual(once[7, 7], WHITE)

        def twice(p):
            draw(p)
            p.drawRect(0, 0, 5, 5)
        self.assertEqual(set(self.paint(twice).values()), {WHITE})

    def test_font_pen_and_brush_are_the_painter_own(self):
        pm = QPixmap(4, 4)
        p = QPainter(pm)
        pen, brush, font = p.pen(), p.brush(), p.font()
        p.setPen(QPen(Qt.red, 3))
        p.setBrush(QBrush(Qt.blue))
        p.setFont(QFont("Serif", 21))
        self.assertEqual((pen.width(), brush.color().blue(), font.pointSize()), (3, 255, 21))
        self.assertIs(p.pen(), pen)
        p.setBrush(Qt.green)
        self.assertEqual(brush.color().green(), 255)
        self.assertIsInstance(p.fontMetrics(), QFontMetrics)
        del p
        for read in (pen.width, lambda: brush.color(), font.pointSize):
            self.assertEqual(error(read), DELETED)

    def test_state_of_a_new_painter_and_its_pens(self):
        # Qt 3: a new painter's pen is the default pen, "a default black solid
        # line pen with 0 width"; setPen(color) makes one of "style SolidLine,
        # width 0 and the specified color", setPen(style) one of "style style,
        # width 0 and black color"; a pen given is kept as it is.
        def state(make):
            pm = QPixmap(4, 4)
            p = make(pm)
            pen = p.pen()
            return (pen.width(), rgb(p.brush().color()))

        def begun(pm):
            p = QPainter()
            p.begin(pm)
            return p
        rows = [
            ("a painter on no device", lambda pm: QPainter(), (0, BLACK)),
            ("a painter on a pixmap", lambda pm: QPainter(pm), (0, BLACK)),
            ("begin on a pixmap", begun, (0, BLACK)),
            ("setPen(color)", lambda pm: _do(QPainter(pm), "setPen", QColor(*RED)), (0, BLACK)),
            ("setPen(style)", lambda pm: _do(QPainter(pm), "setPen", Qt.DashLine), (0, BLACK)),
            ("setPen(pen) keeps its width", lambda pm: _do(QPainter(pm), "setPen", QPen(QColor(*RED), 3)), (3, BLACK)),
            ("setPen(color) after a wide pen", lambda pm: _do(_do(QPainter(pm), "setPen", QPen(QColor(*RED), 3)),
                                                              "setPen", QColor(*BLUE)), (0, BLACK)),
            ("setBrush(color)", lambda pm: _do(QPainter(pm), "setBrush", QColor(*GREEN)), (0, GREEN)),
        ]
        for name, make, expected in rows:
            with self.subTest(name):
                self.assertEqual(state(make), expected)

    def test_thin_pens_draw_what_one_pixel_pens_draw(self):
        # The 0-wide pens cover the same pixels as before: both ends of a
        # line, one pixel per step.
        for name, pen, ink in [
            ("colour", lambda p: p.setPen(QColor(*BLUE)), BLUE),
            ("default", lambda p: None, BLACK),
            ("a style is black", lambda p: (p.setPen(QColor(*BLUE)), p.setPen(Qt.SolidLine)), BLACK),
        ]:
            with self.subTest(name):
                px = self.paint(lambda p: (pen(p), p.drawLine(0, 0, 9, 9), p.drawLine(0, 9, 9, 9)))
                self.assertEqual({px[i, i] for i in range(10)}, {ink})
                self.assertEqual({px[x, 9] for x in range(10)}, {ink})
                self.assertEqual((px[1, 0], px[0, 1], px[5, 4]), (WHITE, WHITE, WHITE))

    def test_a_device_that_goes_first_ends_the_painter(self):
        p = QPainter(QPixmap(4, 4))  # nothing else holds the pixmap
        p.drawLine(0, 0, 3, 3)
        p.drawRect(0, 0, 2, 2)
        self.assertFalse(p.end())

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
        self.assertEqual(error(lambda: QPixmap.grabWidget(None)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        p.end()


def gif(frames, size=4, delay=10):
    """A looping GIF of single-colour frames: each pixel is coded after a
    clear code, so every code keeps the minimum width (3 bits)."""
    palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    out = bytearray(b"GIF89a" + size.to_bytes(2, "little") * 2 + bytes([0xF1, 0, 0]))
    for c in palette:
        out += bytes(c)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for colour in frames:
        out += b"\x21\xf9\x04\x00" + delay.to_bytes(2, "little") + b"\x00\x00"
        out += b"\x2c" + bytes(4) + size.to_bytes(2, "little") * 2 + b"\x00\x02"
        codes = []
        for _ in range(size * size):
            codes += [4, palette.index(colour)]
        codes.append(5)
        bits = "".join(format(c, "03b")[::-1] for c in codes)
        bits += "0" * (-len(bits) % 8)
        data = bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))
        for i in range(0, len(data), 255):
            out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
        out += b"\x00"
    return bytes(out + b"\x3b")


class Movies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = os.path.join(WORK, "three.gif")
        with open(cls.path, "wb") as f:
            f.write(gif([RED, GREEN, BLUE]))

    def wait_frame(self, movie, frame):
        return qthost_test.wait_until(lambda: app.processEvents() or movie.frameNumber() == frame, 5)

    def test_playing_pausing_and_stepping(self):
        m = QMovie(self.path)
        self.assertEqual((m.steps(), m.running(), m.paused(), m.finished()), (3, True, False, False))
        self.assertTrue(self.wait_frame(m, 1), "the movie does not advance")
        m.pause()
        self.assertTrue(m.paused())
        frame = m.frameNumber()
        for _ in range(20):
            app.processEvents()
        self.assertEqual(m.frameNumber(), frame)
        m.restart()
        self.assertEqual((m.frameNumber(), m.paused()), (0, True))
        m.step()
        self.assertEqual((m.frameNumber(), m.paused()), (1, True))
        m.step(2)
        self.assertEqual((m.frameNumber(), m.paused()), (0, True))
        self.assertEqual(set(pixels(m.framePixmap()).values()), {RED})
        m.step()
        self.assertEqual(set(pixels(m.framePixmap()).values()), {GREEN})
        m.step(2**31 - 1)   # a looping movie steps round its frames, not 2**31 times
        self.assertEqual(m.frameNumber(), 2)
        m.unpause()
        self.assertTrue(m.running())
        m.setSpeed(200)
        self.assertEqual(m.speed(), 200)

    def test_copies_share_the_movie(self):
        m = QMovie(self.path, 2048)
        copy = QMovie(m)
        copy.pause()
        self.assertTrue(m.paused())
        del m
        copy.step()
        self.assertEqual(copy.frameNumber(), 1)

    def test_frame_is_a_copy(self):
        m = QMovie(self.path)
        m.pause()
        m.restart()
        frame = m.framePixmap()
        m.step()
        del m
        self.assertEqual(set(pixels(frame).values()), {RED})

    def test_movies_without_data(self):
        for m in (QMovie(), QMovie(512), QMovie(os.path.join(WORK, "none.gif"))):
            with self.subTest(m=m):
                self.assertFalse(m.running())
                self.assertTrue(m.framePixmap().isNull())
                m.setBackgroundColor(Qt.white)
                m.step()
                m.step(2**31 - 1)


class Devices(unittest.TestCase):
    def test_metrics_ask_the_device(self):
        pm = QPixmap(16, 8)
        m = QPaintDeviceMetrics(pm)
        self.assertEqual((m.width(), m.height()), (16, 8))
        copy = QPaintDeviceMetrics(m)
        self.assertEqual((copy.width(), copy.height()), (16, 8))
        w = QWidget()
        w.resize(40, 30)
        wm = QPaintDeviceMetrics(w)
        self.assertEqual((wm.width(), wm.height()), (40, 30))
        w.resize(50, 35)
        self.assertEqual((wm.width(), wm.height()), (50, 35))
        self.assertEqual(error(lambda: QPaintDeviceMetrics(None)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_metrics_of_a_device_that_went(self):
        pm, w = QPixmap(16, 8), QWidget()
        metrics = [QPaintDeviceMetrics(pm), QPaintDeviceMetrics(w)]
        metrics.append(QPaintDeviceMetrics(metrics[0]))
        del pm, w
        for m in metrics:
            with self.subTest(m=m):
                self.assertEqual(error(m.width), DELETED)
                self.assertEqual(error(m.height), DELETED)

    def test_printer_writes_a_pdf_in_the_documents_folder(self):
        home = tempfile.mkdtemp(prefix="qt_painting-home-")
        app_dir = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "def main(argv):\n"
            "    app = QApplication(['printing'])\n"
            "    printer = QPrinter()\n"
            "    p = QPainter()\n"
            "    print(p.begin(printer))\n"
            "    p.drawText(10, 10, 200, 40, Qt.AlignLeft, 'first page')\n"
            "    print(printer.newPage())\n"
            "    p.drawText(10, 10, 200, 40, Qt.AlignLeft, 'second page')\n"
            "    print(p.end())\n"
            "    m = QPaintDeviceMetrics(printer)\n"
            "    print(m.width() > 0 and m.height() > m.width())\n")})
        done = qthost_test.run_qthost(app_dir, env={"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                                                    "XDG_DOCUMENTS_DIR": None})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.split(), ["True"] * 4)
        docs = os.path.join(home, "Documents")
        pdfs = [n for n in os.listdir(docs) if n.endswith(".pdf")]
        self.assertEqual(len(pdfs), 1, os.listdir(docs))
        with open(os.path.join(docs, pdfs[0]), "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"%PDF"))
        self.assertEqual(data.count(b"/Type /Page\n") + data.count(b"/Type /Page\r") + data.count(b"/Type /Page "), 2)

    def test_setup_dialog_answers_the_user(self):
        import subprocess
        import threading

        def answer(key, done):
            # Until the dialog has gone, bring this process's print dialog
            # forward and press the key in it.
            while not done.wait(0.3):
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(os.getpid()),
                                        "--name", "Print"], capture_output=True, text=True, timeout=10)
                for window in found.stdout.split():
                    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", key],
                                   capture_output=True, timeout=10)
        printer = QPrinter()
        parent = QWidget()
        for key, expected, arg in (("Escape", False, parent), ("Return", True, None)):
            with self.subTest(key=key):
                done = threading.Event()
                presser = threading.Thread(target=answer, args=(key, done))
                presser.start()
                try:
                    result = printer.setup(arg) if arg is not None else printer.setup()
                finally:
                    done.set()
                    presser.join()
                self.assertEqual(result, expected)

    def test_printer_modes(self):
        self.assertEqual((QPrinter.ScreenResolution, QPrinter.PrinterResolution, QPrinter.HighResolution,
                          QPrinter.Compatible), (0, 1, 2, 3))
        for mode in (0, 1, 2, 3):
            with self.subTest(mode=mode):
                printer = QPrinter(mode)
                self.assertGreater(QPaintDeviceMetrics(printer).width(), 0)


class RichText(unittest.TestCase):
    def test_layout_to_a_width(self):
        t = QSimpleRichText("<qt>some <b>rich</b> text that wraps when it is laid out narrow</qt>", QFont("Sans", 10))
        wide = t.height()
        t.setWidth(None, 200)
        self.assertEqual(t.width(), 200)
        t.setWidth(QPainter(), 60)
        self.assertGreater(t.height(), wide)
        t.adjustSize()
        self.assertGreater(t.width(), 0)
        pm = QPixmap(10, 10)
        p = QPainter(pm)
        t.setWidth(p, 100)
        self.assertEqual(t.width(), 100)
        p.end()
        with_sheet = QSimpleRichText(QString("x"), QFont(), QString.null, QStyleSheet())
        self.assertGreater(with_sheet.height(), 0)

    def test_draw_with_colour_group_and_paper(self):
        t = QSimpleRichText("<qt><b>XXXXXXXX</b></qt>", QFont("Sans", 14))
        t.setWidth(None, 100)
        cg = QColorGroup()
        cg.setColor(QColorGroup.Text, Qt.red)
        pm = QPixmap(120, 60)
        pm.fill(Qt.white)
        p = QPainter(pm)
        t.draw(p, 10, 10, QRect(0, 0, 120, 60), cg, QBrush(Qt.blue))
        t.draw(p, 10, 40, QRect(0, 40, 120, 20), cg)  # no paper: the white stays
        p.end()
        px = pixels(pm)
        self.assertEqual((px[10, 10], px[9, 9]), (BLUE, WHITE))
        self.assertTrue(any(r > 200 and g < 60 for (x, y), (r, g, b) in px.items() if y < 40), "no red text")
        self.assertTrue(any(r > 200 and g < 60 and b < 60 for (x, y), (r, g, b) in px.items() if y >= 40),
                        "no red text without paper")
        self.assertEqual(px[119, 50], WHITE)

    def test_draw_needs_a_painter(self):
        t = QSimpleRichText("x", QFont())
        kind, _ = error(lambda: t.draw(None, 0, 0, QRect(0, 0, 5, 5), None))
        self.assertEqual(kind, "RuntimeError")


class OpaqueAndObjectClasses(unittest.TestCase):
    def test_rich_text_internals_cannot_be_made(self):
        for cls in (QTextCursor, QTextDocument):
            with self.subTest(cls=cls.__name__):
                self.assertEqual(error(cls), ("TypeError", f"{cls.__name__} is an abstract class and cannot be explicitly instanciated"))

    def test_style_sheet_with_a_parent_is_owned_by_qt(self):
        import gc
        import weakref

        class Sheet(QStyleSheet):
            pass
        parent = QObject()
        sheet = Sheet(parent, "sheet")
        ref = weakref.ref(sheet)
        del sheet
        gc.collect()
        self.assertIsNotNone(ref(), "Qt's sheet lost its Python object")
        del parent
        gc.collect()
        self.assertIsNone(ref())
        alone = weakref.ref(Sheet())
        gc.collect()
        self.assertIsNone(alone())

    def test_style_sheet_protected_members(self):
        s = QStyleSheet()
        self.assertIsNone(s.sender())
        self.assertEqual(error(lambda: s.customEvent(None)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        s.customEvent(QCustomEvent(1000))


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
        grabbed = pixels(QPixmap.grabWindow(w.winId()))
        self.assertEqual((grabbed[5, 0], grabbed[15, 15], grabbed[65, 15]), (RED, BLUE, GREEN))
        part = QPixmap.grabWindow(w.winId(), 10, 10, 5, 5)
        self.assertEqual((part.width(), part.height()), (5, 5))
        self.assertEqual(set(pixels(part).values()), {BLUE})
        self.assertIsInstance(QPixmap.grabWindow(None), QPixmap)
        # The real window on the display shows the same picture.
        shot = qthost_test.screenshot("qt_painting_widget", int(w.winId()))
        self.assertTrue(os.path.getsize(shot) > 0)
        w.hide()


class PaintingOutsidePaintEvents(unittest.TestCase):
    def test_drawing_appears_at_the_next_paint(self):
        w = PaintedWidget()
        w.resize(80, 60)
        w.show()
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or w.painted, 5))
        p = QPainter(w)
        p.setPen(Qt.green)
        p.drawLine(0, 59, 79, 59)
        self.assertTrue(p.end())
        px = pixels(QPixmap.grabWidget(w))
        self.assertEqual({px[x, 59] for x in range(80)}, {GREEN})
        self.assertEqual(px[5, 0], RED)  # the widget's own painting stays beneath
        w.hide()

    def test_a_widget_that_goes_ends_the_painter(self):
        w = QWidget()
        w.resize(50, 50)
        p = QPainter(w)
        del w
        p.drawLine(0, 0, 10, 10)
        self.assertFalse(p.end())



def _do(obj, name, *args):
    getattr(obj, name)(*args)
    return obj


def rgb(c):
    return (c.red(), c.green(), c.blue())


def main(argv):
    qthost_test.run(argv)
