"""List views inside qthost: the item tree and its ownership, sorting through
Python compare and key, and real input under Xvfb reaching the Qt 3 virtual
functions (setOpen, setSorting, setOn, paintCell) and signals."""
import functools
import gc
import subprocess
import time
import unittest

import qthost_test
import qtgui
from qthost_test import DELETED, error, stderr
from qtgui import connect, settle, wait_for
from qt import *

app = QApplication(["qt_listview"])
show = functools.partial(qtgui.shown, width=300, height=240, settle_n=10)


def names(parent):
    out, i = [], parent.firstChild()
    while i is not None:
        out.append(str(i.text(0)))
        i = i.nextSibling()
    return out


def click(widget, x, y, button=1, modifier=None):
    time.sleep(0.45)  # never a double click with the click before
    win = str(int(widget.winId()))
    args = ["xdotool", "mousemove", "--window", win, str(x), str(y)]
    args += ["keydown", modifier, "click", str(button), "keyup", modifier] if modifier else ["click", str(button)]
    subprocess.run(args, check=True, timeout=10)
    settle()


def key(widget, name):
    widget.setActiveWindow()
    widget.setFocus()
    settle()
    subprocess.run(["xdotool", "key", "--window", str(int(widget.topLevelWidget().winId())), name],
                   check=True, timeout=10)
    settle()


def centre(view, item, column=0):
    """The viewport point at the middle of an item's cell."""
    r = view.itemRect(item)
    h = view.header()
    x = h.sectionPos(column) + h.sectionSize(column) // 2 - view.contentsX()
    return x, r.y() + r.height() // 2


