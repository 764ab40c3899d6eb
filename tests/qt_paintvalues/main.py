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
        # QColor(r, g, b) as setRgb: "The color is left invalid if any or the
        # arguments are illegal" (outside 0..255), and an invalid colour has
        # "the RGB value (0, 0, 0)".
        M, m = 2**31 - 1, -2**31
        for name, args, valid, expected in [
            ("plain", (10, 20, 30), True, (10, 20, 30)),
            ("the range's ends", (0, 255, 0), True, (0, 255, 0)),
            ("red above 255", (300, 0, 0), False, (0, 0, 0)),
            ("red of -1", (-1, 0, 0), False, (0, 0, 0)),
            ("green of 256", (0, 256, 0), False, (0, 0, 0)),
            ("one illegal component leaves the others", (10, 20, -30), False, (0, 0, 0)),
            ("the 32-bit limits", (M, m, 0), False, (0, 0, 0)),
        ]:
            with self.subTest(name):
                c = QColor(*args)
                self.assertEqual((c.isValid(), rgb(c)), (valid, expected))
                copy = QColor(c)
                self.assertEqual((copy.isValid(), rgb(copy)), (valid, expected))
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


class Qt3Pages(unittest.TestCase):
    """Each row is a sentence of the class's Qt 3.0.5 page, at its edges."""

    def check(self, rows):
        for name, call, expected in rows:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_pen(self):
        c = QColor(1, 2, 3)
        self.check([
            ("QPen(color, width = 0, style = SolidLine)", lambda: QPen(c).width(), 0),
            ("the width as given", lambda: QPen(c, 7, Qt.DashLine).width(), 7),
            ("a pen of no line keeps its width", lambda: QPen(c, 2, Qt.NoPen).width(), 2),
            ("setWidth sets the width", lambda: _do(QPen(c), "setWidth", 4).width(), 4),
            ("setWidth of Qt 6's widest", lambda: _do(QPen(c), "setWidth", 32767).width(), 32767),
            ("a copy has the width", lambda: QPen(QPen(c, 3)).width(), 3),
            ("a pen of an invalid colour", lambda: QPen(QColor(-1, 0, 0), 1).width(), 1),
        ])
        # Qt 3 kept any unsigned width; Qt 6 ignores one past 32767.
        for name, call in [("setWidth past 32767", lambda: QPen(c).setWidth(32768)),
                           ("setWidth of the 32-bit limit", lambda: QPen(c).setWidth(2**31 - 1)),
                           ("a pen past 32767", lambda: QPen(c, 32768))]:
            with self.subTest(name):
                self.assertRaisesRegex(ValueError, "pen width too large", call)

    def test_brush(self):
        c = QColor(1, 2, 3)
        self.check([
            ("QBrush(color, style = SolidPattern): the colour", lambda: rgb(QBrush(c).color()), (1, 2, 3)),
            ("a brush of no fill keeps its colour", lambda: rgb(QBrush(c, Qt.NoBrush).color()), (1, 2, 3)),
            ("setColor sets the colour", lambda: rgb(_do(QBrush(c), "setColor", QColor(4, 5, 6)).color()), (4, 5, 6)),
            ("an invalid colour stays invalid", lambda: QBrush(QColor(256, 0, 0)).color().isValid(), False),
        ])

    def test_font(self):
        def pixel_sized():
            f = QFont("Sans", 10)
            f.setPixelSize(20)
            return f
        self.check([
            ("QFont(family, pointSize = 12, weight = Normal, italic = FALSE)",
             lambda: (QFont("Sans").pointSize(), QFont("Sans").weight(), QFont("Sans").italic()), (12, 50, False)),
            ("pixelSize: -1 when the size was set in points", lambda: QFont("Sans", 10).pixelSize(), -1),
            ("pointSize: -1 when the size was set in pixels", lambda: pixel_sized().pointSize(), -1),
            ("pixelSize as set", lambda: pixel_sized().pixelSize(), 20),
            ("setPointSize: a size <= 0 is refused", lambda: _do(QFont("Sans", 10), "setPointSize", 0).pointSize(), 10),
            ("setPointSize of -1 is refused", lambda: _do(QFont("Sans", 10), "setPointSize", -1).pointSize(), 10),
            ("pointSizeFloat of a point size", lambda: QFont("Sans", 9).pointSizeFloat(), 9.0),
            ("bold: weight greater than Normal", lambda: QFont("Sans", 12, 51).bold(), True),
            ("bold: Normal is not bold", lambda: QFont("Sans", 12, QFont.Normal).bold(), False),
            ("setBold(TRUE): weight Bold", lambda: _do(QFont("Sans"), "setBold", True).weight(), 75),
            ("setBold(FALSE): weight Normal", lambda: _do(QFont("Sans", 12, 87), "setBold", False).weight(), 50),
            ("weight 0", lambda: QFont("Sans", 12, 0).weight(), 0),
            ("weight 99", lambda: QFont("Sans", 12, 99).weight(), 99),
            ("italic as given", lambda: QFont("Sans", 12, 50, True).italic(), True),
            ("isCopyOf: a copy shares the data", lambda: (lambda f: QFont(f).isCopyOf(f))(QFont("Sans")), True),
            ("isCopyOf: an equal font is no copy", lambda: QFont("Sans").isCopyOf(QFont("Sans")), False),
            ("family as given", lambda: str(QFont("Serif").family()), "Serif"),
        ])

    def test_font_metrics(self):
        m = QFontMetrics(QFont("Sans", 12))
        # height "is always equal to ascent()+descent()+1" and lineSpacing
        # "to leading()+height()": the native test compares them with Qt's
        # ascent, descent and leading.
        self.check([
            ("width(str, -1): the whole text", lambda: m.width("abc", -1), m.width("abc")),
            ("width of no characters", lambda: m.width("abc", 0), 0),
            ("width of the first len characters", lambda: m.width("abc", 2), m.width("ab")),
            ("width of more characters than the text has", lambda: m.width("abc", 2**31 - 1), m.width("abc")),
            ("width of an empty text", lambda: m.width(""), 0),
            ("width of a null string", lambda: m.width(QString()), 0),
            ("a copy has the height", lambda: QFontMetrics(m).height(), m.height()),
        ])

    def test_font_info(self):
        underlined = QFont("Sans", 12)
        underlined.setUnderline(True)
        self.check([
            ("pointSize of the matched font", lambda: QFontInfo(QFont("Sans", 12)).pointSize(), 12),
            ("weight on Qt 3's scale", lambda: QFontInfo(QFont("Sans", 12)).weight(), 50),
            ("bold: weight greater than Normal", lambda: QFontInfo(QFont("Sans", 12, QFont.Bold)).bold(), True),
            ("not bold", lambda: QFontInfo(QFont("Sans", 12)).bold(), False),
            ("underline of the matched font", lambda: QFontInfo(underlined).underline(), True),
            ("strikeOut of the matched font", lambda: QFontInfo(underlined).strikeOut(), False),
            ("a copy", lambda: QFontInfo(QFontInfo(underlined)).underline(), True),
        ])

    def test_colour_group_and_palette(self):
        g = QColorGroup()
        p = QPalette(QApplication.palette())
        q = QPalette(p)
        q.setColor(QColorGroup.Text, QColor(1, 2, 3))
        self.check([
            ("QColorGroup(): every colour black", lambda: {rgb(g.color(r)) for r in range(16)}, {(0, 0, 0)}),
            ("color(r) after setColor(r, c)", lambda: rgb(_do(QColorGroup(), "setColor", 15, QColor(9, 8, 7)).linkVisited()),
             (9, 8, 7)),
            ("setBrush(r, b) sets the role's colour", lambda: rgb(_do(QColorGroup(), "setBrush", 0, QBrush(QColor(5, 5, 5))).foreground()),
             (5, 5, 5)),
            ("NColorRoles", lambda: QColorGroup.NColorRoles, 16),
            ("normal() is the active group", lambda: rgb(p.normal().text()), rgb(p.active().text())),
            ("setColor(r, c) sets it in every group",
             lambda: {rgb(q.color(grp, QColorGroup.Text)) for grp in (QPalette.Disabled, QPalette.Active, QPalette.Inactive)},
             {(1, 2, 3)}),
            ("isCopyOf: a copy shares the data", lambda: QPalette(p).isCopyOf(p), True),
            ("isCopyOf: after a change it does not", lambda: q.isCopyOf(p), False),
            ("copy(): a deep copy", lambda: p.copy().isCopyOf(p), False),
            ("serialNumber: copies share it", lambda: QPalette(p).serialNumber() == p.serialNumber(), True),
        ])
        for name, call in [("role NColorRoles", lambda: g.color(QColorGroup.NColorRoles)),
                           ("group NColorGroups", lambda: p.color(QPalette.NColorGroups, 0)),
                           ("group -1", lambda: p.setColor(-1, 0, QColor(1, 1, 1)))]:
            with self.subTest(name):
                self.assertRaises(ValueError, call)

    def test_icon_set(self):
        pm = QPixmap(12, 8)
        pm.fill(QColor(0, 0, 255))
        s = QIconSet(pm)
        self.check([
            ("pixmap(): the base pixmap", lambda: (s.pixmap().width(), s.pixmap().height()), (12, 8)),
            ("setPixmap of another size keeps the base", lambda: _do(QIconSet(pm), "setPixmap", QPixmap(32, 32), QIconSet.Large).pixmap().width(), 12),
            ("a copy has the base", lambda: QIconSet(s).pixmap().height(), 8),
            ("an icon set of a null pixmap", lambda: QIconSet(QPixmap()).pixmap().isNull(), True),
        ])


def _do(obj, name, *args):
    getattr(obj, name)(*args)
    return obj


def main(argv):
    qthost_test.run(argv)
