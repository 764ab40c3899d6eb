"""Layouts: Qt 3's margins, spacing, stretch, spans and alignment from real
layout passes; Python items and layouts reached from Qt's passes."""
import contextlib
import gc
import io
import sys
import unittest

import qthost_test

from qt import *

app = QApplication(["t"])


@contextlib.contextmanager
def stderr_text(out):
    old, sys.stderr = sys.stderr, io.StringIO()
    try:
        yield
    finally:
        out.append(sys.stderr.getvalue())
        sys.stderr = old


class BoxAndGrid(unittest.TestCase):
    def test_constructors(self):
        w = QWidget()
        self.assertEqual(QBoxLayout.Down, QBoxLayout.TopToBottom)
        self.assertRaises(TypeError, QBoxLayout)
        self.assertEqual(QBoxLayout(QBoxLayout.LeftToRight).direction(), 0)
        self.assertEqual(QGridLayout().numCols(), 1)
        self.assertEqual(QGridLayout(None, 3, 2).numRows(), 3)
        self.assertEqual(QGridLayout(w, 3, 2, 5, 4).margin(), 5)
        self.assertRaises(TypeError, QLayoutIterator)
        self.assertRaises(RuntimeError, QLayoutIterator, None)
        self.assertRaises((TypeError, RuntimeError), QWidgetItem, None)


    def test_cycles_and_indexes_qt_cannot_take(self):
        top = QWidget()
        outer = QVBoxLayout(top)
        inner = QHBoxLayout()
        outer.addLayout(inner)
        cases = [("itself", lambda: inner.addLayout(inner)),
                 ("its own parent", lambda: inner.addLayout(outer))]
        for name, call in cases:
            with self.subTest(name):
                self.assertRaises(ValueError, call)
        # Nor does a layout take its own widget or one that holds it (Qt would loop).
        window = QWidget()
        middle = QWidget(window)
        grid = QGridLayout(middle)
        box = QHBoxLayout()
        grid.addLayout(box, 0, 0)
        for who in (middle, window):
            for name, call in [("add", lambda: grid.add(who)), ("box add", lambda: box.addWidget(who)),
                               ("insert", lambda: box.insertWidget(0, who)),
                               ("grid add", lambda: grid.addWidget(who, 0, 1)),
                               ("multi-cell", lambda: grid.addMultiCellWidget(who, 1, 1, 0, 1))]:
                with self.subTest(name, widget=who is window):
                    self.assertRaises(ValueError, call)
        grid.addWidget(QWidget(middle), 1, 1)
        # An index past the end appends, as Qt 3 did (Qt 6 would write past its list).
        inner.insertStretch(99)
        inner.insertSpacing(2**31 - 1, 5)
        top.show()
        app.processEvents()   # the layout pass walks every item
        top.hide()
        for call, args in [(outer.add, (None,)), (outer.addItem, (None,)), (QGridLayout().addItem, (None,)),
                           (QGridLayout().addMultiCell, (None, 0, 0, 0, 0))]:
            with self.subTest(call=call.__name__):
                self.assertRaises(RuntimeError, call, *args)   # Qt would lay out a null item
        # A layout given as an item becomes the holder's child; one already held is refused.
        holder = QWidget()
        owned, box, sub = QVBoxLayout(holder), QVBoxLayout(), QHBoxLayout()
        box.addItem(sub)
        self.assertIs(sub.parent(), box)
        for held in (owned, sub):
            with self.subTest(held=type(held).__name__):
                self.assertRaises(ValueError, QGridLayout().addItem, held)
        self.assertRaises(ValueError, box.addItem, sub)
        grid = QGridLayout()
        big, low = 2**31 - 1, -2**31
        refused = [(ValueError, QGridLayout, (big,)), (ValueError, QGridLayout, (None, 1, big)),
                   (ValueError, grid.expand, (big, 1)), (ValueError, grid.addWidget, (QWidget(), big, 0)),
                   (ValueError, grid.addMultiCellWidget, (QWidget(), 0, big, 0, 0)),
                   (ValueError, grid.addRowSpacing, (big, 0)), (IndexError, grid.addRowSpacing, (low, 1)),
                   (IndexError, grid.addColSpacing, (low, 1)), (IndexError, grid.setRowStretch, (-1, 1)),
                   (IndexError, grid.setColStretch, (low, 1)),
                   # Qt checks the cell of a widget only; a layout or item there breaks its passes.
                   (IndexError, grid.addLayout, (QVBoxLayout(), low, 256)),
                   (IndexError, grid.addMultiCellLayout, (QVBoxLayout(), 0, 0, -1, 0)),
                   (IndexError, grid.addMultiCell, (QSpacerItem(1, 1), low, 0, 0, 0))]
        for error, call, args in refused:
            with self.subTest(call=call.__name__, args=args):
                self.assertRaises(error, call, *args)
        grid.addMultiCellWidget(QWidget(), low, 2, 0, 1)   # Qt refuses the negative row
        grid.sizeHint()
        # ... for a widget of any span, in a grid that is shown and laid out.
        for cells in [(low, 2, 0, 1), (-1, 0, 0, 0), (0, 0, -3, -1), (low, big, low, big)]:
            with self.subTest(cells=cells):
                top = QWidget()
                shown = QGridLayout(top)
                child = QWidget(top)
                try:
                    shown.addMultiCellWidget(child, *cells)
                except ValueError:
                    pass
                top.show()
                app.processEvents()
                self.assertEqual((shown.numRows(), shown.numCols()), (1, 1))
                top.hide()
        holder = QWidget()
        self.assertEqual((QGridLayout(1000, 3).numRows(), QGridLayout(holder, 2, 700).numCols()), (1000, 700))
        self.assertLess(grid.numRows(), 2**16)
        frame = QFrame()
        frame.setFrameStyle(QFrame.Box | QFrame.Raised)
        frame.setLineWidth(2**31 - 1)
        self.assertEqual(frame.frameWidth(), 16777215)
        frame.resize(40, 40)
        frame.show()
        app.processEvents()   # painted with as many lines as fit, not 16777215
        frame.hide()


