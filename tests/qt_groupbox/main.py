"""QGroupBox and QButtonGroup run inside qthost: Qt 3's column layout placing
children as they are made, button ids as Qt 3 numbered them, buttons joining
a group by being made inside it, exclusivity under real clicks, and the
ownership of what a group holds."""
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error, stderr
from qtgui import after_input, shown
from qt import *

app = QApplication(["qt_groupbox"])


def click(w, x, y):
    """A real click at (x, y) of `w`, a child of a window."""
    userinput.click_window(w.topLevelWidget(), w.x() + x, w.y() + y)
    after_input(settle_n=10)


class Recorder:
    def __init__(self):
        self.log = []

    def __call__(self, *args):
        self.log.append(args)


class GroupBox(unittest.TestCase):
    def test_constructors(self):
        parent = QWidget()
        cases = [
            ((), "", 0),
            (("Title",), "Title", 0),
            ((None, "name"), "", 0),
            ((2, Qt.Vertical, parent), "", 2),
            ((3, Qt.Horizontal, "T", parent), "T", 3),
        ]
        for args, title, columns in cases:
            with self.subTest(args=args):
                g = QGroupBox(*args)
                self.assertIsInstance(g.title(), QString)
                self.assertEqual(str(g.title()), title)
                self.assertEqual(g.columns(), columns)
        self.assertEqual(QGroupBox(2, Qt.Vertical).orientation(), Qt.Vertical)
        self.assertEqual(error(lambda: QGroupBox(2))[0], "TypeError")
        g = QGroupBox()
        self.assertEqual((g.insideMargin(), g.insideSpacing(), g.orientation()), (11, 5, Qt.Horizontal))

    def test_column_layout_places_children_in_strips(self):
        for orientation in (Qt.Horizontal, Qt.Vertical):
            with self.subTest(orientation=orientation):
                g = QGroupBox(2, orientation, "Strips")
                labels = [QLabel("label %d" % i, g) for i in range(5)]
                shown(g, 300, 200)
                xs = sorted({l.x() for l in labels})
                ys = sorted({l.y() for l in labels})
                # Two cells per strip: rows of two (Horizontal) or columns of two (Vertical).
                if orientation == Qt.Horizontal:
                    self.assertEqual((len(xs), len(ys)), (2, 3))
                    self.assertEqual([(l.x(), l.y()) for l in labels[:2]], [(xs[0], ys[0]), (xs[1], ys[0])])
                    self.assertEqual((labels[2].x(), labels[2].y()), (xs[0], ys[1]))
                else:
                    self.assertEqual((len(xs), len(ys)), (3, 2))
                    self.assertEqual((labels[1].x(), labels[1].y()), (xs[0], ys[1]))
                    self.assertEqual((labels[2].x(), labels[2].y()), (xs[1], ys[0]))
                # Inside the inside margin, below the title.
                self.assertGreaterEqual(xs[0], g.insideMargin())
                self.assertGreater(ys[0], g.fontMetrics().height())
                g.hide()

    def test_children_made_before_the_layout_join_it(self):
        g = QGroupBox()
        a, b = QLabel("a", g), QLabel("b", g)
        g.setColumnLayout(1, Qt.Horizontal)
        shown(g, 240, 160)
        self.assertLess(a.y(), b.y())
        self.assertEqual(a.x(), b.x())
        g.hide()

    def test_set_title_reaches_qt_from_an_override(self):
        class Box(QButtonGroup):
            def setTitle(self, t):
                self.seen = str(t)
                QGroupBox.setTitle(self, t)
        b = Box()
        b.setTitle("via override")
        self.assertEqual((b.seen, str(b.title())), ("via override", "via override"))
        QGroupBox.setAlignment(b, Qt.AlignRight)


