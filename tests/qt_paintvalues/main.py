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
            ("brush without arguments", lambda: QBrush()),
            ("brush from an int", lambda: QBrush(3)),
            ("pen without arguments", lambda: QPen()),
            ("pen from a brush", lambda: QPen(QBrush(QColor(1, 2, 3)))),
        ]:
            with self.subTest(name):
                self.assertRaises(TypeError, call)
        # None fits the copy form's type and is refused when converted.
        self.assertEqual(error(lambda: QColor(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))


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


class Metrics(unittest.TestCase):
    def test_width_of_a_prefix(self):
        m = QFontMetrics(QFont("Sans", 12))
        for text in ["", "a", "hello world", "caf\xe9", "\U0001F600x"]:
            with self.subTest(text=text):
                whole = m.width(text)
                self.assertEqual(m.width(text, -1), whole)
                self.assertEqual(m.width(QString(text), len(text) + 5), whole)
                self.assertEqual(m.width(text, 0), 0)
        self.assertEqual(m.width("hello", 2), m.width("he"))
        self.assertGreater(m.width("hello"), m.width("he"))
        self.assertGreater(m.height(), 0)
        self.assertGreaterEqual(m.lineSpacing(), m.height())
        self.assertGreaterEqual(m.lineWidth(), 1)
        self.assertEqual(QFontMetrics(m).height(), m.height())

    def test_font_info(self):
        i = QFontInfo(QFont("Sans", 12, QFont.Bold, True))
        self.assertIsInstance(i.family(), QString)
        self.assertTrue(i.bold())
        self.assertGreater(i.weight(), 50)
        self.assertTrue(i.italic())
        self.assertFalse(QFontInfo(QFont("Sans", 12)).bold())
        self.assertEqual(QFontInfo(i).italic(), True)
        for name in ("pixelSize", "pointSize"):
            self.assertGreater(getattr(i, name)(), 0, name)
        for name in ("underline", "strikeOut", "fixedPitch", "exactMatch"):
            self.assertIsInstance(getattr(i, name)(), bool, name)

    def test_refused_before_the_application(self):
        # Qt 6 would end the process; Python gets an exception instead.
        app_dir = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "def main(argv):\n"
            "    for make in (lambda: QFontMetrics(QFont('Sans')), lambda: QFontInfo(QFont('Sans')),\n"
            "                 lambda: QCursor(), lambda: QCursor(3)):\n"
            "        try:\n"
            "            make()\n"
            "        except RuntimeError as e:\n"
            "            print('refused:', e)\n")})
        r = qthost_test.run_qthost(app_dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), [
            "refused: QFontMetrics needs a QApplication", "refused: QFontInfo needs a QApplication",
            "refused: QCursor needs a QApplication", "refused: QCursor needs a QApplication"])


class Cursors(unittest.TestCase):
    def test_shapes(self):
        for shape in list(range(16)) + [Qt.BitmapCursor]:
            with self.subTest(shape=shape):
                QCursor(shape).setShape(Qt.ArrowCursor)
                QCursor().setShape(shape)
        for shape in (-1, 16, 21, 23, 25):
            with self.subTest(shape=shape):
                self.assertRaises(ValueError, QCursor, shape)
                self.assertRaises(ValueError, QCursor().setShape, shape)
        self.assertEqual((QCursor.IbeamCursor, QCursor.WhatsThisCursor), (4, 15))

    def test_hot_spot_and_position(self):
        c = QCursor(QCursor(Qt.CrossCursor))
        self.assertIsInstance(c.hotSpot(), QPoint)
        p = QCursor.pos()
        self.assertIsInstance(p, QPoint)
        self.assertIsNot(QCursor.pos(), p)


