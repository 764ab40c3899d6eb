"""QWidgetStack and QSplitter run inside qthost: pages by id, the widget
shown by raiseWidget, splitter orientation and resize modes, sizes through
the module functions, a handle dragged with the real mouse, and the
containers owning what they hold."""
import functools
import gc
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error, stderr
from qtgui import settle, shown
from qt import *

app = QApplication(["qt_containers"])


xdotool = functools.partial(userinput.xdotool, timeout=10)


class Stack(unittest.TestCase):
    def test_ids(self):
        s = QWidgetStack()
        a, b, c, d = QWidget(), QWidget(), QWidget(), QWidget()
        self.assertEqual(s.addWidget(a, 7), 7)
        self.assertIs(s.widget(7), a)
        # -1 numbers past every id used; other negative ids count down from -2.
        self.assertEqual(s.addWidget(b), 8)
        self.assertEqual(s.addWidget(c, -5), -2)
        self.assertEqual(s.id(c), -2)
        self.assertEqual(s.id(QWidget()), -1)
        # An id given again moves to the new widget.
        self.assertEqual(s.addWidget(d, 7), 7)
        self.assertIs(s.widget(7), d)
        self.assertEqual(s.id(a), -1)
        self.assertIsNone(s.widget(99))
        self.assertIsNone(s.visibleWidget())
        self.assertEqual(s.addWidget(QWidget(), 2**31 - 1), 2**31 - 1)
        self.assertEqual(s.addWidget(QWidget()), -1)  # no id is left above the largest
        s.removeWidget(d)
        self.assertIsNone(s.widget(7))

    def test_raise_switches_pages(self):
        s = QWidgetStack()
        pages = [QLabel("page %d" % i, None) for i in range(3)]
        for i, p in enumerate(pages):
            s.addWidget(p, i)
        shown(s, 300, 200)
        # Shown with nothing raised: the first page it was given.
        self.assertIs(s.visibleWidget(), pages[0])
        s.raiseWidget(2)
        settle(20)
        self.assertIs(s.visibleWidget(), pages[2])
        self.assertEqual([p.isVisible() for p in pages], [False, False, True])
        self.assertEqual((pages[2].width(), pages[2].height()), (s.width(), s.height()))
        s.raiseWidget(pages[1])
        settle(20)
        self.assertEqual([p.isVisible() for p in pages], [False, True, False])
        s.raiseWidget(42)  # unknown: nothing changes
        self.assertIs(s.visibleWidget(), pages[1])
        s.hide()

    def test_ownership(self):
        s = QWidgetStack()
        s.addWidget(QLabel("kept", None), 3)
        gc.collect()
        page = s.widget(3)
        self.assertEqual(str(page.text()), "kept")
        del s
        gc.collect()
        self.assertEqual(error(lambda: page.text()), DELETED)

    def test_bad_arguments(self):
        s = QWidgetStack()
        for call, kind in ((lambda: s.addWidget(None), "RuntimeError"), (lambda: s.raiseWidget(None), "RuntimeError"),
                           (lambda: s.id(None), "RuntimeError"), (lambda: s.removeWidget(None), "RuntimeError"),
                           (lambda: s.addWidget(QWidget(), 2**31), "OverflowError")):
            with self.subTest():
                self.assertEqual(error(call)[0], kind)
        self.assertEqual(s.addWidget(s), -1)

    def test_size_hint_override(self):
        class Stack(QWidgetStack):
            def sizeHint(self):
                base = QWidgetStack.sizeHint(self)
                return QSize(base.width() + 50, base.height())

        top = QVBox()
        s = Stack(top)
        s.addWidget(QLabel("x", None))
        self.assertEqual(s.sizeHint().width(), QWidgetStack.sizeHint(s).width() + 50)
        shown(top, 10, 10)
        top.adjustSize()
        settle(20)
        self.assertGreaterEqual(s.width(), QWidgetStack.sizeHint(s).width() + 50)
        top.hide()