class Tree(unittest.TestCase):
    def test_walk_order_and_sorting_defaults(self):
        v = QListView()
        v.addColumn("name")
        for t in ("b", "a", "c"):
            QListViewItem(v, t)
        self.assertEqual(names(v), ["a", "b", "c"])  # column 0 ascending by default
        v.setSorting(-1)
        QListViewItem(v, "z")
        self.assertEqual(names(v)[0], "z")  # unsorted: a new item goes first
        v.setSorting(0, False)
        self.assertEqual(names(v), ["z", "c", "b", "a"])
        p = v.firstChild()
        kid = QListViewItem(p, "kid")
        self.assertIs(kid.parent(), p)
        self.assertIsNone(p.parent())
        self.assertEqual((p.childCount(), kid.depth(), p.depth()), (1, 1, 0))
        self.assertIs(kid.listView(), v)
        self.assertIs(v.header(), v.header())

    def test_cycles_are_refused_and_the_tree_is_unchanged(self):
        v = QListView()
        v.addColumn("c")
        a = QListViewItem(v, "a")
        b = QListViewItem(a, "b")
        c = QListViewItem(b, "c")
        for parent, child in ((a, a), (b, a), (c, a), (c, b)):
            with self.subTest(parent=str(parent.text(0)), child=str(child.text(0))):
                self.assertEqual(error(lambda: parent.insertItem(child))[0], "ValueError")
        self.assertEqual((a.firstChild(), b.firstChild(), c.firstChild()), (b, c, None))
        other = QListViewItem(v, "other")
        self.assertEqual(error(lambda: b.moveItem(other))[0], "ValueError")
        self.assertIs(b.parent(), a)

    def test_a_new_item_goes_in_through_its_parents_python_insert_item(self):
        # Qt 3's item constructors insert through the parent's virtual
        # insertItem; what the override does there (raise, drop items it was
        # given) is Python's as in any other call.
        seen = []

        class View(QListView):
            def insertItem(self, item):
                seen.append(str(item.text(0)))
                QListView.insertItem(self, item)

        class Parent(QListViewItem):
            def insertItem(self, item):
                seen.append("under " + str(item.text(0)))
                if str(item.text(0)) == "raise":
                    raise ValueError("refused")
                QListViewItem.insertItem(self, item)
        v = View()
        v.addColumn("c")
        v.setSorting(-1)
        top = Parent(v, "top")
        cases = [("labels", lambda: QListViewItem(v, "labelled"), ["labelled"]),
                 ("after a sibling", lambda: QListViewItem(v, top), [""]),
                 ("under an item", lambda: QListViewItem(top, "child"), ["under child"]),
                 ("under an item that raises", lambda: QListViewItem(top, "raise"), ["under raise"])]
        for name, make, calls in cases:
            with self.subTest(name):
                del seen[:]
                with stderr() as err:
                    make()
                self.assertEqual(seen, calls)
                self.assertEqual("ValueError: refused" in err.getvalue(), name.endswith("raises"))
        self.assertEqual((names(v), names(top)), (["labelled", "top", ""], ["child"]))

    def test_ownership_follows_the_tree(self):
        import weakref
        v = QListView()
        v.addColumn("c")
        a = QListViewItem(v, "a")
        ref = weakref.ref(a)
        del a
        self.assertIsNotNone(ref())  # the view keeps it
        v.takeItem(ref())
        self.assertEqual(v.childCount(), 0)
        self.assertIsNone(ref())  # given back to Python and gone with it
        loose = QListViewItem(None)
        v.insertItem(loose)
        lref = weakref.ref(loose)
        del loose
        self.assertIsNotNone(lref())
        # Taking an item that is not there hands nothing back.
        elsewhere = QListView()
        stranger = QListViewItem(elsewhere, "x")
        v.takeItem(stranger)
        self.assertIsNotNone(stranger.listView())

    def test_wrappers_are_detached_when_qt_deletes_the_items(self):
        v = QListView()
        v.addColumn("c")
        top = QListViewItem(v, "top")
        QListViewItem(top, "kid")
        kid = top.firstChild()
        v.clear()
        self.assertEqual(error(lambda: top.text(0)), DELETED)
        self.assertEqual(error(lambda: kid.text(0)), DELETED)
        w = QListView()
        w.addColumn("c")
        i = QListViewItem(w, "i")
        h = w.header()
        del w
        self.assertEqual(error(lambda: i.text(0)), DELETED)
        self.assertEqual(error(lambda: h.sectionSize(0)), DELETED)

    def test_results_and_protected_rules(self):
        v = QListView()
        self.assertEqual(v.addColumn("one"), 0)
        self.assertEqual(v.addColumn("two", 50), 1)
        self.assertEqual((v.columns(), v.columnWidth(1), v.columnWidthMode(0), v.columnWidthMode(1)), (2, 50, 1, 0))
        i = QListViewItem(v, "a", "b")
        self.assertIsInstance(i.text(1), QString)
        self.assertEqual(str(i.text(1)), "b")
        self.assertIs(v.findItem("a", 0), i)
        self.assertIsNone(v.findItem("A", 0))
        self.assertIs(v.findItem("A", 0, 16), i)  # exact, any case
        for mode, read in ((QListView.Multi, 1), (QListView.Extended, 2), (99, 0), (-1, 0)):
            v.setSelectionMode(mode)
            self.assertEqual(v.selectionMode(), read)
        self.assertEqual(error(lambda: v.header().sRect(0))[0], "RuntimeError")
        h = QHeader()
        self.assertIsInstance(h.sRect(0), QRect)
        self.assertEqual(error(lambda: h.setStretchEnabled(True))[0], "TypeError")
        self.assertIn(error(lambda: v.itemAt(None))[0], ("TypeError", "RuntimeError"))
        self.assertIn(error(lambda: i.paintCell(None, None, 0, 0, 0))[0], ("TypeError", "RuntimeError"))
        c = QCheckListItem(v, "c", QCheckListItem.CheckBox)
        self.assertEqual((c.type(), QCheckListItem(v, "ctl").type()), (1, 2))
        self.assertEqual(error(lambda: QCheckListItem(c))[0], "TypeError")  # no copies
        self.assertEqual(str(c.text()), "c")

    def test_emitted_signals_pick_their_form_from_the_arguments(self):
        v = QListView()
        v.addColumn("c")
        i = QListViewItem(v, "i")
        got = []
        connect(v, "2clicked(QListViewItem*)", lambda it: got.append(("one", it)))
        connect(v, "2clicked(QListViewItem*,const QPoint&,int)",
                        lambda it, p, c: got.append(("three", it, c)))
        v.emit("2clicked(QListViewItem*)", (i,))
        v.emit("2clicked(QListViewItem*,const QPoint&,int)", (i, QPoint(1, 2), 3))
        self.assertEqual(got, [("one", i), ("three", i, 3)])
        self.assertEqual(error(lambda: v.emit("2clicked(QListViewItem*)", (i, 3)))[0], "TypeError")