class PythonLayouts(unittest.TestCase):
    def test_custom_layout_from_qt_pass(self):
        class Column(QLayout):
            def __init__(self, parent):
                QLayout.__init__(self, parent)
                self.items = []
                self.rects = []

            def addItem(self, item):
                self.items.append(item)

            def sizeHint(self):
                return QSize(100, 30 * len(self.items))

            def setGeometry(self, r):
                QLayout.setGeometry(self, r)    # Qt's code, not this override again
                self.rects.append((r.width(), r.height()))

            def iterator(self):
                return QGridLayout().iterator()

        top = QWidget()
        lay = Column(top)
        sp = QSpacerItem(10, 20)
        lay.addItem(sp)
        lay.add(QWidget(top))
        top.resize(120, 90)
        err = []
        with stderr_text(err):
            top.show()
            app.processEvents()
        self.assertEqual(len(lay.items), 2)
        self.assertIs(lay.items[0], sp)
        self.assertIn((120, 90), lay.rects)
        self.assertEqual(err, [""])
        self.assertEqual((lay.geometry().width(), lay.geometry().height()), (120, 90))
        top.hide()

    def test_second_layout_on_a_widget(self):
        # A widget takes one layout: a Python layout made on a widget that
        # has one already stays apart from it, and both widget and layouts
        # go cleanly (Qt 6 would have treated the widget as a layout).
        class Extra(QLayout):
            def iterator(self):
                return QGridLayout().iterator()
        for host in (QWidget, QWizard):
            with self.subTest(host.__name__):
                top = host()
                if host is QWidget:
                    QVBoxLayout(top).addWidget(QLabel("held", top))
                extra = Extra(top)
                extra.setMargin(3)
                self.assertIsNone(extra.parent())
                top.show()
                app.processEvents()
                top.hide()
                del top
                gc.collect()
                self.assertEqual(extra.margin(), 3)

    def test_parent_layout_sees_the_one_wrapper(self):
        seen = []

        class Keep(QVBoxLayout):
            def addItem(self, item):
                seen.append(item)
                QVBoxLayout.addItem(self, item)

        top = QWidget()
        outer = Keep(top)
        inner = QHBoxLayout(outer)
        self.assertEqual(len(seen), 1)
        self.assertEqual(inner.margin(), 0)

    def test_python_item_size_hint_asked_by_qt(self):
        class Item(QLayoutItem):
            def __init__(self):
                QLayoutItem.__init__(self)
                self.r = QRect()
            def sizeHint(self): return QSize(30, 40)
            def minimumSize(self): return QSize(30, 40)
            def maximumSize(self): return QSize(30, 40)
            def expanding(self): return 0
            def isEmpty(self): return 0
            def setGeometry(self, r): self.r = QRect(r)
            def geometry(self): return self.r

        top = QWidget()
        v = QVBoxLayout(top, 2)
        it = Item()
        v.addItem(it)
        top.resize(100, 100)
        top.show()
        app.processEvents()
        top.hide()
        self.assertEqual((v.sizeHint().width(), v.sizeHint().height()), (34, 44))

    def test_abstract_and_bad_results_are_printed(self):
        class Half(QLayoutItem):
            def sizeHint(self): return QSize(1, 1)
            def isEmpty(self): return None

        top = QWidget()
        v = QVBoxLayout(top)
        v.addItem(Half())
        err = []
        with stderr_text(err):
            top.resize(50, 50)
            v.activate()
        self.assertIn("QLayoutItem.minimumSize() is abstract and must be overridden", err[0])
        self.assertIn("Invalid result type from QLayoutItem.isEmpty()", err[0])

    def test_widget_item_outlives_its_widget(self):
        owner = QWidget()
        item = QWidgetItem(QWidget(owner))
        copy = QWidgetItem(item)
        top = QWidget()
        QVBoxLayout(top).addItem(copy)
        del owner   # and its child with it
        for it in (item, copy):
            self.assertIsNone(it.widget())
            self.assertTrue(it.isEmpty())
            self.assertEqual((it.sizeHint().width(), it.maximumSize().width(), it.expanding()), (0, 0, 0))
            it.setGeometry(QRect(0, 0, 10, 10))
        top.show()
        app.processEvents()   # the layout pass asks the item
        top.hide()
        # Layouts with no widget yet drop the items of widgets deleted meanwhile.
        for layout, add in [(QGridLayout(), lambda l, w: l.addWidget(w, 0, 0)),
                            (QGridLayout(), lambda l, w: l.addMultiCellWidget(w, 0, 1, 0, 1)),
                            (QVBoxLayout(), lambda l, w: l.addWidget(w)),
                            (QHBoxLayout(), lambda l, w: l.insertWidget(0, w)),
                            (QVBoxLayout(), lambda l, w: l.add(w))]:
            w = QWidget()
            add(layout, w)
            del w
            self.assertEqual((layout.sizeHint().width(), layout.minimumSize().width()), (0, 0))

    def test_an_item_has_one_holder(self):
        # Qt's items keep no holder: a second layout, or the same one twice,
        # would delete the item again, so it is refused.
        top = QWidget()
        outer = QVBoxLayout(top)
        class Item(QSpacerItem):
            pass
        for name, item in [("spacer", QSpacerItem(5, 5)), ("widget item", QWidgetItem(QWidget())),
                           ("python item", Item(3, 3))]:
            with self.subTest(name):
                first = QHBoxLayout()
                outer.addLayout(first)
                first.addItem(item)
                grid = QGridLayout()
                for call in (first.addItem, outer.addItem, QVBoxLayout().addItem, grid.addItem,
                             lambda i: grid.addMultiCell(i, 0, 0, 0, 0)):
                    self.assertRaises(ValueError, call, item)
        top.show()
        app.processEvents()
        top.hide()
        del top, outer, first
        self.assertRaises(RuntimeError, item.sizeHint)   # deleted once, with its layout

    def test_spacer_owned_by_layout(self):
        v = QVBoxLayout()
        s = QSpacerItem(10, 20, 0, 0)
        v.addItem(s)
        self.assertEqual(s.expanding(), 0)
        del v
        self.assertRaises(RuntimeError, s.sizeHint)


def main(argv):
    qthost_test.run(argv)
