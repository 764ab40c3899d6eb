"""Frames and labels inside qthost: the Qt 3 frame of each shape and shadow as
Qt paints it, Python overrides reached from Qt's own calls, label contents,
constructors and ownership."""
import gc
import os
import subprocess
import tempfile
import unittest
import weakref

import qthost_test
from qthost_test import DELETED, error, stderr
from qtgui import settle
from qt import *

app = QApplication(["qt_frame"])
WORK = tempfile.mkdtemp(prefix="qt_frame-")
RED, BLUE = (255, 0, 0), (0, 0, 255)


def pixels(widget):
    """The widget's pixels as Qt paints them, {(x, y): (r, g, b)}, read back through a PPM file."""
    settle()
    return qthost_test.pixmap_pixels(QPixmap.grabWidget(widget))


def gif(colour, size, hold=0):
    """A one-frame GIF of one colour: each pixel is coded after a clear code,
    so every code keeps the minimum width (3 bits). With `hold` (in 1/100 s)
    the frame carries that delay, so a movie playing it runs that long."""
    palette = [colour, (0, 0, 0), (255, 255, 255), (128, 128, 128)]
    out = bytearray(b"GIF89a" + size.to_bytes(2, "little") * 2 + bytes([0xF1, 0, 0]))
    for c in palette:
        out += bytes(c)
    if hold:
        out += b"\x21\xf9\x04\x00" + hold.to_bytes(2, "little") + b"\x00\x00"
    out += b"\x2c" + bytes(4) + size.to_bytes(2, "little") * 2 + b"\x00\x02"
    codes = [4, 0] * (size * size) + [5]
    bits = "".join(format(c, "03b")[::-1] for c in codes)
    bits += "0" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return bytes(out + b"\x00\x3b")


def lum(rgb):
    return sum(rgb)


def inside(rect):
    x, y, w, h = rect.rect()
    return {(i, j) for i in range(x, x + w) for j in range(y, y + h)}


def ring(w, h, width):
    return {(x, y) for x in range(w) for y in range(h) if min(x, y, w - 1 - x, h - 1 - y) < width}


def dark_columns(px, threshold=300):
    """The x positions of pixels clearly darker than the background (text)."""
    return {x for (x, _), rgb in px.items() if lum(rgb) < threshold}