class ButtonGroup(unittest.TestCase):
    def test_ids_as_qt3_gives_them(self):
        g = QButtonGroup()
        buttons = [QPushButton("b", None) for _ in range(4)]
        self.assertEqual(g.insert(buttons[0]), 0)
        self.assertEqual(g.insert(buttons[1], 7), 7)
        self.assertEqual(g.insert(buttons[2]), 2)
        self.assertLess(g.insert(buttons[3], -5), -1)
        self.assertEqual([g.id(b) for b in buttons[:3]], [0, 7, 2])
        self.assertEqual(g.id(QPushButton(None)), -1)
        self.assertEqual(error(lambda: g.insert())[0], "TypeError")
        self.assertEqual(error(lambda: g.insert(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        for name in ("find", "remove", "count"):
            self.assertFalse(name in QButtonGroup.__dict__, name)

    def test_buttons_join_by_parenting_and_answer_group(self):
        g = QButtonGroup("Group")
        r1, r2 = QRadioButton("one", g), QRadioButton("two", g)
        self.assertIs(r1.group(), g)
        self.assertEqual((g.id(r1), g.id(r2)), (0, 1))
        self.assertIsNone(QPushButton(None).group())
        other = QButtonGroup()
        other.insert(r2, 5)
        self.assertIs(r2.group(), other)
        self.assertEqual(g.id(r2), -1)

    def test_radio_buttons_are_exclusive_under_real_clicks(self):
        g = QButtonGroup(1, Qt.Horizontal, "Choose")
        radios = [QRadioButton("choice %d" % i, g) for i in range(3)]
        check = QCheckBox("check", g)
        rec = Recorder()
        QObject.connect(g, "2clicked(int)", rec)
        shown(g, 200, 160)
        click(radios[0], 8, radios[0].height() // 2)
        click(radios[2], 8, radios[2].height() // 2)
        click(check, 8, check.height() // 2)
        self.assertEqual([r.isOn() for r in radios], [False, False, True])
        self.assertTrue(check.isOn())  # not a radio button: not exclusive by default
        self.assertEqual(rec.log, [(0,), (2,), (3,)])
        self.assertIs(g.selected(), radios[2])
        # Clicking the one that is on keeps it on.
        click(radios[2], 8, radios[2].height() // 2)
        self.assertTrue(radios[2].isOn())
        g.setExclusive(1)
        g.setButton(0)
        self.assertEqual([r.isOn() for r in radios] + [check.isOn()], [True, False, False, False])
        g.hide()

    def test_exclusive_switch_off_reaches_python_set_state(self):
        seen = []

        class Toggle(QPushButton):
            def setState(self, s):
                seen.append((str(self.text()), s))
                QPushButton.setState(self, s)
        g = QButtonGroup()
        g.setExclusive(1)
        a, b = Toggle("a", g), Toggle("b", g)
        a.setToggleButton(1)
        b.setToggleButton(1)
        a.setOn(1)
        b.setOn(1)
        self.assertEqual(seen, [("a", 2), ("b", 2), ("a", 0)])
        self.assertEqual((a.isOn(), b.isOn(), g.selected()), (False, True, b))

    def test_selected_without_python_object_and_none(self):
        g = QButtonGroup()
        self.assertIsNone(g.selected())

    def test_emit_and_protected_slots(self):
        g = QButtonGroup()
        rec = Recorder()
        QObject.connect(g, "2clicked(int)", rec)
        g.emit("2clicked(int)", (3,))
        self.assertEqual(rec.log, [(3,)])
        g.buttonClicked()  # no sending button: nothing
        self.assertEqual(rec.log, [(3,)])

    def test_deleting_the_group_deletes_its_buttons(self):
        g = QButtonGroup()
        b = QRadioButton("r", g)
        del g
        self.assertEqual(error(lambda: b.isOn()), DELETED)

    def test_button_deleted_first_leaves_the_group_sound(self):
        g = QButtonGroup()
        g.setExclusive(1)
        a, c = QPushButton("a", None), QPushButton("c", None)  # owned by Python
        for b in (a, c):
            b.setToggleButton(1)
            g.insert(b)
        a.setOn(1)
        del a  # deletes the native button
        c.setOn(1)
        self.assertIs(g.selected(), c)
        self.assertEqual(g.id(c), 1)
        self.assertEqual(g.insert(QPushButton(None)), 1)  # the number of live buttons


def main(argv):
    qthost_test.run(argv)
