"""QHBox and QVBox run inside qthost: children laid out in creation order,
stretch factors honoured, and the box owning what it lays out."""
import unittest

import qthost_test
from qthost_test import DELETED, error
from qtgui import shown
from qt import *

app = QApplication(["qt_boxes"])


class Boxes(unittest.TestCase):
    def test_children_in_order_with_stretch(self):
        for cls, along in ((QHBox, lambda w: (w.x(), w.width())), (QVBox, lambda w: (w.y(), w.height()))):
            with self.subTest(cls=cls.__name__):
                box = cls()
                box.setSpacing(4)
                a, b, c = QWidget(box), QWidget(box), QWidget(box)
                self.assertTrue(box.setStretchFactor(b, 2))
                self.assertTrue(box.setStretchFactor(c, 1))
                self.assertFalse(box.setStretchFactor(QWidget(), 1))
                shown(box, 400, 400)
                (pa, la), (pb, lb), (pc, lc) = along(a), along(b), along(c)
                self.assertEqual(pb, pa + la + 4)
                self.assertEqual(pc, pb + lb + 4)
                self.assertAlmostEqual(lb, 2 * lc, delta=2)
                box.hide()

    def test_bad_arguments(self):
        box = QVBox()
        self.assertEqual(error(lambda: box.setStretchFactor(None, 1)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        self.assertEqual(error(lambda: box.setSpacing("x"))[0], "TypeError")
        self.assertIsInstance(box.sizeHint(), QSize)

    def test_size_hint_override_and_base(self):
        class Box(QVBox):
            def sizeHint(self):
                s = QHBox.sizeHint(self)
                return QSize(s.width() + 10, s.height() + 10)
        box = Box()
        QLabel("text", box)
        base = QHBox.sizeHint(box)
        self.assertGreater(base.width(), 0)
        self.assertEqual((box.sizeHint().width(), box.sizeHint().height()), (base.width() + 10, base.height() + 10))

    def test_deleting_the_box_deletes_its_children(self):
        box = QHBox()
        child = QLabel("x", box)
        del box
        self.assertEqual(error(lambda: child.text()), DELETED)


def main(argv):
    qthost_test.run(argv)
