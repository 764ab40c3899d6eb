"""Combo boxes inside qthost: the list opened and an item chosen with real
clicks and keys, with Qt 3's signals in order; editable combo boxes inserting
what was typed by each insertion policy; the Qt 3 virtual functions reached
from the combo box's own handling; ownership of the line edit and list box
it is given, copies of its pixmaps, and hostile calls."""
import functools
import gc
import subprocess
import time
import unittest

import qthost_test
import qtgui
from qthost_test import DELETED, error
from qtgui import settle, viewable, wait_for
from qt import *


def SIGNAL(sig):
    return "2" + sig


app = QApplication(["qt_combobox"])
SIGNALS = ["activated(int)", "activated(const QString&)", "highlighted(int)", "highlighted(const QString&)",
           "textChanged(const QString&)"]


xdo = functools.partial(qtgui.xdo, settle_n=5, timeout=10)


def flush():
    """Runs the event loop briefly, so that deferred deletions happen."""
    timer = QTimer()
    timer.connect(timer, SIGNAL("timeout()"), app.exit_loop)
    timer.start(20, True)
    app.enter_loop()


class Recorder:
    """Connects every signal of a combo box and keeps what arrives, in order."""

    def __init__(self, cb):
        self.got, self.slots = [], []  # slots are held weakly by their connections
        for sig in SIGNALS:
            self.slots.append(lambda *a, s=sig: self.got.append((s,) + tuple(
                str(x) if isinstance(x, QString) else x for x in a)))
            cb.connect(cb, SIGNAL(sig), self.slots[-1])


def items(cb):
    return [str(cb.text(i)) for i in range(cb.count())]


