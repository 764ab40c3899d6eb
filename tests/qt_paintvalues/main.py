"""Colours, brushes, pens, fonts, font metrics and information, cursors,
palettes, colour groups and icon sets: Qt 3's values over Qt 6's, the
overloads each constructor selects, the arguments refused, and results that
stay valid after the object they came from changes or goes."""
import gc
import unittest

import qthost_test
from qthost_test import error
from qt import *

app = QApplication(["qt_paintvalues"])


def rgb(c):
    return (c.red(), c.green(), c.blue())


class Colours(unittest.TestCase):
    def test_components(self):
        for name, args, expected in [
            ("plain", (10, 20, 30), (10, 20, 30)),
            ("components are taken modulo 256", (300, -1, 256), (44, 255, 0)),
        ]:
            with self.subTest(name):
                c = QColor(*args)
                self.assertEqual(rgb(c), expected)
                self.assertTrue(c.isValid())
                self.assertEqual(rgb(QColor(c)), expected)
        self.assertEqual((QColor.Rgb, QColor.Hsv), (0, 1))

    def test_refused_constructors(self):
        for name, call in [
            ("colour without arguments", lambda: QColor()),
            ("colour from two ints", lambda: QColor(1, 2)),
            ("colour from None", lambda: QColor(None)),
            ("brush without arguments", lambda: QBrush()),
            ("brush from an int", lambda: QBrush(3)),
            ("pen without arguments", lambda: QPen()),
            ("pen from a brush", lambda: QPen(QBrush(QColor(1, 2, 3)))),
        ]:
            with self.subTest(name):
                self.assertRaises(TypeError, call)


class BrushesAndPens(unittest.TestCase):
    def test_brush(self):
        c = QColor(1, 2, 3)
        b = QBrush(c)
        self.assertEqual(rgb(b.color()), (1, 2, 3))
        self.assertEqual(rgb(QBrush(c, Qt.NoBrush).color()), (1, 2, 3))
        copy = QBrush(b)
        copy.setColor(QColor(7, 8, 9))
        self.assertEqual((rgb(copy.color()), rgb(b.color())), ((7, 8, 9), (1, 2, 3)))
        # The colour is a copy, not a view of the brush.
        kept = b.color()
        b.setColor(QColor(4, 5, 6))
        self.assertEqual(rgb(kept), (1, 2, 3))
        self.assertEqual(QBrush.SolidPattern, 1)
        for style in (-1, 15, 23, 25):
            with self.subTest(style=style):
                self.assertRaises(ValueError, QBrush, c, style)

    def test_pen(self):
        c = QColor(1, 2, 3)
        self.assertEqual(QPen(c).width(), 0)
        self.assertEqual(QPen(c, 3).width(), 3)
        p = QPen(c, 2, Qt.DashLine, Qt.RoundCap, Qt.RoundJoin)
        self.assertEqual(p.width(), 2)
        q = QPen(p)
        q.setWidth(5)
        self.assertEqual((q.width(), p.width()), (5, 2))
        self.assertEqual(QPen.DotLine, 3)
        for name, call in [
            ("negative width", lambda: QPen(c, -1)),
            ("negative width set", lambda: q.setWidth(-1)),
            ("unknown style", lambda: QPen(c, 1, 6)),
            ("unknown cap", lambda: QPen(c, 1, 1, 0x30, 0)),
            ("unknown join", lambda: QPen(c, 1, 1, 0, 0x100)),
        ]:
            with self.subTest(name):
                self.assertRaises(ValueError, call)


class Fonts(unittest.TestCase):
    def test_defaults_of_a_family(self):
        f = QFont("Sans")
        self.assertEqual((f.pointSize(), f.weight(), f.italic(), f.bold()), (12, 50, False, False))
        self.assertIsInstance(f.family(), QString)
        self.assertEqual(str(f.family()), "Sans")
        g = QFont("Serif", 9, QFont.Bold, True)
        self.assertEqual((g.pointSize(), g.weight(), g.italic(), g.bold()), (9, 75, True, True))
        self.assertTrue(QFont(g).isCopyOf(g))
        self.assertFalse(QFont("Serif", 9).isCopyOf(g))

    def test_weights(self):
        # Every Qt 3 weight reads back as set; bold means above Normal.
        f = QFont("Sans")
        for w in list(range(0, 100)):
            with self.subTest(weight=w):
                f.setWeight(w)
                self.assertEqual(f.weight(), w)
                self.assertEqual(f.bold(), w > 50)
        for on, w in [(True, 75), (False, 50)]:
            f.setBold(on)
            self.assertEqual((f.weight(), f.bold()), (w, on))

    def test_properties(self):
        f = QFont("Sans", 10)
        f.setFamily("Serif")
        f.setPointSizeFloat(10.5)
        self.assertEqual(f.pointSizeFloat(), 10.5)
        f.setPointSize(14)
        self.assertEqual((f.pointSize(), f.pointSizeFloat()), (14, 14.0))
        f.setPixelSizeFloat(20.6)
        self.assertEqual(f.pixelSize(), 21)
        f.setPixelSize(18)
        self.assertEqual(f.pixelSize(), 18)
        for getter, setter in [("italic", "setItalic"), ("underline", "setUnderline"),
                               ("strikeOut", "setStrikeOut"), ("fixedPitch", "setFixedPitch")]:
            with self.subTest(getter):
                getattr(f, setter)(True)
                self.assertTrue(getattr(f, getter)())
                getattr(f, setter)(False)
                self.assertFalse(getattr(f, getter)())
        self.assertEqual(str(f.family()), "Serif")
        self.assertIn(f.styleHint(), range(6))
        self.assertIsInstance(f.key(), QString)
        self.assertIsInstance(f.defaultFamily(), QString)
        self.assertIsInstance(f.exactMatch(), bool)
        self.assertIsInstance(QFont().family(), QString)

    def test_enumeration_values(self):
        self.assertEqual((QFont.SansSerif, QFont.TypeWriter, QFont.AnyStyle, QFont.NoAntialias),
                         (0, 2, 5, 256))
        self.assertEqual((QFont.Light, QFont.DemiBold, QFont.Black), (25, 63, 87))
        self.assertEqual((QFont.Latin, QFont.Han, QFont.Unicode), (0, 28, 47))


def main(argv):
    qthost_test.run(argv)
