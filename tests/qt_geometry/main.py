"""Geometry and date classes: Qt 3's edges and operators, copies against
shared data, the calendar rules, refused arguments and the force conversions
that virtual handlers use."""
import unittest

import qthost_test
from qt import *


def edges(r):
    return (r.left(), r.top(), r.right(), r.bottom(), r.width(), r.height(), r.isValid())


class Points(unittest.TestCase):
    def test_point(self):
        p = QPoint(3, -4)
        self.assertEqual((p.x(), p.y(), p.isNull(), p.manhattanLength()), (3, -4, False, 7))
        self.assertTrue(QPoint(0, 0).isNull())
        q = QPoint(p)
        q.setX(0)
        q.setY(0)
        self.assertTrue(q.isNull())
        self.assertEqual(p.x(), 3)

    def test_point_array_shares_its_points(self):
        a = QPointArray(2)
        b = QPointArray(a)
        a.setPoint(1, 5, 6)
        b.setPoint(1, 7, 8)
        for name, call, error in [
            ("index past the end", lambda: a.setPoint(2, 0, 0), IndexError),
            ("negative index", lambda: a.setPoint(-1, 0, 0), IndexError),
            ("negative size", lambda: QPointArray(-1), ValueError),
            ("no argument", lambda: QPointArray(), TypeError),
        ]:
            with self.subTest(name):
                self.assertRaises(error, call)


class Sizes(unittest.TestCase):
    def test_size(self):
        self.assertEqual((QSize().width(), QSize().height()), (-1, -1))
        a, b = QSize(3, 8), QSize(5, 2)
        c = a.expandedTo(b)
        self.assertEqual((c.width(), c.height()), (5, 8))
        self.assertIsNot(c, a)
        self.assertEqual((a.width(), a.height(), b.width(), b.height()), (3, 8, 5, 2))
        self.assertEqual(QSize(QSize(1, 2)).height(), 2)


