"""List boxes inside qthost: entries chosen with real clicks and keys and the
signals in Qt 3's order, Python entries painted and measured by the list
box, the entries' ownership, and hostile calls."""
import functools
import gc
import time
import unittest

import qthost_test
import qtgui
from qthost_test import DELETED, PROTECTED, error, stderr
from qtgui import settle, wait_for
from qt import *


def SIGNAL(sig):
    return "2" + sig


app = QApplication(["qt_listbox"])


SHOWN = []


def show(w, width=200, height=200):
    SHOWN.append(w)
    qtgui.shown(w, width, height, settle_n=10)


xdo = functools.partial(qtgui.xdo, settle_n=5, timeout=10)


def click(lb, index, *mods):
    """A real click on the item, returning once the list box has handled its release."""
    r = lb.itemRect(lb.item(index))
    win = str(int(lb.viewport().winId()))
    released = qtgui.Delivered(lb.viewport(), QEvent.MouseButtonRelease)
    for m in mods:
        xdo("keydown", m)
    xdo("mousemove", "--window", win, str(r.x() + 10), str(r.y() + r.height() // 2), "click", "1")
    released.wait()
    for m in mods:
        xdo("keyup", m)
    settle()


class Recorder:
    """Connects every signal of a list box and keeps what arrives, in order."""

    SIGNALS = ["highlighted(int)", "highlighted(const QString&)", "highlighted(QListBoxItem*)",
               "selected(int)", "selected(QListBoxItem*)", "selectionChanged()",
               "selectionChanged(QListBoxItem*)", "currentChanged(QListBoxItem*)", "clicked(QListBoxItem*)",
               "pressed(QListBoxItem*)", "doubleClicked(QListBoxItem*)", "returnPressed(QListBoxItem*)"]

    def __init__(self, lb):
        self.got, self.slots = [], []  # slots are held weakly by their connections
        for sig in self.SIGNALS:
            self.slots.append(lambda *a, s=sig: self.got.append((s, self.show(a))))
            lb.connect(lb, SIGNAL(sig), self.slots[-1])

    @staticmethod
    def show(args):
        return tuple(str(a.text()) if isinstance(a, QListBoxItem) else str(a) if isinstance(a, QString) else a
                     for a in args)

    def names(self):
        return [s for s, _ in self.got]


def filled(n=5, mode=QListBox.Single):
    lb = QListBox()
    for i in range(n):
        lb.insertItem("item %d" % i)
    lb.setSelectionMode(mode)
    show(lb)
    return lb


class RealInput(unittest.TestCase):
    def tearDown(self):
        # A window left on screen would sit over the next test's and take its
        # clicks, and a click at the same place within the double-click time
        # would make the next test's first click a double click.
        while SHOWN:
            SHOWN.pop().hide()
        time.sleep(0.6)
        settle()

    def test_a_click_makes_the_current_item_with_qt3s_signals(self):
        lb = filled()
        rec = Recorder(lb)
        click(lb, 2)
        self.assertEqual(lb.currentItem(), 2)
        self.assertTrue(lb.isSelected(2))
        self.assertEqual(rec.got, [
            ("selectionChanged(QListBoxItem*)", ("item 2",)),
            ("selectionChanged()", ()),
            ("highlighted(QListBoxItem*)", ("item 2",)),
            ("highlighted(const QString&)", ("item 2",)),
            ("highlighted(int)", (2,)),
            ("currentChanged(QListBoxItem*)", ("item 2",)),
            ("pressed(QListBoxItem*)", ("item 2",)),
            ("clicked(QListBoxItem*)", ("item 2",)),
        ])
        # Another click moves the single selection.
        click(lb, 4)
        self.assertEqual([lb.isSelected(i) for i in range(5)], [False, False, False, False, True])

    def test_keys_move_the_current_item_and_return_selects(self):
        lb = filled()
        click(lb, 0)
        rec = Recorder(lb)
        xdo("key", "Down", "Down")
        self.assertEqual(lb.currentItem(), 2)
        xdo("key", "End")
        self.assertEqual(lb.currentItem(), 4)
        xdo("key", "Home")
        self.assertEqual(lb.currentItem(), 0)
        del rec.got[:]
        xdo("key", "Return")
        self.assertEqual(rec.names(), ["selected(int)", "selected(QListBoxItem*)", "returnPressed(QListBoxItem*)"])
        # Typing searches: the first item the text begins.
        lb.insertItem("zebra")
        settle()
        xdo("type", "ze")
        self.assertEqual(str(lb.currentText()), "zebra")

    def test_extended_selection_with_shift_and_control(self):
        lb = filled(6, QListBox.Extended)
        click(lb, 1)
        click(lb, 4, "shift")
        self.assertEqual([lb.isSelected(i) for i in range(6)], [False, True, True, True, True, False])
        click(lb, 2, "ctrl")
        self.assertEqual([lb.isSelected(i) for i in range(6)], [False, True, False, True, True, False])
        click(lb, 5)  # a plain click selects that item alone
        self.assertEqual([lb.isSelected(i) for i in range(6)], [False] * 5 + [True])

    def test_multi_clicks_toggle_and_no_selection_selects_nothing(self):
        lb = filled(4, QListBox.Multi)
        click(lb, 0)
        click(lb, 2)
        click(lb, 0)
        self.assertEqual([lb.isSelected(i) for i in range(4)], [False, False, True, False])
        xdo("key", "space")
        self.assertTrue(lb.isSelected(0))
        lb.setSelectionMode(QListBox.NoSelection)
        self.assertEqual([lb.isSelected(i) for i in range(4)], [False] * 4)
        click(lb, 3)
        self.assertEqual((lb.currentItem(), lb.isSelected(3)), (3, False))

    def test_a_double_click_selects(self):
        lb = filled()
        rec = Recorder(lb)
        r = lb.itemRect(lb.item(1))
        xdo("mousemove", "--window", str(int(lb.viewport().winId())), "10", str(r.y() + 3), "click", "--repeat", "2", "1")
        wait_for(lambda: "doubleClicked(QListBoxItem*)" in rec.names(), 3)
        self.assertIn(("doubleClicked(QListBoxItem*)", ("item 1",)), rec.got)
        self.assertIn(("selected(int)", (1,)), rec.got)


class Logged(QListBox):
    """Logs the handlers it is made with (see logging), each with the
    event's point and the current item at the call."""

    SHORT = {"contentsMousePressEvent": "cpress", "contentsMouseReleaseEvent": "crelease",
             "contentsMouseDoubleClickEvent": "cdouble", "contentsMouseMoveEvent": "cmove",
             "mousePressEvent": "press", "mouseReleaseEvent": "release",
             "mouseDoubleClickEvent": "double", "mouseMoveEvent": "move"}

    def __init__(self, parent):
        QListBox.__init__(self, parent)
        self.log = []

    def names(self):
        return [n for n, *_ in self.log if n not in ("cmove", "move")]


def logging(overrides, base):
    """A Logged subclass overriding `overrides`, each calling the base when `base`."""
    def handler(name):
        def handle(self, e):
            self.log.append((Logged.SHORT[name], e.x(), e.y(), self.currentItem()))
            if base:
                getattr(QListBox, name)(self, e)
        return handle
    return type("Logged", (Logged,), {name: handler(name) for name in overrides})


class ContentsHandlers(unittest.TestCase):
    """A list box inside a window, as a subclass of the time would take its
    clicks: through the contents handlers, the list box's own handlers, or
    both."""

    tearDown = RealInput.tearDown

    CONTENTS = ["contentsMousePressEvent", "contentsMouseReleaseEvent", "contentsMouseDoubleClickEvent",
                "contentsMouseMoveEvent"]
    OWN = ["mousePressEvent", "mouseReleaseEvent", "mouseDoubleClickEvent", "mouseMoveEvent"]

    def window(self, overrides, base, mode=QListBox.Single):
        top = QWidget()
        box = QVBoxLayout(top, 4, 4)
        box.addWidget(QLineEdit(top))
        lb = logging(overrides, base)(top)
        box.addWidget(lb)
        for i in range(30):
            lb.insertItem("item %d" % i)
        lb.setSelectionMode(mode)
        show(top, 220, 220)
        lb.setContentsPos(0, lb.itemRect(lb.item(5)).y())  # scrolled: contents and viewport points differ
        settle()
        return lb

    def test_clicks_reach_the_handlers_in_qt3s_order(self):
        rows = [
            # (name, overrides, base call, handlers called, chosen)
            ("contents handlers, base called", CONTENTS, True, ["cpress", "crelease"], True),
            ("contents handlers, no base call", CONTENTS, False, ["cpress", "crelease"], False),
            ("both, base called", CONTENTS + OWN, True, ["cpress", "press", "crelease", "release"], True),
            ("own handlers only", OWN, True, ["press", "release"], True),
            ("own handlers, no base call", OWN, False, ["press", "release"], False),
        ]
        for name, overrides, base, called, chosen in rows:
            with self.subTest(name):
                lb = self.window(overrides, base)
                rec = Recorder(lb)
                top = lb.contentsY()
                r = lb.itemRect(lb.item(8))
                click(lb, 8)
                self.assertEqual(lb.names(), called)
                for handler, x, y, current in [row for row in lb.log if row[0] in called]:
                    # Contents handlers get contents points, the list box's
                    # own the viewport's.
                    self.assertEqual((x, y - (top if handler.startswith("c") else 0)),
                                     (10, r.y() + r.height() // 2), handler)
                press = [row for row in lb.log if row[0] in ("cpress", "press")]
                self.assertEqual(press[0][3], -1, "the first handler runs before the selection")
                self.assertEqual((lb.currentItem(), lb.isSelected(8)), (8, True) if chosen else (-1, False))
                signals = ["selectionChanged()", "currentChanged(QListBoxItem*)", "pressed(QListBoxItem*)",
                           "clicked(QListBoxItem*)"]
                self.assertEqual([s for s in rec.names() if s in signals], signals if chosen else [])
                self.tearDown()

    def test_double_clicks_and_drags(self):
        rows = [
            # (name, overrides, base call, selected at the end, doubleClicked seen)
            ("contents handlers, base called", CONTENTS, True, [6, 7, 8], True),
            ("contents handlers, no base call", CONTENTS, False, [], False),
            ("own handlers, base called", OWN, True, [6, 7, 8], True),
        ]
        for name, overrides, base, selected, doubled in rows:
            with self.subTest(name):
                lb = self.window(overrides, base, QListBox.Extended)
                rec = Recorder(lb)
                win = str(int(lb.viewport().winId()))
                r = [lb.itemRect(lb.item(i)) for i in (6, 7, 8)]
                xdo("mousemove", "--window", win, "10", str(r[0].y() + 3), "click", "--repeat", "2", "1")
                wait_for(lambda: ("double" if overrides is OWN else "cdouble") in lb.names(), 3)
                self.assertEqual("doubleClicked(QListBoxItem*)" in rec.names(), doubled)
                time.sleep(0.6)  # so the press that begins the drag is no double click
                xdo("mousemove", "--window", win, "10", str(r[0].y() + 3), "mousedown", "1")
                for rect in r[1:]:
                    xdo("mousemove", "--window", win, "12", str(rect.y() + rect.height() // 2))
                xdo("mouseup", "1")
                moves = [row for row in lb.log if row[0] in ("cmove", "move")]
                self.assertTrue(moves, "the drag's moves reach the handlers")
                self.assertEqual([i for i in range(lb.count()) if lb.isSelected(i)], selected)
                self.tearDown()


CONTENTS, OWN = ContentsHandlers.CONTENTS, ContentsHandlers.OWN


class Swatch(QListBoxItem):
    """An entry that Python measures and paints."""

    def __init__(self, lb, colour):
        QListBoxItem.__init__(self, lb)
        self.colour, self.painted = colour, 0

    def height(self, lb):
        return 30

    def width(self, lb):
        return 120

    def paint(self, p):
        self.painted += 1
        p.fillRect(0, 0, 120, 30, QBrush(self.colour))


class PythonItems(unittest.TestCase):
    def test_python_entries_are_measured_and_painted_by_the_list_box(self):
        lb = QListBox()
        red, blue = Swatch(lb, QColor(255, 0, 0)), Swatch(lb, QColor(0, 0, 255))
        show(lb)
        wait_for(lambda: red.painted and blue.painted, 5)
        self.assertEqual((lb.itemRect(blue).y(), lb.itemRect(blue).height()), (30, 30))
        self.assertIs(lb.itemAt(QPoint(5, 45)), blue)
        shot = qthost_test.pixmap_pixels(QPixmap.grabWidget(lb.viewport(), 0, 0, 100, 60))
        self.assertEqual(shot[(50, 10)], (255, 0, 0))
        self.assertEqual(shot[(50, 45)], (0, 0, 255))

    def test_wrong_results_are_reported_and_an_abstract_paint_named(self):
        class Bad(QListBoxItem):
            def width(self, lb):
                return "wide"

            def height(self, lb):
                return 20

            def text(self):
                return 5

        lb = QListBox()
        b = Bad(lb)
        with stderr() as err:
            self.assertEqual(lb.itemRect(b).height(), 20)
            self.assertEqual(str(lb.text(0)), "")
            show(lb)
            wait_for(lambda: "abstract" in err.getvalue(), 5)
        out = err.getvalue()
        self.assertIn("Invalid result type from QListBoxItem.width()", out)
        self.assertIn("Invalid result type from QListBoxItem.text()", out)
        # One report per wrong answer, not a conversion error besides.
        self.assertNotIn("Cannot convert", out)
        self.assertIn("QListBoxItem.paint() is abstract and must be overridden", out)

    def test_text_and_pixmap_overrides_reach_qt(self):
        class Named(QListBoxText):
            def text(self):
                return "from python"

            def pixmap(self):
                return None

        lb = QListBox()
        Named(lb, "stored")
        self.assertEqual(str(lb.text(0)), "from python")
        self.assertIsNotNone(lb.findItem("from"))
        self.assertIsNone(lb.findItem("stored"))
        self.assertIsNone(lb.pixmap(0))

    def test_callbacks_that_clear_the_list_box_do_not_crash(self):
        class Clearing(Swatch):
            def paint(self, p):
                self.listBox().clear()

        lb = QListBox()
        for _ in range(3):
            Clearing(lb, QColor(0, 0, 0))
        show(lb)
        wait_for(lambda: lb.count() == 0, 5)
        self.assertEqual(lb.count(), 0)

        lb2 = filled()
        clear = lambda i: lb2.clear()
        lb2.connect(lb2, SIGNAL("highlighted(int)"), clear)
        click(lb2, 1)
        self.assertEqual(lb2.count(), 0)


class Ownership(unittest.TestCase):
    def test_items_live_as_long_as_their_list_box_and_detach_with_it(self):
        lb = QListBox()
        t = QListBoxText("mine")
        lb.insertItem(t)
        i = id(t)
        del t
        gc.collect()
        self.assertEqual(id(lb.item(0)), i)  # the Python object lives on in the list box
        t = lb.item(0)
        lb.takeItem(t)
        self.assertEqual((lb.count(), t.listBox()), (0, None))
        lb.insertItem(t)
        made = lb.item(0)
        lb.insertItem("qt made")
        q = lb.item(1)
        self.assertIs(q, lb.item(1))
        self.assertEqual(str(q.text()), "qt made")
        self.assertEqual(error(lambda: q.setText("x")), PROTECTED)
        del lb
        gc.collect()
        for kept in (made, q):
            self.assertEqual(error(lambda: kept.text()), DELETED)

    def test_remove_clear_and_change_detach_the_old_entries(self):
        lb = QListBox()
        for k in range(4):
            lb.insertItem("e%d" % k)
        first, second, third = lb.item(0), lb.item(1), lb.item(2)
        lb.removeItem(0)
        self.assertEqual(error(lambda: first.text()), DELETED)
        lb.changeItem("new", 0)
        self.assertEqual(error(lambda: second.text()), DELETED)
        lb.clear()
        self.assertEqual(error(lambda: third.text()), DELETED)

    def test_change_item_keeps_one_owner(self):
        lb = QListBox()
        for k in range(3):
            lb.insertItem("e%d" % k)
        mine = QListBoxText("mine")
        lb.changeItem(mine, 99)  # outside the list: nothing changes, the item stays Python's
        self.assertEqual((lb.count(), mine.listBox()), (3, None))
        lb.changeItem(mine, 1)
        self.assertEqual([str(lb.text(k)) for k in range(3)], ["e0", "mine", "e2"])
        lb.changeItem(mine, 2)  # already in the box: moved, not listed twice
        self.assertEqual([str(lb.text(k)) for k in range(lb.count())], ["e0", "mine"])
        lb.changeItem(mine, 1)
        self.assertEqual(lb.count(), 2)
        other = QListBox()
        other.takeItem(mine)  # taken from the box that holds it
        self.assertEqual((lb.count(), mine.listBox()), (1, None))
        del lb, other
        gc.collect()
        self.assertEqual(str(mine.text()), "mine")

    def test_a_pixmap_entry_and_its_pixmap(self):
        pm = QPixmap(8, 8)
        p = QListBoxPixmap(pm, "pic")
        self.assertIs(p.pixmap(), p.pixmap())
        kept = p.pixmap()
        self.assertEqual(kept.width(), 8)
        lb = QListBox()
        lb.insertItem(p)
        lb.insertItem(pm, "two")
        self.assertEqual(lb.pixmap(1).width(), 8)
        self.assertIsNone(QListBox().pixmap(0))
        lb.clear()
        self.assertEqual(error(lambda: kept.width()), DELETED)
        self.assertEqual(error(lambda: QListBoxPixmap(None, "x")), ("RuntimeError", "Cannot pass None as argument 0 in this call"))


class Methods(unittest.TestCase):
    def test_forms_results_and_overrides(self):
        calls = []

        class L(QListBox):
            def setCurrentItem(self, x):
                calls.append(type(x).__name__)
                QListBox.setCurrentItem(self, x)

        lb = L()
        lb.insertItem("b")
        lb.insertItem("a", 0)
        lb.insertItem(QListBoxText("c"), lb.item(0))
        self.assertEqual([str(lb.text(k)) for k in range(3)], ["a", "c", "b"])
        self.assertIsInstance(lb.text(0), QString)
        self.assertIsInstance(lb.currentText(), QString)
        self.assertEqual((lb.numColumns(), lb.numRows()), (1, 3))
        self.assertIsNone(lb.findItem("zz"))
        self.assertEqual(str(lb.findItem("C").text()), "c")
        self.assertIsNone(lb.findItem("C", Qt.CaseSensitive | Qt.BeginsWith))
        QListBox.setCurrentItem(lb, 2)  # Qt 3's index form calls the item form virtually
        self.assertEqual((lb.currentItem(), calls), (2, ["QListBoxItem"]))
        lb.setCurrentItem(0)
        self.assertEqual(calls[1:], ["int", "QListBoxItem"])
        del calls[:]
        lb.setSelectionMode(QListBox.Extended)
        lb.selectAll(True)
        self.assertEqual([lb.isSelected(k) for k in range(3)], [True] * 3)
        lb.clearSelection()
        lb.setSelected(1, True)
        self.assertTrue(lb.isSelected(lb.item(1)))
        for bad in (99, -7, 2**31 - 1):
            lb.setSelectionMode(bad)  # outside Qt 3's modes: Single
            lb.setSelected(0, True)
            lb.setSelected(2, True)
            self.assertEqual([lb.isSelected(k) for k in range(3)], [False, False, True])
        show(lb)
        click(lb, 0)  # Qt's own call reaches the override with the item
        self.assertEqual(calls, ["QListBoxItem"])

    def test_emitting_the_signals(self):
        lb = QListBox()
        lb.insertItem("x")
        got = []
        slots = [lambda i: got.append(1), lambda i, p: got.append(2), lambda s: got.append(str(s))]
        lb.connect(lb, SIGNAL("clicked(QListBoxItem*)"), slots[0])
        lb.connect(lb, SIGNAL("clicked(QListBoxItem*,const QPoint&)"), slots[1])
        lb.connect(lb, SIGNAL("highlighted(const QString&)"), slots[2])
        QObject.emit(lb, SIGNAL("clicked(QListBoxItem*)"), (lb.item(0),))
        QObject.emit(lb, SIGNAL("clicked(QListBoxItem*,const QPoint&)"), (None, QPoint(1, 1)))
        QObject.emit(lb, SIGNAL("highlighted(const QString&)"), ("hi",))
        self.assertEqual(got, [1, 2, "hi"])
        # The point is required.
        self.assertIn(error(lambda: QObject.emit(lb, SIGNAL("clicked(QListBoxItem*,const QPoint&)"), (None, None)))[0],
                      ("TypeError", "RuntimeError"))
        self.assertEqual(got, [1, 2, "hi"])


class Hostile(unittest.TestCase):
    def test_bad_arguments_end_in_exceptions(self):
        lb = QListBox()
        lb.insertItem("a")
        pix = QPixmap(4, 4)
        painter = QPainter(pix)
        cases = [
            ("None pixmap", lambda: lb.insertItem(None, "t")),
            ("None point", lambda: lb.itemAt(None)),
            ("None painter", lambda: QListBox.paintCell(lb, None, 0, 0)),
            ("None event", lambda: lb.mousePressEvent(None)),
            ("wrong type", lambda: lb.insertItem(1.5)),
            ("protected on a plain widget", lambda: QListBox.paintCell(QWidget(), painter, 0, 0)),
        ]
        for name, call in cases:
            with self.subTest(name):
                self.assertIn(error(call)[0], ("TypeError", "RuntimeError"))
        for index in (-1, 1, 2**31 - 1, -2**31):
            with self.subTest(index=index):
                lb.removeItem(index)
                lb.setCurrentItem(index)
                lb.changeItem("z", index)
                self.assertIsNone(lb.item(index))
                self.assertIsNone(lb.pixmap(index))
                self.assertEqual(str(lb.text(index)), "")
        QListBox.paintCell(QListBox(), painter, 5, 5)  # no such cell: nothing drawn
        painter.end()
        self.assertEqual(lb.count(), 1)


def main(argv):
    qthost_test.run(argv)