class FrameDrawing(unittest.TestCase):
    W, H = 24, 16

    def test_each_shape_and_shadow(self):
        shapes = ["NoFrame", "Box", "Panel", "WinPanel", "HLine", "VLine", "StyledPanel", "PopupPanel",
                  "MenuBarPanel", "ToolBarPanel", "LineEditPanel", "TabWidgetPanel"]
        shadows = ["Plain", "Raised", "Sunken"]
        top = QWidget()
        top.resize(len(shapes) * 30 + 4, len(shadows) * 22 + 4)
        frames = {}
        for i, shape in enumerate(shapes):
            for j, shadow in enumerate(shadows):
                f = QFrame(top)
                f.setGeometry(4 + 30 * i, 4 + 22 * j, self.W, self.H)
                f.setFrameStyle(getattr(QFrame, shape) | getattr(QFrame, shadow))
                frames[shape, shadow] = f
        top.show()
        settle()
        QPixmap.grabWidget(top).save(os.path.join(ARTIFACTS, "frames.png"), "PNG")
        W, H = self.W, self.H
        for (shape, shadow), f in frames.items():
            with self.subTest(shape=shape, shadow=shadow):
                self.assertEqual((f.frameShape(), f.frameShadow()), (getattr(QFrame, shape), getattr(QFrame, shadow)))
                px = pixels(f)
                bg = px[3, 3]
                top_mid, bottom_mid = px[W // 2, 0], px[W // 2, H - 1]
                left_mid, right_mid = px[0, H // 2], px[W - 1, H // 2]
                if shape in ("NoFrame", "Box", "Panel", "WinPanel", "StyledPanel"):
                    # Nothing is drawn inside the frame (the style's panels may shade it).
                    self.assertEqual({px[p] for p in inside(f.contentsRect())}, {bg})
                if shape == "NoFrame":
                    self.assertEqual(set(px.values()), {bg})
                elif shape in ("HLine", "VLine"):
                    across = [(x, H // 2) for x in range(W)] if shape == "HLine" else [(W // 2, y) for y in range(H)]
                    before = [(x, y - 1) for x, y in across] if shape == "HLine" else [(x - 1, y) for x, y in across]
                    if shadow == "Plain":
                        self.assertEqual(len({px[p] for p in across}), 1)
                        self.assertLess(lum(px[across[0]]), lum(bg))
                        self.assertEqual({px[p] for p in before}, {bg})
                    else:
                        # Two shaded lines: light above dark when raised, the reverse when sunken.
                        upper, lower = px[before[W // 2 if shape == "HLine" else H // 2]], px[across[len(across) // 2]]
                        self.assertNotEqual(upper, lower)
                        self.assertEqual(lum(upper) > lum(lower), shadow == "Raised")
                    far = (W // 2, 1) if shape == "HLine" else (1, H // 2)
                    self.assertEqual(px[far], bg)
                elif shadow == "Plain" and shape in ("Box", "Panel", "WinPanel", "StyledPanel"):
                    width = 2 if shape == "WinPanel" else 1
                    edge = {px[p] for p in ring(W, H, width)}
                    self.assertEqual(len(edge), 1, edge)
                    self.assertLess(lum(edge.pop()), lum(bg))
                    self.assertEqual(f.frameWidth(), width)
                elif shape in ("Box", "Panel", "WinPanel"):
                    self.assertEqual(lum(top_mid) > lum(bottom_mid), shadow == "Raised")
                    self.assertEqual(lum(left_mid) > lum(right_mid), shadow == "Raised")
                    self.assertNotEqual(top_mid, bottom_mid)
                elif shape in ("PopupPanel", "LineEditPanel", "TabWidgetPanel"):
                    # Drawn by the style: something on the edge.
                    self.assertNotEqual({px[p] for p in ring(W, H, 1)}, {bg})

    def test_widths_margin_and_frame_rect(self):
        # (style, line width, mid-line width, margin) -> frame width, as Qt 3 counts it
        cases = [
            (QFrame.Box | QFrame.Plain, 3, 0, 0, 3),
            (QFrame.Box | QFrame.Sunken, 2, 1, 0, 5),
            (QFrame.Panel | QFrame.Raised, 2, 4, 0, 2),
            (QFrame.WinPanel | QFrame.Sunken, 5, 0, 0, 2),
            (QFrame.NoFrame, 3, 0, 4, 4),
            (QFrame.Box | QFrame.Plain, 1, 0, 2, 3),
        ]
        for style, lw, mid, margin, width in cases:
            with self.subTest(style=style, lw=lw, mid=mid, margin=margin):
                f = QFrame()
                f.resize(30, 20)
                f.setFrameStyle(style)
                f.setLineWidth(lw)
                f.setMidLineWidth(mid)
                f.setMargin(margin)
                self.assertEqual((f.lineWidth(), f.midLineWidth(), f.margin(), f.frameWidth()), (lw, mid, margin, width))
                self.assertEqual(f.contentsRect().rect(), (width, width, 30 - 2 * width, 20 - 2 * width))
        f = QFrame()
        f.resize(30, 20)
        f.setFrameStyle(QFrame.Box | QFrame.Plain)
        f.setFrameRect(QRect(4, 3, 10, 8))
        self.assertEqual((f.frameRect().rect(), f.contentsRect().rect()), ((4, 3, 10, 8), (5, 4, 8, 6)))
        px = pixels(f)
        self.assertLess(lum(px[4, 3]), lum(px[0, 0]))
        self.assertEqual(px[3, 3], px[0, 0])
        self.assertEqual(error(lambda: f.setFrameRect(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_line_size_hints(self):
        cases = [(QFrame.HLine, (-1, 3)), (QFrame.VLine, (3, -1)), (QFrame.Box, (-1, -1))]
        for shape, expected in cases:
            with self.subTest(shape=shape):
                f = QFrame()
                f.setFrameShape(shape)
                self.assertEqual((f.sizeHint().width(), f.sizeHint().height()), expected)


class FrameOverrides(unittest.TestCase):
    def test_shape_and_shadow_reach_a_python_set_frame_style(self):
        class F(QFrame):
            def __init__(self):
                QFrame.__init__(self)
                self.seen = []
            def setFrameStyle(self, style):
                self.seen.append(style)
                QFrame.setFrameStyle(self, style)
        f = F()
        QFrame.setFrameStyle(f, QFrame.Box | QFrame.Raised)   # Qt's code, not the override
        self.assertEqual((f.seen, f.frameStyle()), ([], QFrame.Box | QFrame.Raised))
        f.setFrameShape(QFrame.Panel)
        f.setFrameShadow(QFrame.Sunken)
        self.assertEqual(f.seen, [QFrame.Panel | QFrame.Raised, QFrame.Panel | QFrame.Sunken])
        self.assertEqual(f.frameStyle(), QFrame.Panel | QFrame.Sunken)
        f.setFrameStyle(QFrame.Box)      # ordinary attribute lookup finds the Python method
        self.assertEqual(f.seen[-1], QFrame.Box)

    def test_python_set_frame_style_decides(self):
        class Refusing(QFrame):
            def setFrameStyle(self, style):
                pass
        class Bad(QFrame):
            def setFrameStyle(self, style):
                QFrame.setFrameStyle(self, style)
                return 1
        r = Refusing()
        r.setFrameShape(QFrame.Box)
        self.assertEqual(r.frameStyle(), QFrame.NoFrame)
        b = Bad()
        with stderr() as err:
            b.setFrameShape(QFrame.Box)
        self.assertIn("TypeError: Invalid result type from QFrame.setFrameStyle()", err.getvalue())
        self.assertEqual(b.frameShape(), QFrame.Box)

    def test_draw_contents_and_draw_frame_on_repaint(self):
        def filler(base):
            class Filled(base):
                def drawContents(self, p):
                    self.painters.append(type(p).__name__)
                    p.fillRect(0, 0, 100, 100, QBrush(QColor(255, 0, 0)))
            return Filled
        for base in (QFrame, QLabel):
            with self.subTest(base=base.__name__):
                f = filler(base)(None)
                f.painters = []
                f.setFrameStyle(QFrame.Box | QFrame.Plain)
                f.setLineWidth(2)
                f.resize(20, 14)
                f.show()
                px = pixels(f)
                self.assertIn("QPainter", f.painters)
                # The contents are clipped to the contents rectangle; the frame stays.
                self.assertEqual({px[p] for p in inside(f.contentsRect())}, {RED})
                self.assertNotIn(RED, {px[p] for p in ring(20, 14, 2)})
                f.hide()

        class NoFrameDrawn(QFrame):
            def drawFrame(self, p):
                self.drawn = True
        g = NoFrameDrawn()
        g.setFrameStyle(QFrame.Box | QFrame.Plain)
        g.resize(20, 14)
        g.show()
        px = pixels(g)
        self.assertTrue(g.drawn)
        self.assertEqual(len(set(px.values())), 1)
        g.hide()

    def test_handler_messages_name_qframe(self):
        class L(QLabel):
            def drawContents(self, p):
                return True
        label = L(None)
        label.show()
        with stderr() as err:
            pixels(label)
        self.assertIn("TypeError: Invalid result type from QFrame.drawContents()", err.getvalue())
        label.hide()

    def test_protected_paint_event_reaches_qt_code_on_any_frame(self):
        class F(QFrame):
            def paintEvent(self, e):
                self.calls += 1
                QFrame.paintEvent(self, e)
        class L(QLabel):
            def paintEvent(self, e):
                self.calls += 1
                QFrame.paintEvent(self, e)      # the frame's code on a label: frame, then contents
        f, label = F(), L("xxxxx", None)
        for w in (f, label):
            w.calls = 0
            w.setFrameStyle(QFrame.Box | QFrame.Plain)
            w.resize(40, 20)
            w.show()
        pf, pl = pixels(f), pixels(label)
        self.assertGreater(f.calls, 0)
        self.assertEqual(len({pf[p] for p in ring(40, 20, 1)}), 1)
        self.assertLess(lum(pf[0, 0]), lum(pf[20, 10]))
        self.assertTrue(dark_columns({p: v for p, v in pl.items() if p in inside(label.contentsRect())}))
        for w in (f, label):
            w.hide()

    def test_protected_methods_refuse_none_and_run_without_a_window(self):
        for cls in (QFrame, QLabel):
            w = (QFrame if cls is QFrame else lambda: QLabel(None))()
            for name in ("paintEvent", "drawContents", "drawFrame", "mousePressEvent", "resizeEvent", "keyPressEvent"):
                with self.subTest(cls=cls.__name__, name=name):
                    self.assertEqual(error(lambda: getattr(cls, name)(w, None)),
                                     ("RuntimeError", "Cannot pass None as argument 1 in this call"))
            with self.subTest(cls=cls.__name__, name="events"):
                e = QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), 1, 0)
                self.assertIsNone(cls.mousePressEvent(w, e))
                self.assertIsNone(cls.resizeEvent(w, QResizeEvent(QSize(5, 5), QSize(1, 1))))
                self.assertIsNone(cls.paintEvent(w, QPaintEvent(QRect(0, 0, 5, 5))))
                self.assertIs(cls.focusNextPrevChild(w, 1), False)
                pm = QPixmap(10, 10)
                p = QPainter(pm)
                self.assertIsNone(cls.drawFrame(w, p))
                self.assertIsNone(cls.drawContents(w, p))
                p.end()

    def test_size_hint_asked_by_qt(self):
        class F(QFrame):
            def sizeHint(self):
                self.asked += 1
                return QSize(123, 45)
        class L(QLabel):
            def sizeHint(self):
                self.asked += 1
                return QSize(87, 31)
        for w, size in ((F(), (123, 45)), (L("text", None), (87, 31))):
            with self.subTest(cls=type(w).__name__):
                w.asked = 0
                w.show()     # Qt sizes a window that was never resized from its size hint
                settle()
                self.assertGreater(w.asked, 0)
                qthost_test.wait_until(lambda: app.processEvents() or (w.width(), w.height()) == size, 2)
                self.assertEqual((w.width(), w.height()), size)
                self.assertNotEqual(type(w).__mro__[1].sizeHint(w).width(), size[0])   # Qt's own value
                w.hide()


class Labels(unittest.TestCase):
    def test_constructor_selection(self):
        top = QWidget()
        buddy = QWidget(top)
        cases = [
            ("a text alone needs a parent", lambda: QLabel("s"), "TypeError", None),
            ("text without parent", lambda: QLabel("s", None), "s", None),
            ("QString text with parent", lambda: QLabel(QString("q"), top), "q", top),
            ("widget and string are parent and name", lambda: QLabel(top, "s"), "", top),
            ("buddy, text and parent", lambda: QLabel(buddy, "&s", top), "&s", top),
            ("buddy may be None", lambda: QLabel(None, "t", top), "t", top),
            ("None is a top-level label", lambda: QLabel(None), "", None),
            ("name and flags", lambda: QLabel(top, "n", 0), "", top),
            ("too many arguments", lambda: QLabel(buddy, "s", top, "n", 0, 1), "TypeError", None),
        ]
        for name, make, text, parent in cases:
            with self.subTest(name):
                if text == "TypeError":
                    self.assertEqual(error(make)[0], "TypeError")
                    continue
                label = make()
                self.assertEqual(str(label.text()), text)
                self.assertIs(label.parent(), parent)

    def test_ownership(self):
        top = QLabel(None)
        child = weakref.ref(QLabel("child", top))
        gc.collect()
        self.assertIsNotNone(child())       # Qt owns it; its Python object lives with it
        kept = child()
        loose = weakref.ref(QLabel(None))
        gc.collect()
        self.assertIsNone(loose())
        del top
        gc.collect()
        settle()
        self.assertEqual(error(lambda: kept.text()), DELETED)

    def test_text_and_pixmap_are_drawn(self):
        text = QLabel("Hello", None)
        text.resize(120, 24)
        text.show()
        px = pixels(text)
        QPixmap.grabWidget(text).save(os.path.join(ARTIFACTS, "label-text.png"), "PNG")
        xs = dark_columns(px)
        self.assertTrue(xs)
        self.assertLess(max(xs), 60)        # Qt 3's default: the leading edge
        self.assertIsNone(text.pixmap())
        self.assertIsNone(text.movie())

        pm = QPixmap(8, 6)
        pm.fill(QColor(255, 0, 0))
        label = QLabel(None)
        label.resize(30, 30)
        label.setPixmap(pm)
        label.show()
        px = pixels(label)
        QPixmap.grabWidget(label).save(os.path.join(ARTIFACTS, "label-pixmap.png"), "PNG")
        red = {p for p, rgb in px.items() if rgb == RED}
        self.assertEqual(red, {(x, y) for x in range(8) for y in range(12, 18)})   # left, vertically centred
        shown = label.pixmap()
        self.assertEqual((shown.width(), shown.height()), (8, 6))
        label.setText("now text")
        self.assertIsNone(label.pixmap())
        self.assertEqual((shown.width(), shown.height(), shown.isNull()), (8, 6, False))   # a copy, still valid
        del label
        gc.collect()
        self.assertEqual(shown.width(), 8)
        text.hide()

    def test_movie_is_shown_and_shared(self):
        path = os.path.join(WORK, "blue.gif")
        with open(path, "wb") as f:
            f.write(gif(BLUE, 6, hold=3000))   # still playing when it is paused below
        label = QLabel(None)
        label.resize(30, 30)
        label.setMovie(QMovie(path))   # the label keeps its own handle on the movie
        gc.collect()
        label.show()
        qthost_test.wait_until(lambda: BLUE in pixels(label).values(), 3)
        blue = {p for p, rgb in pixels(label).items() if rgb == BLUE}
        self.assertEqual(blue, {(x, y) for x in range(6) for y in range(12, 18)})
        self.assertIsNone(label.pixmap())
        held = label.movie()
        self.assertEqual(type(held).__name__, "QMovie")
        held.pause()                      # a handle on the same animation
        self.assertTrue(label.movie().paused())
        label.setText("text")
        self.assertIsNone(label.movie())
        self.assertTrue(held.paused())
        label.hide()

    def test_set_text_from_qt_reaches_python(self):
        class L(QLabel):
            def __init__(self):
                QLabel.__init__(self, None)
                self.seen = []
            def setText(self, t):
                self.seen.append(str(t))
                QLabel.setText(self, t)
        label = L()
        o = QObject()
        self.assertIs(QObject.connect(o, "2objectNameChanged(const QString&)", label, "1setText(const QString&)"), True)
        o.setName("from Qt")
        self.assertEqual((label.seen, str(label.text())), (["from Qt"], "from Qt"))
        QLabel.setText(label, "direct")          # Qt's own code
        self.assertEqual((label.seen, str(label.text())), (["from Qt"], "direct"))
        label.setText("lookup")                  # the Python method
        self.assertEqual(label.seen[-1], "lookup")

    def test_python_set_alignment_decides(self):
        class Ignoring(QLabel):
            def setAlignment(self, a):
                return 1
        class Passing(QLabel):
            def setAlignment(self, a):
                QLabel.setAlignment(self, a)
        for cls, right in ((Ignoring, False), (Passing, True)):
            with self.subTest(cls=cls.__name__):
                label = cls("Hi", None)
                label.resize(120, 24)
                box = QCheckBox(None)
                # Checking the box emits stateChanged(2), and 2 is Qt 3's AlignRight.
                QObject.connect(box, "2stateChanged(int)", label, "1setAlignment(int)")
                with stderr() as err:
                    box.setChecked(1)
                self.assertEqual("TypeError: Invalid result type from QLabel.setAlignment()" in err.getvalue(), not right)
                label.show()
                self.assertEqual(min(dark_columns(pixels(label))) > 60, right)
                label.hide()

    def test_alignment_and_formats(self):
        label = QLabel("Hi", None)
        label.resize(120, 24)
        label.show()
        cases = [("right", Qt.AlignRight, lambda xs: min(xs) > 60),
                 ("centre", Qt.AlignCenter, lambda xs: 30 < min(xs) and max(xs) < 90),
                 ("left", Qt.AlignLeft, lambda xs: max(xs) < 60)]
        for name, align, check in cases:
            with self.subTest(name):
                label.setAlignment(align)
                self.assertTrue(check(dark_columns(pixels(label))))
        label.setTextFormat(Qt.RichText)
        label.setText("<b>x</b>")
        self.assertTrue(dark_columns(pixels(label)))
        label.setTextFormat(99)        # not a format: taken as automatic
        label.hide()

    def test_buddy_takes_the_focus(self):
        class Keys(QWidget):
            def keyPressEvent(self, e):
                self.keys.append(e.key())
        top = QWidget()
        top.resize(200, 60)
        edit, other = Keys(top), Keys(top)
        for w, x in ((edit, 100), (other, 160)):
            w.keys = []
            w.setGeometry(x, 10, 30, 20)
            w.setFocusPolicy(QWidget.StrongFocus)
        label = QLabel(edit, "&Name", top)
        label.setGeometry(5, 10, 80, 20)
        top.show()
        top.setActiveWindow()
        qthost_test.wait_until(lambda: app.processEvents() or top.isActiveWindow(), 5)

        def typed_after_alt_n():
            """Which widget a key typed after Alt+N reaches."""
            other.setFocus()
            settle()
            for w in (edit, other):
                w.keys = []
            subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+n", "x"], check=True, timeout=10)
            # Alt alone reaches the focus widget as a key of its own: wait for the X.
            x = Qt.Key_X
            qthost_test.wait_until(lambda: app.processEvents() or x in edit.keys or x in other.keys, 3)
            return edit if x in edit.keys else other if x in other.keys else None

        self.assertIs(typed_after_alt_n(), edit)
        label.setBuddy(None)
        self.assertIs(typed_after_alt_n(), other)
        top.hide()


ARTIFACTS = qthost_test.ARTIFACTS
os.makedirs(ARTIFACTS, exist_ok=True)


def main(argv):
    qthost_test.run(argv)