class Window:
    """A window holding one combo box at (10, 10), shown and active."""

    def __init__(self, cb_factory, texts):
        self.top = QWidget()
        self.top.resize(300, 120)
        self.cb = cb_factory(self.top)
        for t in texts:
            self.cb.insertItem(t)
        self.cb.setGeometry(10, 10, 200, self.cb.sizeHint().height())
        self.top.show()
        wait_for(lambda: self.top.isVisible() and viewable(self.top), 10)
        xdo("windowactivate", "--sync", self.win())
        self.top.setActiveWindow()
        wait_for(lambda: self.top.isActiveWindow(), 10)

    def win(self):
        return str(int(self.top.winId()))

    def click_combo(self, x=None):
        x = self.cb.width() - 8 if x is None else x
        xdo("mousemove", "--window", self.win(), str(10 + x), str(10 + self.cb.height() // 2), "click", "1")

    def click_item(self, index):
        lb = self.cb.listBox()
        wait_for(lambda: lb.isVisible(), 3)
        r = lb.itemRect(lb.item(index))
        xdo("mousemove", "--window", str(int(lb.viewport().winId())), str(r.x() + 10),
            str(r.y() + r.height() // 2), "click", "1")

    def close(self):
        self.cb.listBox().hide()
        self.top.hide()
        settle()
        # Keep the next test's first click from joining this one's into a double click.
        time.sleep(0.5)
        settle()


class RealInput(unittest.TestCase):
    def setUp(self):
        self.windows = []

    def tearDown(self):
        while self.windows:
            self.windows.pop().close()

    def window(self, texts, factory=lambda parent: QComboBox(parent)):
        w = Window(factory, texts)
        self.windows.append(w)
        return w

    def test_a_click_opens_the_list_and_a_click_chooses(self):
        w = self.window(["item %d" % i for i in range(5)])
        rec = Recorder(w.cb)
        w.click_combo()
        lb = w.cb.listBox()
        self.assertTrue(wait_for(lambda: lb.isVisible(), 3))
        self.assertEqual(lb.currentItem(), 0)
        self.assertGreaterEqual(lb.y(), w.cb.mapToGlobal(QPoint(0, w.cb.height())).y() - 1)
        w.click_item(3)
        wait_for(lambda: not lb.isVisible(), 3)
        self.assertFalse(lb.isVisible())
        self.assertEqual(rec.got, [("highlighted(int)", 3), ("highlighted(const QString&)", "item 3"),
                                   ("activated(int)", 3), ("activated(const QString&)", "item 3")])
        self.assertEqual((w.cb.currentItem(), str(w.cb.currentText())), (3, "item 3"))
        # A second click on the combo box while the list is open closes it, choosing nothing.
        w.click_combo()
        wait_for(lambda: lb.isVisible(), 3)
        del rec.got[:]
        w.click_combo()
        wait_for(lambda: not lb.isVisible(), 3)
        self.assertEqual((lb.isVisible(), rec.got, w.cb.currentItem()), (False, [], 3))

    def test_keys_open_move_and_choose(self):
        w = self.window(["red", "green", "blue"])
        w.cb.setFocus()
        settle()
        rec = Recorder(w.cb)
        # On the closed combo box the arrows choose at once.
        xdo("key", "Down")
        self.assertEqual(rec.got, [("activated(int)", 1), ("activated(const QString&)", "green")])
        xdo("key", "Down", "Down")  # the second finds no item below
        self.assertEqual(w.cb.currentItem(), 2)
        xdo("key", "Up", "Up")
        self.assertEqual(w.cb.currentItem(), 0)
        # Space opens the list, the arrows highlight, Return chooses.
        del rec.got[:]
        xdo("key", "space")
        lb = w.cb.listBox()
        self.assertTrue(wait_for(lambda: lb.isVisible(), 3))
        xdo("key", "Down")
        xdo("key", "Return")
        wait_for(lambda: not lb.isVisible(), 3)
        self.assertEqual(rec.got, [("highlighted(int)", 1), ("highlighted(const QString&)", "green"),
                                   ("activated(int)", 1), ("activated(const QString&)", "green")])
        # Escape closes the list without a choice.
        del rec.got[:]
        xdo("key", "F4")
        wait_for(lambda: lb.isVisible(), 3)
        xdo("key", "Down", "Escape")
        wait_for(lambda: not lb.isVisible(), 3)
        self.assertEqual([s for s, *_ in rec.got], ["highlighted(int)", "highlighted(const QString&)"])
        self.assertEqual(w.cb.currentItem(), 1)

    def test_an_editable_combo_box_inserts_by_its_policy(self):
        # (policy, items afterwards, current item, activated arguments)
        rows = [
            ("NoInsertion", ["a", "b", "c"], 1, [("activated(const QString&)", "new")]),
            ("AtTop", ["new", "a", "b", "c"], 0, [("activated(int)", 0), ("activated(const QString&)", "new")]),
            ("AtCurrent", ["a", "new", "c"], 1, [("activated(int)", 1), ("activated(const QString&)", "new")]),
            ("AtBottom", ["a", "b", "c", "new"], 3, [("activated(int)", 3), ("activated(const QString&)", "new")]),
            ("AfterCurrent", ["a", "b", "new", "c"], 2,
             [("activated(int)", 2), ("activated(const QString&)", "new")]),
            ("BeforeCurrent", ["a", "new", "b", "c"], 1,
             [("activated(int)", 1), ("activated(const QString&)", "new")]),
        ]
        for policy, after, current, activated in rows:
            with self.subTest(policy):
                w = self.window(["a", "b", "c"], lambda parent: QComboBox(True, parent))
                w.cb.setInsertionPolicy(getattr(QComboBox, policy))
                w.cb.setCurrentItem(1)
                self.assertEqual(str(w.cb.lineEdit().text()), "b")
                w.click_combo(20)
                rec = Recorder(w.cb)
                xdo("key", "End", "shift+Home")
                xdo("type", "new")
                xdo("key", "Return")
                self.assertEqual(items(w.cb), after)
                self.assertEqual(w.cb.currentItem(), current)
                self.assertEqual([g for g in rec.got if g[0].startswith("activated")], activated)
                self.assertEqual(rec.got[:3], [("textChanged(const QString&)", t) for t in ("n", "ne", "new")])
                self.assertEqual(str(w.cb.currentText()), "new")
                w.close()
                self.windows.remove(w)

    def test_typing_completes_and_duplicates_are_not_inserted_when_disabled(self):
        w = self.window(["apple", "banana", "cherry"], lambda parent: QComboBox(True, parent))
        w.cb.setAutoCompletion(True)
        w.cb.setDuplicatesEnabled(False)
        w.click_combo(20)
        xdo("key", "End", "shift+Home")
        xdo("type", "BA")
        ed = w.cb.lineEdit()
        self.assertEqual((str(ed.text()), str(ed.selectedText()), ed.cursorPosition()), ("banana", "nana", 2))
        rec = Recorder(w.cb)
        xdo("key", "Return")
        self.assertEqual(items(w.cb), ["apple", "banana", "cherry"])
        self.assertEqual(rec.got, [("activated(int)", 1), ("activated(const QString&)", "banana")])
        # Backspace is no prefix to complete: it just deletes.
        xdo("key", "End", "BackSpace")
        self.assertEqual(str(ed.text()), "banan")
        # Without completion a typed prefix stays as typed.
        w.cb.setAutoCompletion(False)
        xdo("key", "End", "shift+Home")
        xdo("type", "ch")
        self.assertEqual(str(ed.text()), "ch")


class WindowEvents(unittest.TestCase):
    def test_destroy_from_a_handler_of_the_windows_own_events(self):
        # Qt goes on using the window after the handler: it goes afterwards.
        for base in (QWidget, QComboBox):
            with self.subTest(base=base.__name__):
                calls = []

                def windowActivationChange(self, old):
                    if len(calls) < 3:
                        calls.append(old)
                        QWidget.destroy(self, 1, 1)

                w = type("Destroying", (base,), {"windowActivationChange": windowActivationChange})(None)
                w.resize(120, 40)
                w.show()
                wait_for(lambda: w.isVisible(), 10)
                # The window manager may activate it as it maps it, and the
                # handler then takes the window system window down: ask for
                # the activation without waiting on it, only if none came.
                if not calls:
                    subprocess.run(["xdotool", "windowactivate", str(int(w.winId()))], timeout=10)
                self.assertTrue(wait_for(lambda: calls, 3))
                QWidget.destroy(w, 1, 0)
                settle()
                w.show()
                settle()
                self.assertTrue(calls)
                self.assertEqual(error(lambda: w.isVisible()), None)
                w.hide()
                del w
                settle()


class Routed(QComboBox):
    """Records the Qt 3 virtual calls the combo box makes on itself."""

    def __init__(self, *args):
        QComboBox.__init__(self, *args)
        self.calls = []

    def popup(self):
        self.calls.append(("popup",))
        QComboBox.popup(self)

    def setCurrentItem(self, i):
        self.calls.append(("setCurrentItem", i))
        QComboBox.setCurrentItem(self, i)

    def setLineEdit(self, edit):
        self.calls.append(("setLineEdit", type(edit).__name__))
        QComboBox.setLineEdit(self, edit)

    def eventFilter(self, obj, e):
        if e.type() == QEvent.KeyPress:
            self.calls.append(("eventFilter", type(obj).__name__, e.key()))
        return QComboBox.eventFilter(self, obj, e)


class Calls(unittest.TestCase):
    def test_insert_item_forms_and_indexes(self):
        cb = QComboBox()
        pix = QPixmap(8, 6)
        pix.fill(QColor(255, 0, 0))
        rows = [
            ("text appends", lambda: cb.insertItem("b"), ["b"]),
            ("unicode at 0", lambda: cb.insertItem("\u00e4", 0), ["\u00e4", "b"]),
            ("at an index", lambda: cb.insertItem(QString("m"), 1), ["\u00e4", "m", "b"]),
            ("-1 appends", lambda: cb.insertItem("z", -1), ["\u00e4", "m", "b", "z"]),
            ("past the end refused", lambda: cb.insertItem("x", 9), ["\u00e4", "m", "b", "z"]),
            ("pixmap only", lambda: cb.insertItem(pix), ["\u00e4", "m", "b", "z", ""]),
            ("pixmap and text", lambda: cb.insertItem(pix, "p", 0), ["p", "\u00e4", "m", "b", "z", ""]),
        ]
        for name, call, expected in rows:
            with self.subTest(name):
                call()
                self.assertEqual(items(cb), expected)
        self.assertEqual((cb.pixmap(0).width(), cb.pixmap(5).height()), (8, 6))
        self.assertIsNone(cb.pixmap(1))
        kind, text = error(lambda: cb.insertItem(5))
        self.assertEqual(kind, "TypeError")
        self.assertIn("QComboBox.insertItem", text)

    def test_pixmap_results_are_copies(self):
        cb = QComboBox()
        pix = QPixmap(5, 5)
        cb.insertItem(pix, "a")
        got = [cb.pixmap(0), cb.pixmap(0)]
        self.assertIsNot(got[0], got[1])
        cb.changeItem("b", 0)  # the item loses its pixmap, the copies stay
        self.assertIsNone(cb.pixmap(0))
        cb.insertItem(pix, "c")
        got.append(cb.pixmap(1))
        cb.clear()
        del cb
        gc.collect()
        settle()
        self.assertEqual([(p.width(), p.height()) for p in got], [(5, 5)] * 3)

    def test_read_only_items_current_and_limits(self):
        cb = QComboBox()
        for t in "abcde":
            cb.insertItem(t)
        cb.setCurrentItem(3)
        cb.removeItem(0)
        self.assertEqual((cb.currentItem(), str(cb.currentText())), (2, "d"))
        cb.setCurrentText("b")  # an item of that text becomes current
        self.assertEqual((cb.currentItem(), items(cb)), (0, list("bcde")))
        cb.setCurrentText("q")  # none: the current item is renamed
        self.assertEqual((cb.currentItem(), items(cb)), (0, list("qcde")))
        cb.setMaxCount(2)
        self.assertEqual((items(cb), cb.maxCount()), (["q", "c"], 2))
        cb.insertItem("x")
        self.assertEqual(items(cb), ["q", "c"])
        cb.removeItem(1)
        cb.removeItem(0)
        self.assertEqual((cb.count(), cb.currentItem(), str(cb.currentText())), (0, 0, ""))
        cb.setMaxCount(-5)  # nothing left to drop, and nothing fits
        cb.insertItem("y")
        self.assertEqual(cb.count(), 0)

    def test_bad_indexes_are_ignored(self):
        cb = QComboBox(True)
        for t in "abc":
            cb.insertItem(t)
        cb.setCurrentItem(1)
        for index in (-1, 3, 2**31 - 1, -2**31):
            with self.subTest(index=index):
                cb.removeItem(index)
                cb.changeItem("z", index)
                cb.setCurrentItem(index)
                self.assertEqual(str(cb.text(index)), "")
                self.assertIsNone(cb.pixmap(index))
                self.assertEqual((items(cb), cb.currentItem()), (list("abc"), 1))
        for bad, kind in ((2**31, "OverflowError"), ("1", "TypeError"), (None, "TypeError")):
            with self.subTest(bad=bad):
                self.assertEqual(error(lambda: cb.setCurrentItem(bad))[0], kind)

    def test_editable_state_and_signals_from_calls(self):
        cb = QComboBox()
        cb.insertItem("one")
        cb.insertItem("two")
        self.assertIsNone(cb.lineEdit())
        rec = Recorder(cb)
        cb.setEditable(True)
        ed = cb.lineEdit()
        self.assertIsInstance(ed, QLineEdit)
        self.assertIs(cb.lineEdit(), ed)
        self.assertEqual(str(ed.text()), "one")
        cb.setCurrentItem(1)
        cb.setEditText("typed")
        self.assertEqual((str(cb.currentText()), cb.currentItem()), ("typed", 1))
        self.assertEqual(rec.got, [("textChanged(const QString&)", t) for t in ("two", "typed")])
        cb.setEditable(False)
        flush()
        self.assertIsNone(cb.lineEdit())
        self.assertEqual(error(lambda: ed.text()), DELETED)
        self.assertEqual(str(cb.currentText()), "two")

    def test_emit_picks_the_overload_by_its_argument(self):
        cb = QComboBox()
        rec = Recorder(cb)
        rows = [
            ("2activated(int)", (4,), ("activated(int)", 4)),
            ("2activated(const QString&)", ("x",), ("activated(const QString&)", "x")),
            ("2highlighted(int)", (2,), ("highlighted(int)", 2)),
            ("2highlighted(const QString&)", ("h",), ("highlighted(const QString&)", "h")),
            ("2textChanged(const QString&)", ("t",), ("textChanged(const QString&)", "t")),
        ]
        for sig, args, expected in rows:
            with self.subTest(sig=sig):
                del rec.got[:]
                cb.emit(sig, args)
                self.assertEqual(rec.got, [expected])
        for sig, args in [("2activated(int)", (1.5, 2)), ("2textChanged(const QString&)", (3,))]:
            with self.subTest(sig=sig, args=args):
                kind, text = error(lambda: cb.emit(sig, args))
                self.assertEqual(kind, "TypeError")
                self.assertIn("QComboBox." + sig[1:].split("(")[0], text)

    def test_qt3_virtuals_are_reached_from_the_combo_boxs_own_handling(self):
        cb = Routed()
        for t in "abc":
            cb.insertItem(t)
        cb.show()
        settle()
        press = QMouseEvent(QEvent.MouseButtonPress, QPoint(5, 5), Qt.LeftButton, 0)
        QComboBox.mousePressEvent(cb, press)
        self.assertEqual(cb.calls, [("popup",)])
        self.assertTrue(cb.listBox().isVisible())
        cb.listBox().hide()
        del cb.calls[:]
        QComboBox.keyPressEvent(cb, QKeyEvent(QEvent.KeyPress, Qt.Key_Down, 0, 0))
        self.assertEqual((cb.calls, cb.currentItem()), ([("setCurrentItem", 1)], 1))
        # A string connection to the slot reaches the override too.
        del cb.calls[:]
        spin = QSpinBox(0, 5, 1)
        QObject.connect(spin, SIGNAL("valueChanged(int)"), cb, "1setCurrentItem(int)")
        spin.setValue(2)
        self.assertEqual((cb.calls, cb.currentItem()), ([("setCurrentItem", 2)], 2))
        del cb.calls[:]
        cb.setEditable(True)
        self.assertEqual(cb.calls, [("setLineEdit", "QLineEdit")])
        # The combo box filters its line edit's events, so a Python filter sees them.
        del cb.calls[:]
        QApplication.sendEvent(cb.lineEdit(), QKeyEvent(QEvent.KeyPress, Qt.Key_Up, 0, 0))
        self.assertEqual(cb.calls, [("eventFilter", "QLineEdit", Qt.Key_Up), ("setCurrentItem", 1)])
        cb.hide()
        settle()

    def test_a_given_line_edit_and_list_box_become_the_combo_boxs(self):
        cb = QComboBox(True)
        cb.insertItem("a")
        old_edit = cb.lineEdit()
        edit = QLineEdit(None)
        cb.setLineEdit(edit)
        del edit
        gc.collect()
        flush()
        self.assertEqual(error(lambda: old_edit.text()), DELETED)
        self.assertEqual(str(cb.lineEdit().text()), "a")
        self.assertIs(cb.lineEdit().parent(), cb)
        old_list = cb.listBox()
        lb = QListBox()
        lb.insertItem("from the list")
        cb.setListBox(lb)
        del lb
        gc.collect()
        flush()
        self.assertEqual(error(lambda: old_list.count()), DELETED)
        self.assertEqual(items(cb), ["from the list"])
        cb.insertItem("b")
        self.assertEqual(cb.listBox().count(), 2)
        for call, kind in ((lambda: cb.setLineEdit(None), "RuntimeError"), (lambda: cb.setListBox(None), "RuntimeError"),
                           (lambda: cb.setLineEdit(QWidget()), "TypeError"),
                           (lambda: cb.eventFilter(None, QEvent(QEvent.Show)), "RuntimeError")):
            with self.subTest(call=call):
                self.assertEqual(error(call)[0], kind)
        # A list box deleted behind the combo box's back leaves an empty one.
        cb.listBox().close(True)
        flush()
        self.assertEqual(cb.count(), 0)
        cb.insertItem("c")
        self.assertEqual(items(cb), ["c"])
        # Deleting the combo box takes both with it.
        edit, lb = cb.lineEdit(), cb.listBox()
        del cb
        gc.collect()
        settle()
        self.assertEqual((error(lambda: edit.text()), error(lambda: lb.count())), (DELETED, DELETED))

    def test_a_combo_box_refuses_its_own_ancestor_and_takes_anothers_parts(self):
        edit = QLineEdit(None)
        cb = QComboBox(True, edit)
        cb.setLineEdit(edit)
        self.assertIsNot(cb.lineEdit(), edit)
        self.assertIs(cb.parent(), edit)
        lb = QListBox()
        inner = QComboBox(lb)
        inner.setListBox(lb)
        self.assertIsNot(inner.listBox(), lb)
        # Another combo box's list box and line edit move over; it is left with
        # an empty list of its own and no editor.
        first, second = QComboBox(True), QComboBox()
        first.insertItem("kept")
        moved_list, moved_edit = first.listBox(), first.lineEdit()
        second.setListBox(moved_list)
        second.setLineEdit(moved_edit)
        self.assertEqual((items(second), str(second.currentText())), (["kept"], "kept"))
        self.assertIs(second.listBox(), moved_list)
        self.assertIs(second.lineEdit(), moved_edit)
        self.assertEqual((first.count(), first.lineEdit()), (0, None))
        self.assertIsNot(first.listBox(), moved_list)
        first.insertItem("new")
        self.assertEqual((items(first), items(second)), (["new"], ["kept"]))
        del first
        gc.collect()
        flush()
        self.assertEqual(moved_list.count(), 1)

    def test_an_insertion_reaches_python_slots_of_the_line_edit(self):
        cb = QComboBox(True)
        rec = Recorder(cb)
        cb.insertItem("first")      # at the current index: the editor shows it
        cb.insertItem("second")
        self.assertEqual(rec.got, [("textChanged(const QString&)", "first")])


class TypeAhead(unittest.TestCase):
    """A letter typed on a combo box below the editors of a main window."""

    TEXTS = ["apple", "banana", "Berry", "cherry"]
    # (key, current item before it): current item after it, and whether
    # activated was emitted.
    ROWS = [
        ("b", 0, 1, True),
        ("b", 1, 2, True),
        ("b", 2, 1, True),
        ("A", 3, 0, True),
        ("c", 3, 3, False),
        ("z", 0, 0, False),
    ]

    def window(self, editable):
        def make(parent):
            cb = QComboBox(editable, parent)
            for t in self.TEXTS:
                cb.insertItem(t)
            return cb
        return qtgui.EditorWindow("qt_combobox type-ahead", make)

    def test_a_letter_chooses_the_next_item_it_begins(self):
        win = self.window(False)
        cb = win.widget
        rec = Recorder(cb)
        for key, start, expected, activated in self.ROWS:
            with self.subTest(key=key, start=start):
                cb.setCurrentItem(start)
                settle()
                rec.got = []
                win.press(cb, key)
                wait_for(lambda: cb.currentItem() == expected and len(rec.got) >= 2 * activated, 2)
                self.assertEqual(cb.currentItem(), expected)
                got = [g for g in rec.got if g[0].startswith("activated")]
                self.assertEqual(got, [("activated(int)", expected),
                                       ("activated(const QString&)", self.TEXTS[expected])] if activated else [])
        self.assertFalse(cb.listBox().isVisible())
        win.close()

    def test_an_editable_combo_box_takes_the_letter_as_text(self):
        win = self.window(True)
        cb = win.widget
        cb.setAutoCompletion(False)
        cb.setEditText("")
        win.press(cb.lineEdit(), "b")
        wait_for(lambda: str(cb.currentText()) == "b", 2)
        self.assertEqual((cb.currentItem(), str(cb.currentText())), (0, "b"))
        win.close()


WithoutWindowManager = qthost_test.without_window_manager(__file__, "TypeAhead")


def main(argv):
    qthost_test.run(argv)