class Rects(unittest.TestCase):
    def test_edges(self):
        cases = [
            ("null", lambda: QRect(), (0, 0, -1, -1, 0, 0, False)),
            ("zero size", lambda: QRect(0, 0, 0, 0), (0, 0, -1, -1, 0, 0, False)),
            ("from x, y, w, h", lambda: QRect(10, 20, 30, 40), (10, 20, 39, 59, 30, 40, True)),
            ("setLeft keeps the right edge", lambda: _do(QRect(10, 20, 30, 40), "setLeft", 0), (0, 20, 39, 59, 40, 40, True)),
            ("setX is setLeft", lambda: _do(QRect(10, 20, 30, 40), "setX", 0), (0, 20, 39, 59, 40, 40, True)),
            ("setTop keeps the bottom", lambda: _do(QRect(10, 20, 30, 40), "setTop", 0), (10, 0, 39, 59, 30, 60, True)),
            ("setWidth keeps the left", lambda: _do(QRect(10, 20, 30, 40), "setWidth", 5), (10, 20, 14, 59, 5, 40, True)),
            ("setHeight keeps the top", lambda: _do(QRect(10, 20, 30, 40), "setHeight", 5), (10, 20, 39, 24, 30, 5, True)),
            ("setRight", lambda: _do(QRect(10, 20, 30, 40), "setRight", 10), (10, 20, 10, 59, 1, 40, True)),
            ("setBottom above the top", lambda: _do(QRect(10, 20, 30, 40), "setBottom", 10), (10, 20, 39, 10, 30, -9, False)),
            ("moveBy", lambda: _do(QRect(10, 20, 30, 40), "moveBy", 5, -5), (15, 15, 44, 54, 30, 40, True)),
        ]
        for name, make, expected in cases:
            with self.subTest(name):
                self.assertEqual(edges(make()), expected)

    def test_rect_and_size(self):
        r = QRect(10, 20, 30, 40)
        self.assertEqual(r.rect(), (10, 20, 30, 40))
        self.assertEqual((r.x(), r.y()), (10, 20))
        s = r.size()
        self.assertIsNot(s, r.size())
        self.assertEqual((s.width(), s.height()), (30, 40))

    def test_contains(self):
        # Qt 3: true "if the point p is inside or on the edge of the rectangle";
        # with proper "only if p is inside (not on the edge)". An empty
        # rectangle (left > right or top > bottom) has no inside and no edge,
        # as a rectangle from a drag up and to the left has.
        cases = [
            ("top left corner", QRect(10, 20, 30, 40), (10, 20), False, True),
            ("top left corner is no inside", QRect(10, 20, 30, 40), (10, 20), True, False),
            ("bottom right corner", QRect(10, 20, 30, 40), (39, 59), False, True),
            ("bottom right corner is no inside", QRect(10, 20, 30, 40), (39, 59), True, False),
            ("past the corner", QRect(10, 20, 30, 40), (40, 60), False, False),
            ("inside", QRect(10, 20, 30, 40), (11, 21), True, True),
            ("a single pixel", QRect(5, 5, 1, 1), (5, 5), False, True),
            ("a single pixel has no inside", QRect(5, 5, 1, 1), (5, 5), True, False),
            ("reversed drag, between the corners", QRect(10, 10, -5, -5), (7, 7), False, False),
            ("reversed drag, its left edge", QRect(10, 10, -5, -5), (10, 10), False, False),
            ("reversed drag, its right edge", QRect(10, 10, -5, -5), (4, 4), False, False),
            ("reversed drag, proper", QRect(10, 10, -5, -5), (7, 7), True, False),
            ("reversed in x only", QRect(10, 0, -5, 10), (7, 5), False, False),
            ("reversed in y only", QRect(0, 10, 10, -5), (5, 7), False, False),
            ("null rectangle", QRect(), (0, 0), False, False),
            ("null rectangle's far corner", QRect(), (-1, -1), False, False),
            ("zero width", QRect(3, 3, 0, 5), (3, 4), False, False),
        ]
        for name, r, (x, y), proper, expected in cases:
            with self.subTest(name):
                self.assertEqual(r.contains(QPoint(x, y), proper), expected)
                if not proper:
                    self.assertEqual(r.contains(QPoint(x, y)), expected)

    def test_coordinates_at_the_32_bit_limits_wrap(self):
        M, m = 2**31 - 1, -2**31
        moved = QRect(0, 0, 10, 10)
        moved.moveBy(M, M)
        grown = QRect(2, 2, 5, 5)
        grown.setWidth(M)
        grown.setHeight(M)
        cases = [
            ("width past the limit", lambda: QRect(2, 2, M, M).right(), m),
            ("width of the whole range", lambda: QRect(m, m, M, M).width(), M),
            ("moved past the limit", lambda: moved.rect(), (M, M, 10, 10)),
            ("moved edges wrap", lambda: moved.right(), m + 8),
            ("grown", lambda: (grown.right(), grown.size().height()), (m, M)),
            ("contains on a wrapped rectangle", lambda: QRect(2, 2, M, M).contains(QPoint(5, 5)), False),
            ("manhattan length", lambda: QPoint(m, m).manhattanLength(), 0),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_refused_arguments(self):
        cases = [
            ("QPoint()", lambda: QPoint(), TypeError, "Insufficient number of arguments to QPoint()"),
            ("a tuple is no point", lambda: QRect(0, 0, 5, 5).contains((1, 1)), TypeError,
             "Argument 1 of QRect.contains() has an invalid type"),
            ("None for QPoint&", lambda: QRect(0, 0, 5, 5).contains(None), RuntimeError,
             "Cannot pass None as argument 0 in this call"),
            ("None for QSize&", lambda: QSize(1, 1).expandedTo(None), RuntimeError,
             "Cannot pass None as argument 0 in this call"),
            ("None for QDate&", lambda: QDate(2000, 1, 1).daysTo(None), RuntimeError,
             "Cannot pass None as argument 0 in this call"),
            ("too many", lambda: QSize(1, 2, 3), TypeError, "Too many arguments to QSize(), 2 at most expected"),
        ]
        for name, call, error, text in cases:
            with self.subTest(name):
                with self.assertRaises(error) as cm:
                    call()
                self.assertEqual(str(cm.exception), text)



class Qt3Pages(unittest.TestCase):
    """Each row is a sentence of the class's Qt 3.0.5 page, at its edges."""

    def check(self, rows):
        for name, call, expected in rows:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_point(self):
        M, m = 2**31 - 1, -2**31
        self.check([
            ("isNull: TRUE if both x and y are 0", lambda: QPoint(0, 0).isNull(), True),
            ("isNull: one coordinate not 0", lambda: QPoint(0, -1).isNull(), False),
            ("x and y as given", lambda: (QPoint(M, m).x(), QPoint(M, m).y()), (M, m)),
            ("setX sets the x coordinate", lambda: _do(QPoint(1, 2), "setX", -7).x(), -7),
            ("setY sets the y coordinate", lambda: _do(QPoint(1, 2), "setY", m).y(), m),
            ("manhattanLength: the sum of the absolute values", lambda: QPoint(-3, -4).manhattanLength(), 7),
            ("manhattanLength of the origin", lambda: QPoint(0, 0).manhattanLength(), 0),
            ("manhattanLength at the limit", lambda: QPoint(M, 0).manhattanLength(), M),
        ])

    def test_size(self):
        M, m = 2**31 - 1, -2**31

        def wh(s):
            return (s.width(), s.height())
        self.check([
            ("QSize(): invalid (negative) width and height", lambda: wh(QSize()), (-1, -1)),
            ("width and height as given", lambda: wh(QSize(0, -5)), (0, -5)),
            ("the 32-bit limits", lambda: wh(QSize(M, m)), (M, m)),
            ("expandedTo: the maximum width and height", lambda: wh(QSize(3, -8).expandedTo(QSize(-5, 2))), (3, 2)),
            ("expandedTo an invalid size", lambda: wh(QSize(2, 2).expandedTo(QSize())), (2, 2)),
            ("expandedTo at the limits", lambda: wh(QSize(M, m).expandedTo(QSize(m, M))), (M, M)),
        ])

    def test_rect(self):
        self.check([
            ("QRect(): an invalid rectangle", lambda: edges(QRect()), (0, 0, -1, -1, 0, 0, False)),
            ("isValid: left <= right and top <= bottom", lambda: QRect(0, 0, 1, 1).isValid(), True),
            ("width 0 is not valid", lambda: QRect(5, 5, 0, 1).isValid(), False),
            ("negative height is not valid", lambda: QRect(5, 5, 1, -1).isValid(), False),
            ("width = right - left + 1", lambda: QRect(10, 0, -5, 1).width(), -5),
            ("height = bottom - top + 1", lambda: QRect(0, 10, 1, -5).height(), -5),
            ("left is the same as x", lambda: (QRect(-3, 4, 1, 1).left(), QRect(-3, 4, 1, 1).x()), (-3, -3)),
            ("top is the same as y", lambda: (QRect(-3, 4, 1, 1).top(), QRect(-3, 4, 1, 1).y()), (4, 4)),
            ("setTop never changes the bottom edge", lambda: edges(_do(QRect(0, 0, 5, 5), "setTop", 7)),
             (0, 7, 4, 4, 5, -2, False)),
            ("setRight never changes the left edge", lambda: edges(_do(QRect(0, 0, 5, 5), "setRight", -3)),
             (0, 0, -3, 4, -2, 5, False)),
            ("setWidth: the left edge is not moved", lambda: edges(_do(QRect(3, 3, 5, 5), "setWidth", 0)),
             (3, 3, 2, 7, 0, 5, False)),
            ("moveBy: positive values move right and down", lambda: edges(_do(QRect(0, 0, 2, 2), "moveBy", -1, 3)),
             (-1, 3, 0, 4, 2, 2, True)),
            ("rect: position and size", lambda: QRect(4, -4, -2, 0).rect(), (4, -4, -2, 0)),
            ("size of an invalid rectangle", lambda: (QRect(0, 0, -3, 2).size().width(), QRect().size().height()), (-3, 0)),
        ])

    def test_point_array(self):
        a = QPointArray(3)
        self.check([
            ("setPoint within the array", lambda: a.setPoint(2, -1, 2**31 - 1), None),
            ("setPoint through a copy", lambda: QPointArray(a).setPoint(0, 1, 1), None),
            ("an empty array", lambda: type(QPointArray(0)), QPointArray),
        ])
        for name, call, error in [
            ("setPoint at the size", lambda: a.setPoint(3, 0, 0), IndexError),
            ("setPoint at -1", lambda: a.setPoint(-1, 0, 0), IndexError),
            ("setPoint at the 32-bit limit", lambda: a.setPoint(2**31 - 1, 0, 0), IndexError),
            ("setPoint on an empty array", lambda: QPointArray(0).setPoint(0, 0, 0), IndexError),
        ]:
            with self.subTest(name):
                self.assertRaises(error, call)


def _do(obj, name, *args):
    getattr(obj, name)(*args)
    return obj


class SizePolicies(unittest.TestCase):
    def test_constants_and_constructors(self):
        self.assertEqual(
            [QSizePolicy.Fixed, QSizePolicy.Minimum, QSizePolicy.Ignored, QSizePolicy.MinimumExpanding,
             QSizePolicy.Maximum, QSizePolicy.Preferred, QSizePolicy.Expanding],
            [0, 1, 2, 3, 4, 5, 7])
        self.assertEqual([QSizePolicy.NoDirection, QSizePolicy.Horizontally, QSizePolicy.Vertically,
                          QSizePolicy.BothDirections], [0, 1, 2, 3])
        QSizePolicy()
        QSizePolicy(QSizePolicy.Expanding, QSizePolicy.Fixed)
        QSizePolicy(QSizePolicy(QSizePolicy.Ignored, QSizePolicy.Preferred, 1))
        for bad in (6, 8, -1, 13):
            with self.subTest(size_type=bad):
                self.assertRaises(ValueError, QSizePolicy, bad, QSizePolicy.Fixed)
                self.assertRaises(ValueError, QSizePolicy, QSizePolicy.Fixed, bad)


class Dates(unittest.TestCase):
    def test_validity(self):
        cases = [
            ((2000, 2, 29), True, (2000, 2, 29)),
            ((1752, 9, 14), True, (1752, 9, 14)),
            ((1900, 2, 29), False, (0, 0, 0)),
            ((1752, 9, 13), False, (0, 0, 0)),
            ((1600, 1, 1), False, (0, 0, 0)),
            ((99, 1, 1), True, (1999, 1, 1)),
            ((0, 3, 1), True, (1900, 3, 1)),
            ((2004, 13, 1), False, (0, 0, 0)),
        ]
        for ymd, valid, fields in cases:
            with self.subTest(ymd):
                d = QDate(*ymd)
                self.assertEqual((d.isValid(), (d.year(), d.month(), d.day())), (valid, fields))

    def test_arithmetic(self):
        d = QDate(2004, 1, 31)
        cases = [
            ("addMonths clamps to the month's end", d.addMonths(1), (2004, 2, 29)),
            ("addYears from a leap day", QDate(2004, 2, 29).addYears(1), (2005, 2, 28)),
            ("addDays", d.addDays(1), (2004, 2, 1)),
            ("addDays before the reform", QDate(1752, 9, 14).addDays(-1), (0, 0, 0)),
        ]
        for name, r, expected in cases:
            with self.subTest(name):
                self.assertEqual((r.year(), r.month(), r.day()), expected)
        self.assertEqual((d.year(), d.month(), d.day()), (2004, 1, 31))
        self.assertEqual((d.dayOfWeek(), d.dayOfYear(), d.daysInMonth(), d.daysInYear()), (6, 31, 31, 366))
        self.assertEqual(d.daysTo(QDate(2004, 3, 1)), 30)
        self.assertEqual(QDate(2004, 3, 1).daysTo(d), -30)

    def test_qt3_results(self):
        """Rows named after the sentence of Qt 3.0.5's QDate page they check."""
        def ymd(d):
            return (d.year(), d.month(), d.day())

        cases = [
            ("dayOfWeek: 1 = Monday to 7 = Sunday", [QDate(2002, 7, d).dayOfWeek() for d in range(1, 8)],
             [1, 2, 3, 4, 5, 6, 7]),
            ("dayOfWeek of the first valid date", QDate(1752, 9, 14).dayOfWeek(), 4),
            ("dayOfYear: 1..365 or 366", (QDate(2003, 1, 1).dayOfYear(), QDate(2003, 12, 31).dayOfYear(),
                                          QDate(2004, 12, 31).dayOfYear()), (1, 365, 366)),
            ("daysInMonth: 28..31", [QDate(2003, m, 1).daysInMonth() for m in (1, 2, 4, 12)], [31, 28, 30, 31]),
            ("daysInMonth of a leap February", (QDate(2000, 2, 1).daysInMonth(), QDate(1900, 2, 1).daysInMonth()),
             (29, 28)),
            ("daysInYear: 365 or 366", [QDate(y, 1, 1).daysInYear() for y in (1900, 2000, 2003, 2004, 2100)],
             [365, 366, 365, 366, 365]),
            ("isValid: a leap day every 4 years but centuries", [QDate(y, 2, 29).isValid() for y in (2000, 1900,
                                                                                                     2100, 2004)],
             [True, False, False, True]),
            ("isValid: month ends", [QDate(2003, m, d).isValid() for m, d in ((4, 31), (4, 30), (1, 32), (12, 31))],
             [False, True, False, True]),
            ("isValid: out-of-range parts", [QDate(*a).isValid() for a in ((2003, 0, 1), (2003, 1, 0), (-1, 1, 1),
                                                                             (2003, -1, 1))], [False] * 4),
            ("y in 0..99 is 1900..1999", ymd(QDate(2, 3, 4)), (1902, 3, 4)),
            ("daysTo: negative if d is earlier", (QDate(2003, 1, 1).daysTo(QDate(2002, 12, 31)),
                                                  QDate(2002, 12, 31).daysTo(QDate(2003, 1, 1))), (-1, 1)),
            ("daysTo across the reform", QDate(1752, 9, 14).daysTo(QDate(1752, 10, 1)), 17),
            ("daysTo over a leap year", QDate(2004, 1, 1).daysTo(QDate(2005, 1, 1)), 366),
            ("addDays over a year's end", ymd(QDate(2003, 12, 31).addDays(1)), (2004, 1, 1)),
            ("addDays backwards", ymd(QDate(2004, 3, 1).addDays(-1)), (2004, 2, 29)),
            ("addMonths: a month's end", ymd(QDate(2004, 3, 31).addMonths(-1)), (2004, 2, 29)),
            ("addMonths over a year", ymd(QDate(2003, 11, 30).addMonths(3)), (2004, 2, 29)),
            ("addMonths(12)", ymd(QDate(2003, 5, 6).addMonths(12)), (2004, 5, 6)),
            ("addYears backwards from a leap day", ymd(QDate(2000, 2, 29).addYears(-1)), (1999, 2, 28)),
            ("addYears(4) from a leap day", ymd(QDate(2000, 2, 29).addYears(4)), (2004, 2, 29)),
            ("an invalid date stays invalid", QDate(2003, 2, 30).addDays(1).isValid(), False),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_null_date(self):
        n = QDate()
        self.assertEqual((n.isValid(), n.year(), n.month(), n.day(), n.dayOfWeek(), n.daysInMonth()),
                         (False, 0, 0, 0, 0, 0))
        self.assertEqual(n.daysTo(QDate(2000, 1, 1)), 0)
        self.assertFalse(n.addDays(1).isValid())

    def test_current_date(self):
        d = QDate.currentDate()
        self.assertIsInstance(d, QDate)
        self.assertTrue(d.isValid())
        self.assertIsNot(d, QDate.currentDate())
        e = d.addDays(1)
        self.assertEqual(d.daysTo(e), 1)


def main(argv):
    qthost_test.run(argv)