class Sorting(unittest.TestCase):
    def test_compare_and_key_overrides_decide_the_order(self):
        class Numeric(QListViewItem):
            def key(self, column, ascending):
                return "%08d" % int(str(QListViewItem.text(self, column)))

        class DirsFirst(QListViewItem):
            def compare(self, other, column, ascending):
                mine, theirs = str(self.text(0)).startswith("d"), str(other.text(0)).startswith("d")
                if mine != theirs:
                    return (-1 if mine else 1) * (1 if ascending else -1)
                return QListViewItem.compare(self, other, column, ascending)

        v = QListView()
        v.addColumn("c")
        for t in ("10", "9", "100"):
            Numeric(v, t)
        self.assertEqual(names(v), ["9", "10", "100"])
        w = QListView()
        w.addColumn("c")
        for t in ("b", "d2", "a", "d1"):
            DirsFirst(w, t)
        self.assertEqual(names(w), ["d1", "d2", "a", "b"])
        w.setSorting(0, False)
        self.assertEqual(names(w), ["d2", "d1", "b", "a"])

    def test_a_broken_compare_still_gives_every_item_once(self):
        import random
        calls = [0]

        class Bad(QListViewItem):
            def compare(self, other, column, ascending):
                calls[0] += 1
                if calls[0] % 3 == 0:
                    raise ValueError("no")
                return random.choice((-1, 1, "x"))

        v = QListView()
        v.addColumn("c")
        labels = ["%03d" % n for n in range(300)]
        for t in labels:
            Bad(v, t)
        with stderr() as err:
            got = names(v)
        self.assertEqual(sorted(got), labels)
        self.assertIn("Invalid result type from QListViewItem.compare()", err.getvalue())

    def test_a_compare_that_clears_the_view_does_not_crash(self):
        class Clearing(QListViewItem):
            def compare(self, other, column, ascending):
                self.listView().clear()
                return 0

        v = QListView()
        v.addColumn("c")
        for t in "abcdef":
            Clearing(v, t)
        self.assertEqual(names(v), [])
        self.assertEqual(v.childCount(), 0)