class ColourGroups(unittest.TestCase):
    ROLES = ["foreground", "button", "light", "midlight", "dark", "mid", "text", "brightText", "buttonText",
             "base", "background", "shadow", "highlight", "highlightedText", "link", "linkVisited"]

    def test_roles(self):
        g = QColorGroup()
        self.assertEqual(QColorGroup.NColorRoles, 16)
        for role, accessor in enumerate(self.ROLES):
            with self.subTest(accessor):
                self.assertEqual(getattr(QColorGroup, accessor[0].upper() + accessor[1:]), role)
                self.assertEqual(rgb(getattr(g, accessor)()), (0, 0, 0))
                g.setColor(role, QColor(role, 2 * role, 3 * role))
                self.assertEqual(rgb(getattr(g, accessor)()), (role, 2 * role, 3 * role))
                self.assertEqual(rgb(getattr(QColorGroup, accessor)(g)), (role, 2 * role, 3 * role))
                self.assertEqual(rgb(g.color(role)), (role, 2 * role, 3 * role))
                self.assertEqual(rgb(g.brush(role).color()), (role, 2 * role, 3 * role))
        g.setBrush(QColorGroup.Base, QBrush(QColor(9, 9, 9)))
        copy = QColorGroup(g)
        copy.setColor(QColorGroup.Base, QColor(1, 1, 1))
        self.assertEqual((rgb(g.base()), rgb(copy.base())), ((9, 9, 9), (1, 1, 1)))
        for name, call in [("role 16", lambda: g.color(16)), ("role -1", lambda: g.setColor(-1, QColor(1, 1, 1)))]:
            with self.subTest(name):
                self.assertRaises(ValueError, call)

    def test_brush_of_a_role_is_a_view(self):
        g = QColorGroup()
        b = g.brush(QColorGroup.Highlight)
        b.setColor(QColor(1, 2, 3))
        self.assertEqual(rgb(g.highlight()), (1, 2, 3))
        del g
        gc.collect()
        b.setColor(QColor(4, 5, 6))
        self.assertEqual(rgb(b.color()), (4, 5, 6))


class WithPixmaps(unittest.TestCase):
    def setUp(self):
        self.pm = QPixmap(10, 6)
        self.pm.fill(QColor(255, 0, 0))

    def test_brush_cursor_and_icon_set_from_a_pixmap(self):
        c = QColor(1, 2, 3)
        self.assertEqual(rgb(QBrush(c, self.pm).color()), (1, 2, 3))
        self.assertEqual(rgb(QBrush(QBrush(c, self.pm)).color()), (1, 2, 3))
        hot = QCursor(self.pm).hotSpot()
        self.assertEqual((hot.x(), hot.y()), (5, 3))
        hot = QCursor(self.pm, 1, 2).hotSpot()
        self.assertEqual((hot.x(), hot.y()), (1, 2))
        s = QIconSet(self.pm, QIconSet.Large)
        base = s.pixmap()
        self.assertIsInstance(base, QPixmap)
        self.assertIsNot(base, self.pm)
        self.assertEqual((base.width(), base.height()), (10, 6))
        big = QPixmap(40, 40)
        s.setPixmap(big, QIconSet.Small)
        s.setPixmap(big, QIconSet.Large, QIconSet.Disabled, QIconSet.On)
        self.assertEqual(QIconSet(s).pixmap().width(), 10)
        self.assertEqual((QIconSet.Automatic, QIconSet.Small, QIconSet.Large, QIconSet.Normal,
                          QIconSet.Disabled, QIconSet.Active, QIconSet.On, QIconSet.Off), (0, 1, 2, 0, 1, 2, 0, 1))
        for name, call, exc in [
            ("size 3", lambda: QIconSet(self.pm, 3), ValueError),
            ("mode -1", lambda: s.setPixmap(big, QIconSet.Small, -1), ValueError),
            ("no arguments", lambda: QIconSet(), TypeError),
            ("from a brush", lambda: QIconSet(QBrush(c)), TypeError),
        ]:
            with self.subTest(name):
                self.assertRaises(exc, call)

    def test_subclass_keeps_its_own_set_pixmap(self):
        # Python's own call finds the subclass's method first; through the
        # class it is Qt's implementation.
        class Icons(QIconSet):
            calls = []

            def setPixmap(self, pm, size, mode=QIconSet.Normal, state=QIconSet.Off):
                self.calls.append((size, mode, state))
                QIconSet.setPixmap(self, pm, size, mode, state)

        s = Icons(self.pm)
        s.setPixmap(self.pm, QIconSet.Small)
        QIconSet.setPixmap(s, self.pm, QIconSet.Large)
        self.assertEqual(Icons.calls, [(1, 0, 1)])


def main(argv):
    qthost_test.run(argv)
