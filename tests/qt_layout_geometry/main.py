"""Box and grid layouts place a window's children as Qt 3 did, after
resize() and after a real window-manager resize: margins, spacing (which
follows the margin unless given), stretch, alignment in Qt 3's values and
nested layouts, checked against tables of geometries."""
import subprocess
import unittest

import qthost_test
from qtgui import settle
from qt import *

app = QApplication(["qt_layout_geometry"])


def fixed(parent, w=40, h=20):
    c = QWidget(parent)
    c.setFixedWidth(w)
    c.setFixedHeight(h)
    return c


def geom(w):
    g = w.geometry()
    return (g.x(), g.y(), g.width(), g.height())


def boxes(top):
    """Each row builds a layout on `top` and returns (widget, expected geometry) pairs."""
    rows = {}

    def vbox_margin_is_spacing():
        lay = QVBoxLayout(top, 5)
        ws = [fixed(top) for _ in range(3)]
        for w in ws:
            lay.addWidget(w)
        lay.addStretch()
        return [(ws[i], (5, 5 + 25 * i, 40, 20)) for i in range(3)]
    rows["vbox: spacing follows the margin"] = vbox_margin_is_spacing

    def hbox_stretch_first():
        lay = QHBoxLayout(top, 0, 3)
        lay.addStretch()
        a, b = fixed(top), fixed(top)
        lay.addWidget(a)
        lay.addWidget(b)
        return [(a, (117, 40, 40, 20)), (b, (160, 40, 40, 20))]
    rows["hbox: a stretch first pushes right"] = hbox_stretch_first

    def alignment():
        lay = QHBoxLayout(top, 0, 0)
        t, m, b = fixed(top), fixed(top), fixed(top)
        lay.addWidget(t, 0, Qt.AlignTop)
        lay.addWidget(m, 0, Qt.AlignVCenter)
        lay.addWidget(b, 0, Qt.AlignBottom | Qt.AlignRight)
        lay.addStretch()
        return [(t, (0, 0, 40, 20)), (m, (40, 40, 40, 20)), (b, (80, 80, 40, 20))]
    rows["hbox: Qt 3 alignment values"] = alignment

    def stretch_factors():
        lay = QHBoxLayout(top, 0, 0)
        a, b = QWidget(top), QWidget(top)
        lay.addWidget(a, 1)
        lay.addWidget(b, 3)
        return [(a, (0, 0, 50, 100)), (b, (50, 0, 150, 100))]
    rows["hbox: stretch factors share the width"] = stretch_factors

    def nested():
        outer = QVBoxLayout(top, 10, 0)
        inner = QHBoxLayout(outer, 4)
        a, b = fixed(top), fixed(top)
        inner.addWidget(a)
        inner.addWidget(b)
        inner.addStretch()
        outer.addStretch()
        return [(a, (10, 10, 40, 20)), (b, (54, 10, 40, 20))]
    rows["nested: a child layout by the parent-layout constructor"] = nested
    rows["grid: multi-cell spans and alignment in a cell"] = lambda: grid_cells(top)[0]
    return rows


def grid_cells(top):
    """A 2 x 3 grid with column stretches 1:1:2: fixed widgets aligned in
    their cells, one spanning the two rows, an expanding one spanning two
    columns. Returns the (widget, geometry) pairs at 200 x 100 and at 400 x 200."""
    lay = QGridLayout(top, 2, 3, 0, 0)
    for col, stretch in enumerate((1, 1, 2)):
        lay.setColStretch(col, stretch)
    for row in (0, 1):
        lay.setRowStretch(row, 1)
    a, b, d = fixed(top), fixed(top), fixed(top)
    c = QWidget(top)
    lay.addWidget(a, 0, 0, Qt.AlignRight | Qt.AlignBottom)
    lay.addWidget(b, 0, 1, Qt.AlignHCenter | Qt.AlignTop)
    lay.addMultiCellWidget(c, 1, 1, 0, 1)
    lay.addMultiCellWidget(d, 0, 1, 2, 2, Qt.AlignCenter)
    small = [(a, (10, 30, 40, 20)), (b, (55, 0, 40, 20)), (c, (0, 50, 100, 50)), (d, (130, 40, 40, 20))]
    large = [(a, (60, 80, 40, 20)), (b, (130, 0, 40, 20)), (c, (0, 100, 200, 100)), (d, (280, 90, 40, 20))]
    return small, large


class GeometryTest(unittest.TestCase):
    def check(self, make, size=(200, 100)):
        top = QWidget(None)
        top.resize(*size)
        pairs = make(top)
        top.show()
        settle(10)
        return top, pairs

    def test_table_after_resize(self):
        names = list(boxes(QWidget(None)))
        for name in names:
            with self.subTest(name):
                top = QWidget(None)
                pairs = boxes(top)[name]()
                top.resize(200, 100)
                top.show()
                settle(10)
                self.assertEqual([geom(w) for w, _ in pairs], [g for _, g in pairs])
                top.hide()

    def test_resize_and_window_manager_resize_lay_out_again(self):
        top = QWidget(None)
        lay = QHBoxLayout(top, 0, 0)
        a, b = QWidget(top), QWidget(top)
        lay.addWidget(a, 1)
        lay.addWidget(b, 3)
        top.resize(400, 100)
        top.show()
        settle(10)
        self.assertEqual((a.width(), b.x(), b.width()), (100, 100, 300))
        qthost_test.wait_until(lambda: app.processEvents() or top.isVisible(), 5)
        wid = int(top.winId())
        subprocess.run(["xdotool", "windowsize", str(wid), "240", "120"], check=True, timeout=30)
        qthost_test.wait_until(lambda: app.processEvents() or top.width() == 240, 10)
        settle(10)
        self.assertEqual((top.width(), a.width(), b.x(), b.width(), b.height()), (240, 60, 60, 180, 120))
        top.hide()


    def test_grid_cells_after_a_window_manager_resize(self):
        top = QWidget(None)
        small, large = grid_cells(top)
        top.resize(200, 100)
        top.show()
        settle(10)
        self.assertEqual([geom(w) for w, _ in small], [g for _, g in small])
        qthost_test.wait_until(lambda: app.processEvents() or top.isVisible(), 5)
        subprocess.run(["xdotool", "windowsize", str(int(top.winId())), "400", "200"], check=True, timeout=30)
        qthost_test.wait_until(lambda: app.processEvents() or top.width() == 400, 10)
        settle(10)
        self.assertEqual([geom(w) for w, _ in large], [g for _, g in large])
        top.hide()


def main(argv):
    qthost_test.run(argv)