class Splitter(unittest.TestCase):
    def test_orientation_places_children(self):
        for orientation, along in ((Qt.Horizontal, lambda w: w.x()), (Qt.Vertical, lambda w: w.y())):
            with self.subTest(orientation=orientation):
                s = QSplitter(orientation)
                a, b = QLabel("a", s), QLabel("b", s)
                shown(s, 300, 200)
                self.assertGreater(along(b), along(a))
                s.hide()
        self.assertIsInstance(QSplitter(), QSplitter)
        self.assertIsInstance(QSplitter(None), QSplitter)
        self.assertEqual((QSplitter.Stretch, QSplitter.KeepSize, QSplitter.FollowSizeHint), (0, 1, 2))

    def test_sizes_through_the_module_functions(self):
        s = QSplitter()
        self.assertEqual(error(lambda: getSplitterSize(s, 0))[0], "IndexError")
        QLabel("a", s)
        QLabel("b", s)
        shown(s, 310, 100)
        setSplitterSizes(s, 100, 200)
        settle(20)
        first, second = getSplitterSize(s, 0), getSplitterSize(s, 1)
        self.assertEqual(getSplitterSize(s, 5), second)
        self.assertEqual(getSplitterSize(s, -1), second)
        self.assertAlmostEqual(first * 2, second, delta=10)
        for call, kind in ((lambda: getSplitterSize(None, 0), "RuntimeError"),
                           (lambda: setSplitterSizes(None, 1, 2), "RuntimeError"),
                           (lambda: setSplitterSizes(s, 2**31, 0), "OverflowError")):
            with self.subTest():
                self.assertEqual(error(call)[0], kind)
        setSplitterSizes(s, -2**31, 2**31 - 1)  # Qt takes the extremes without harm
        s.hide()

    def test_handle_dragged_with_the_mouse(self):
        s = QSplitter(Qt.Horizontal)
        a, b = QLabel("left", s), QLabel("right", s)
        shown(s, 400, 100)
        setSplitterSizes(s, 150, 250)
        settle(20)
        before = getSplitterSize(s, 0)
        win = int(s.winId())
        handle_x = a.x() + a.width() + (b.x() - a.x() - a.width()) // 2
        xdotool("windowactivate", "--sync", win)
        xdotool("mousemove", "--window", win, handle_x, 50)
        xdotool("mousedown", 1)
        for step in range(1, 6):
            xdotool("mousemove", "--window", win, handle_x + 12 * step, 50)
            settle(5)
        xdotool("mouseup", 1)
        qthost_test.wait_until(lambda: app.processEvents() or getSplitterSize(s, 0) != before, 5)
        settle(20)
        self.assertAlmostEqual(getSplitterSize(s, 0), before + 60, delta=6)
        self.assertEqual(a.width(), getSplitterSize(s, 0))
        s.hide()

    def test_resize_modes(self):
        s = QSplitter()
        keep, grow = QLabel("keep", s), QLabel("grow", s)
        s.setResizeMode(keep, QSplitter.KeepSize)
        shown(s, 300, 80)
        width = keep.width()
        s.resize(500, 80)
        settle(20)
        self.assertEqual(keep.width(), width)
        self.assertGreater(grow.width(), 200)
        self.assertEqual(error(lambda: s.setResizeMode(None, 0))[0], "RuntimeError")
        s.setResizeMode(QLabel("not a child", None), QSplitter.Stretch)  # ignored
        s.hide()

    def test_base_call_does_not_reach_the_override(self):
        class Split(QSplitter):
            def setOrientation(self, o):
                self.seen = o
                return 1

        s = Split(Qt.Horizontal)
        a, b = QLabel("a", s), QLabel("b", s)
        QSplitter.setOrientation(s, Qt.Vertical)
        self.assertFalse(hasattr(s, "seen"))
        shown(s, 300, 200)
        self.assertGreater(b.y(), a.y())
        self.assertEqual(b.x(), a.x())
        s.hide()

    def test_ownership(self):
        s = QSplitter()
        child = QLabel("x", s)
        del s
        gc.collect()
        self.assertEqual(error(lambda: child.text()), DELETED)


def main(argv):
    qthost_test.run(argv)