class Input(unittest.TestCase):
    def view(self, mode=QListView.Single):
        v = QListView()
        v.addColumn("name", 120)
        v.addColumn("size", 80)
        v.setSelectionMode(mode)
        v.setSorting(-1)
        return v

    def test_clicks_and_keys_select_with_the_signals_in_order(self):
        v = self.view()
        items = [QListViewItem(v, "item %d" % n) for n in range(5)]
        items.reverse()  # unsorted: each new item went first
        got = []
        connect(v, "2currentChanged(QListViewItem*)", lambda i: got.append(("current", str(i.text(0)))))
        connect(v, "2selectionChanged(QListViewItem*)", lambda i: got.append(("selected", str(i.text(0)))))
        connect(v, "2clicked(QListViewItem*)", lambda i: got.append(("clicked", str(i.text(0)))))
        show(v)
        click(v.viewport(), *centre(v, items[2]))
        self.assertTrue(wait_for(lambda: ("clicked", "item 2") in got, 5))
        self.assertEqual(got, [("current", "item 2"), ("selected", "item 2"), ("clicked", "item 2")])
        self.assertIs(v.currentItem(), items[2])
        self.assertIs(v.selectedItem(), items[2])
        del got[:]
        key(v, "Down")
        wait_for(lambda: v.currentItem() is items[3], 5)
        self.assertIs(v.currentItem(), items[3])
        self.assertEqual(got[0], ("current", "item 1"))

    def test_extended_selection_with_shift_and_control(self):
        v = self.view(QListView.Extended)
        items = [QListViewItem(v, "item %d" % n) for n in range(5)]
        items.reverse()
        show(v)
        click(v.viewport(), *centre(v, items[1]))
        click(v.viewport(), *centre(v, items[3]), modifier="shift")
        click(v.viewport(), *centre(v, items[0]), modifier="ctrl")
        wait_for(lambda: items[0].isSelected(), 5)
        self.assertEqual([i.isSelected() for i in items], [1, 1, 1, 1, 0])

    def test_an_expander_click_calls_a_python_set_open_that_adds_children(self):
        opened = []

        class Lazy(QListViewItem):
            def setOpen(self, o):
                opened.append(o)
                if o and not self.childCount():
                    for n in range(3):
                        QListViewItem(self, "child %d" % n)
                QListViewItem.setOpen(self, o)

        v = self.view()
        v.setRootIsDecorated(True)
        top = Lazy(v, "folder")
        top.setExpandable(True)
        got = []
        connect(v, "2expanded(QListViewItem*)", lambda i: got.append(i))
        show(v)
        x, y = centre(v, top)
        click(v.viewport(), v.header().sectionPos(0) + v.treeStepSize() // 2, y)
        self.assertTrue(wait_for(lambda: top.isOpen(), 5))
        self.assertEqual(opened, [1])
        self.assertEqual(top.childCount(), 3)
        self.assertEqual(got, [top])
        kid = top.firstChild()
        click(v.viewport(), *centre(v, kid))
        self.assertTrue(wait_for(lambda: v.currentItem() is kid, 5))

    def test_header_clicks_sort_through_python_compare(self):
        sortings, compared = [], []

        class V(QListView):
            def setSorting(self, column, ascending=True):
                sortings.append((column, ascending))
                QListView.setSorting(self, column, ascending)

        class Item(QListViewItem):
            def compare(self, other, column, ascending):
                compared.append(column)
                return QListViewItem.compare(self, other, column, ascending)

        v = V()
        v.addColumn("name", 120)
        v.addColumn("size", 80)
        for a, b in (("x", "2"), ("y", "3"), ("z", "1")):
            Item(v, a, b)
        show(v)
        h = v.header()
        hx, hy = h.sectionPos(1) + h.sectionSize(1) // 2, h.height() // 2
        click(h, hx, hy)
        self.assertTrue(wait_for(lambda: sortings, 5))
        settle()
        self.assertEqual(sortings, [(1, 1)])
        self.assertIn(1, compared)
        self.assertEqual([str(t) for t in map(lambda i: i.text(1), self.walk(v))], ["1", "2", "3"])
        click(h, hx + 3, hy)
        wait_for(lambda: len(sortings) == 2, 5)
        self.assertEqual(sortings, [(1, 1), (1, 0)])
        self.assertEqual([str(i.text(1)) for i in self.walk(v)], ["3", "2", "1"])

    @staticmethod
    def walk(v):
        out, i = [], v.firstChild()
        while i is not None:
            out.append(i)
            i = i.nextSibling()
        return out

    def test_a_section_dragged_by_the_mouse_changes_the_column_width(self):
        v = self.view()
        QListViewItem(v, "a")
        show(v)
        h = v.header()
        edge = h.sectionPos(0) + h.sectionSize(0)
        win = str(int(h.winId()))
        y = str(h.height() // 2)
        subprocess.run(["xdotool", "mousemove", "--window", win, str(edge - 1), y, "mousedown", "1"], check=True)
        settle()
        subprocess.run(["xdotool", "mousemove", "--window", win, str(edge + 20), y], check=True)
        settle()
        subprocess.run(["xdotool", "mousemove", "--window", win, str(edge + 40), y, "mouseup", "1"], check=True)
        self.assertTrue(wait_for(lambda: v.columnWidth(0) > 150, 5))
        self.assertEqual(v.columnWidth(0), h.sectionSize(0))

    def test_a_check_item_click_reaches_python_set_on(self):
        states = []

        class Check(QCheckListItem):
            def setOn(self, on):
                states.append(on)
                QCheckListItem.setOn(self, on)

        v = self.view()
        c = Check(v, "check me", QCheckListItem.CheckBox)
        ctl = QCheckListItem(v, "choose")
        r1 = Check(ctl, "one", QCheckListItem.RadioButton)
        r2 = Check(ctl, "two", QCheckListItem.RadioButton)
        ctl.setOpen(True)
        show(v)
        r = v.itemRect(c)
        click(v.viewport(), 8, r.y() + r.height() // 2)
        self.assertTrue(wait_for(lambda: states, 5))
        self.assertEqual((states, c.isOn()), ([1], 1))
        r1.setOn(True)
        del states[:]
        rr = v.itemRect(r2)
        click(v.viewport(), v.header().sectionPos(0) + v.treeStepSize() + 8, rr.y() + rr.height() // 2)
        wait_for(lambda: r2.isOn(), 5)
        self.assertEqual((states, r1.isOn(), r2.isOn()), ([1, 0], 0, 1))

    def test_deleting_the_clicked_item_from_its_signal_does_not_crash(self):
        v = self.view()
        items = [QListViewItem(v, "item %d" % n) for n in range(3)]
        done = []

        def gone(item):
            v.takeItem(item)
            done.append(1)

        connect(v, "2pressed(QListViewItem*)", gone)
        show(v)
        click(v.viewport(), *centre(v, items[1]))
        self.assertTrue(wait_for(lambda: done, 5))
        settle()
        self.assertEqual(v.childCount(), 2)

    def test_a_python_paint_cell_is_what_the_screen_shows(self):
        colours = (QColor(255, 0, 0), QColor(0, 0, 255))
        calls = []

        class Painted(QListViewItem):
            def paintCell(self, p, cg, column, width, align):
                calls.append((column, width, align))
                p.fillRect(0, 0, width, self.height(), QBrush(colours[column]))

        v = self.view()
        for n in range(3):
            Painted(v, "p%d" % n, "x")
        show(v)
        self.assertTrue(wait_for(lambda: (1, 80, 1) in calls, 5), calls)
        item = v.firstChild()
        px = qthost_test.pixmap_pixels(QPixmap.grabWindow(v.viewport().winId()))
        for column in (0, 1):
            self.assertEqual(px[centre(v, item, column)], (colours[column].red(), 0, colours[column].blue()))
        qthost_test.screenshot("listview-paintcell", int(v.winId()))


class Dropper(QListViewItem):
    """An item no one holds whose destructor changes the tree while the items
    go: it takes `kept` out of `box` (Python holds it then) and deletes
    `victim` the same way; with `view`, it clears the view again."""

    gone = []

    def __del__(self):
        self.box.takeItem(self.kept)
        self.box.takeItem(self.victim)
        self.victim = None
        Dropper.gone.append(str(self.kept.text(0)))
        if self.view is not None:
            try:
                self.view.clear()
            except RuntimeError:
                pass  # a view whose parent deletes it is gone for Python already


class Teardown(unittest.TestCase):
    """A view deleting its items at once (its own deletion, clear(), from a
    slot, an item deleting its children) detaches their wrappers; what Python
    holds answers that the native side is gone, and Python run meanwhile may
    change the tree."""

    class Sub(QListViewItem):
        pass

    def filled(self, v, top_level=False):
        """Items of `v`; the dropper, made last, is the first its parent deletes."""
        import weakref
        v.addColumn("c")
        top = self.Sub(v, "top")
        box = QListViewItem(top, "box")
        kept = QListViewItem(box, "kept")
        victim = QListViewItem(box, "victim")
        held = {"top": top, "kept": kept, "plain": QListViewItem(v, "plain"), "sub": self.Sub(v, "sub"),
                "deep": QListViewItem(QListViewItem(top, "middle"), "deep")}
        held["sub"].note = "python side"
        d = Dropper(v if top_level else top, "dropper")
        d.box, d.kept, d.victim, d.view = box, kept, victim, None
        Dropper.gone = []
        return held, weakref.ref(victim), d

    def check(self, held, victim, staying=()):
        self.assertEqual(Dropper.gone, ["kept"])
        self.assertIsNone(victim())
        kept = held.pop("kept")
        self.assertEqual((str(kept.text(0)), kept.parent(), kept.listView()), ("kept", None, None))
        for name, item in held.items():
            if name in staying:
                self.assertEqual(str(item.text(0)), name)
            else:
                self.assertEqual(error(lambda: item.text(0)), DELETED, name)
        self.assertEqual(held["sub"].note, "python side")

    def test_items_held_subclassed_and_changed_by_a_destructor_as_their_view_goes(self):
        for how in ("del", "clear", "clear again from a destructor", "parent deleted", "top item deleted"):
            with self.subTest(how=how):
                parent = QWidget() if how == "parent deleted" else None
                v = QListView(parent)
                held, victim, d = self.filled(v, top_level=how == "clear again from a destructor")
                if how in ("clear again from a destructor", "parent deleted"):
                    d.view = v  # cleared from the destructor while the items go (SIGSEGV before)
                del d
                staying = ()
                if how == "del":
                    del v
                elif how.startswith("clear"):
                    v.clear()
                    self.assertEqual(v.childCount(), 0)
                elif how == "parent deleted":
                    del v, parent
                else:
                    v.takeItem(held["top"])
                    top = held.pop("top")
                    del top
                    staying = ("plain", "sub")
                self.check(held, victim, staying)

    def test_a_view_deleted_from_a_slot_of_a_real_click(self):
        win = QWidget()
        button = QPushButton("Close the view", win)
        button.resize(160, 30)
        views = [QListView()]
        held, victim, d = self.filled(views[0])
        del d
        clicked = []

        def drop():
            views.pop()
            clicked.append(True)

        connect(button, "2clicked()", drop)
        show(views[0])
        show(win)
        click(button, 20, 10)
        self.assertTrue(wait_for(lambda: clicked, 5))
        settle()
        self.check(held, victim)

    def test_python_threads_run_while_a_large_view_clears(self):
        import threading
        v = QListView()
        v.addColumn("c")
        items = [self.Sub(v, "item %d" % n) for n in range(20000)]
        counted = []

        def count():
            n = 0
            while not counted:
                n += 1
            counted.append(n)

        t = threading.Thread(target=count)
        t.start()
        v.clear()
        counted.append(0)
        t.join(20)
        self.assertFalse(t.is_alive())
        self.assertEqual(error(lambda: items[-1].text(0)), DELETED)

    # (name, sorted, item class, what is done to the shown view, the items
    # left): the view in a window paints as one built with those items alone.
    CHANGES = [
        ("cleared", True, "plain", lambda v, top: v.clear(), []),
        ("cleared, unsorted, subclassed items", False, "sub", lambda v, top: v.clear(), []),
        ("taken one by one", True, "sub", lambda v, top: [v.takeItem(i) for i in top[:5]], range(5, 30)),
        ("taken one by one, unsorted", False, "plain", lambda v, top: [v.takeItem(i) for i in top[10:14]],
         [*range(10), *range(14, 30)]),
        ("an open item with children taken", True, "plain", lambda v, top: v.takeItem(top[0]), range(1, 30)),
        ("refilled after a clear, unsorted", False, "sub",
         lambda v, top: (v.clear(), [QListViewItem(v, "item %02d" % n, "new") for n in range(3)]), ()),
    ]

    def change_window(self, ordered, cls, numbers, children=False):
        """A window holding a shown list view of the items `numbers` (the
        first with open children when `children`)."""
        def make(parent):
            v = QListView(parent)
            v.addColumn("name", 120)
            v.addColumn("size", 80)
            if not ordered:
                v.setSorting(-1)
            return v
        win = qtgui.EditorWindow("qt_listview teardown", make)
        v = win.widget
        make_item = self.Sub if cls == "sub" else QListViewItem
        top = [make_item(v, "item %02d" % n, str(n)) for n in numbers]
        if children and top:
            for n in range(20):
                QListViewItem(top[0], "child %02d" % n, "wide child text %d" % n)
            top[0].setOpen(True)
        settle(10)
        return win, v, top

    def grab(self, v):
        settle(10)
        return qthost_test.pixmap_pixels(QPixmap.grabWindow(v.viewport().winId()))

    def test_a_shown_view_paints_what_is_left_after_items_go(self):
        for name, ordered, cls, change, left in self.CHANGES:
            with self.subTest(name):
                win, v, top = self.change_window(ordered, cls, range(30), children=True)
                change(v, top)
                del top
                painted = self.grab(v)
                win.window.close()
                added = name.startswith("refilled")
                win, w, kept = self.change_window(ordered, cls, left, children=0 in left)
                if added:
                    kept += [QListViewItem(w, "item %02d" % n, "new") for n in range(3)]
                self.assertEqual(v.childCount(), w.childCount())
                self.assertTrue(painted == self.grab(w))
                win.window.close()


class TypeAhead(unittest.TestCase):
    """A typed letter moves the current item to the next visible item its
    text begins, in a list view below the editors of a main window."""

    TEXTS = ["apple", "banana", "Berry", "cherry", "avocado"]
    # (keys typed together, current item before them): current item after them.
    ROWS = [
        (("b",), "apple", "banana"),
        (("b",), "banana", "Berry"),
        # Round to the top; "bean" is inside the closed "avocado".
        (("b",), "Berry", "banana"),
        (("a",), "avocado", "apple"),
        (("c",), "apple", "cherry"),
        (("b", "e"), "apple", "Berry"),
        # A text nothing begins starts over with the last key.
        (("c", "a"), "cherry", "avocado"),
        (("z",), "cherry", "cherry"),
        (("Down", "b"), "apple", "Berry"),
    ]

    def test_each_typed_text_moves_the_current_item(self):
        def make(parent):
            v = QListView(parent)
            v.addColumn("name")
            v.setSorting(-1)
            return v
        win = qtgui.EditorWindow("qt_listview type-ahead", make)
        v = win.widget
        items = {}
        for t in reversed(self.TEXTS):
            items[t] = QListViewItem(v, t)
        QListViewItem(items["avocado"], "bean")

        def prepare(start):
            time.sleep(0.45)  # the keys of the row before are a text of their own
            v.setCurrentItem(items[start])
        state = lambda: (str(v.currentItem().text(0)), v.isSelected(v.currentItem()))
        win.press_rows(self, v, [(keys, (start,), (after, True)) for keys, start, after in self.ROWS], prepare, state)
        self.assertEqual(win.opened, [])
        win.close()


WithoutWindowManager = qthost_test.without_window_manager(__file__, "TypeAhead")


class Collector(unittest.TestCase):
    """The items, and other objects native code holds, and the collector."""

    def test_cycles_through_objects_native_code_let_go_are_freed(self):
        # Held by native code, an object is none of the collector's garbage;
        # once native code lets go, a cycle through it is found again.
        import weakref

        class Node(QObject):
            def slot(self):
                pass

        class Item(QListViewItem):
            pass

        def item_of_a_deleted_view():
            v = QListView()
            i = Item(v, "a")
            i.me = i
            return i, v, lambda: None

        def item_taken_from_its_view():
            v = QListView()
            i = Item(v, "a")
            i.kept = [i]
            return i, v, lambda: v.takeItem(i)

        def item_of_a_cleared_view():
            v = QListView()
            i = Item(v, "a")
            i.me = i
            return i, v, v.clear

        def item_its_class_holds():
            class Own(QListViewItem):
                pass
            v = QListView()
            Own.first = Own(v, "a")
            return Own.first, v, lambda: None

        def child_of_a_deleted_widget():
            parent = QWidget()
            c = Node(parent)
            c.keep = c.slot
            return c, parent, lambda: None

        def list_box_item_taken():
            b = QListBox()
            t = QListBoxText(b, "a")
            t.keep = {"me": t}
            return t, b, lambda: b.takeItem(t)

        cases = [("an item of a deleted view", item_of_a_deleted_view),
                 ("an item taken from its view", item_taken_from_its_view),
                 ("an item of a cleared view", item_of_a_cleared_view),
                 ("an item its class holds, view and class deleted", item_its_class_holds),
                 ("a child of a deleted widget", child_of_a_deleted_widget),
                 ("a list box item taken from its box", list_box_item_taken)]
        for name, make in cases:
            with self.subTest(name):
                obj, holder, let_go = make()
                gc.collect()
                ref = weakref.ref(obj)
                let_go()
                del obj, holder, let_go
                gc.collect()
                gc.collect()
                self.assertIsNone(ref())

    def test_items_a_view_holds_are_not_the_collectors_to_walk(self):
        # A big view's items would otherwise make every full collection walk
        # them all, for cycles that cannot be garbage while the view holds them.
        class Item(QListViewItem):
            pass
        v = QListView()
        cases = [("plain items", lambda i: QListViewItem(v, str(i))),
                 ("items of a Python class, with an attribute", lambda i: setattr(Item(v, str(i)), "n", i)),
                 ("check list items", lambda i: QCheckListItem(v, str(i)))]
        for name, make in cases:
            with self.subTest(name):
                gc.collect()
                before = len(gc.get_objects())
                for i in range(500):
                    make(i)
                gc.collect()
                self.assertLess(len(gc.get_objects()) - before, 50)

    def test_what_native_code_holds_outlives_collections(self):
        # An object native code holds keeps what it refers to, cycles of
        # their own included, through collections of every generation.
        import weakref

        class Holder:
            pass

        class Item(QListViewItem):
            pass
        v = QListView()
        w = QWidget()
        made = []
        for i in range(3000):
            h = Holder()
            h.me = h
            o = Item(v, str(i)) if i % 2 else QObject(w)
            o.holder = h
            made.append((weakref.ref(o), weakref.ref(h)))
        del h, o
        for _ in range(3):
            gc.collect()
        self.assertEqual(sum(o() is not None and o().holder is h() and h().me is h() for o, h in made), len(made))
        items = []
        i = v.firstChild()
        while i:
            items.append(i)
            i = i.nextSibling()
        self.assertEqual([i.holder.me is i.holder for i in items], [True] * 1500)


def main(argv):
    qthost_test.run(argv)
