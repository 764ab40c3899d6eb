"""QMenuData, QMenuItem, QPopupMenu and QMenuBar run inside qthost: Qt 3's
ids and item API, items reaching callables and slot strings with their
parameter, the menu as the current sender, exec_loop's result, menus
opened and chosen with real keys, and item records that Qt deletes."""
import subprocess
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error
import qtgui
from qtgui import settle
from qt import *

app = QApplication(["qt_menu"])


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50"] + list(names), check=True, timeout=30)


class Rx(QObject):
    def __init__(self):
        QObject.__init__(self)
        self.log = []

    def slot(self, value):
        self.log.append((value, self.sender()))


class ItemApiTest(unittest.TestCase):
    def test_ids_and_item_state(self):
        m = QPopupMenu()
        a = m.insertItem("&Alpha")
        b = m.insertItem("Beta", 42)
        c = m.insertItem("Gamma", -1, 0)
        self.assertLess(a, -1)           # automatic ids count down from -2
        self.assertEqual(c, a - 1)
        self.assertEqual(b, 42)
        self.assertIsNone(m.insertSeparator())
        self.assertEqual(m.count(), 4)
        self.assertEqual([m.idAt(i) for i in range(3)], [c, a, 42])
        self.assertEqual(m.indexOf(42), 2)
        self.assertEqual(str(m.text(a)), "&Alpha")
        self.assertEqual(str(m.text(12345)), "")
        self.assertIsNone(m.findItem(12345))
        self.assertIsNotNone(m.findItem(a))
        m.setItemEnabled(b, 0)
        self.assertFalse(m.isItemEnabled(b))
        self.assertFalse(m.isCheckable())
        m.setItemChecked(a, 1)           # Qt 3: a check mark makes the menu checkable
        self.assertTrue(m.isItemChecked(a) and m.isCheckable())
        self.assertTrue(m.setItemParameter(a, 7))
        self.assertFalse(m.setItemParameter(999, 7))
        self.assertIsNone(m.pixmap(a))
        self.assertIsNone(m.iconSet(a))

    def test_bad_arguments(self):
        m = QPopupMenu()
        cases = [
            ("accelerator None", lambda: m.insertItem("x", lambda i: None, None),
             ("RuntimeError", None)),
            ("member without prefix", lambda: m.insertItem("x", QObject(), "slot()"), ("TypeError", None)),
            ("no arguments", lambda: m.insertItem(), ("TypeError", None)),
        ]
        for name, call, (kind, _) in cases:
            with self.subTest(name):
                self.assertEqual(error(call)[0], kind)
        # A text followed by None is a text item with a null sub-menu.
        self.assertEqual(m.count(), 0)
        m.insertItem("t", None)
        m.insertItem(None)
        self.assertEqual(m.count(), 2)

    def test_bare_menu_data(self):
        d = QMenuData()
        seen = []
        def record(i):
            seen.append(i)
        i = d.insertItem("x", record)
        d.activateItemAt(0)
        self.assertEqual(seen, [i])


class ActivationTest(unittest.TestCase):
    def test_callable_slot_string_and_sender(self):
        m = QPopupMenu()
        rx = Rx()
        label = QLabel(None)
        a = m.insertItem("a", rx.slot)
        b = m.insertItem("b", label, "1setNum(int)")
        m.setItemParameter(b, 99)
        fired = []
        def record(i):
            fired.append(i)
        QObject.connect(m, "2activated(int)", record)
        m.activateItemAt(0)
        m.activateItemAt(1)
        self.assertEqual(rx.log[0][0], a)
        self.assertIs(rx.log[0][1], m)   # the menu is the current sender
        self.assertEqual(str(label.text()), "99")
        self.assertEqual(fired, [a, b])

    def test_check_mark_toggled_by_slot(self):
        m = QPopupMenu()
        def toggle(i):
            m.setItemChecked(i, not m.isItemChecked(i))
        keep = toggle
        i = m.insertItem("c", keep)
        m.activateItemAt(0)
        self.assertTrue(m.isItemChecked(i))
        m.activateItemAt(0)
        self.assertFalse(m.isItemChecked(i))

    def test_override_and_qt_implementation(self):
        class Menu(QPopupMenu):
            calls = []
            def activateItemAt(self, index):
                self.calls.append(index)
                return 1                   # a wrong result is printed, not raised
        m = Menu()
        seen = []
        def record(i):
            seen.append(i)
        m.insertItem("x", record)
        QPopupMenu.activateItemAt(m, 0)    # the class's method runs Qt's implementation
        self.assertEqual((Menu.calls, len(seen)), ([], 1))


class RecordLifeTest(unittest.TestCase):
    def test_slot_clearing_its_own_menu(self):
        m = QPopupMenu()
        seen = []
        def clear(i):
            seen.append(i)
            m.clear()
        i = m.insertItem("x", clear)
        m.activateItemAt(0)
        settle()
        self.assertEqual((seen, m.count()), ([i], 0))

    def test_records_and_widget_items_go_with_the_menu(self):
        m = QPopupMenu()
        w = QLabel("inside", None)
        wid = m.insertItem(w)
        item = m.findItem(wid)
        m.insertItem("y", lambda i: None)
        m.clear()
        self.assertEqual(error(lambda: item.setText("z")), DELETED)
        self.assertEqual(error(lambda: w.text()), DELETED)
        m2 = QPopupMenu()
        i2 = m2.findItem(m2.insertItem("q"))
        del m2
        self.assertEqual(error(lambda: i2.setText("z")), DELETED)


class RealInputTest(unittest.TestCase):
    def setUp(self):
        self.win = QWidget(None)
        self.win.resize(300, 200)
        self.bar = QMenuBar(self.win)
        self.file = QPopupMenu(self.win)
        self.rx = Rx()
        self.open_id = self.file.insertItem("&Open", self.rx.slot)
        self.file.insertItem("&Save", self.rx.slot)
        self.bar.insertItem("&File", self.file)
        self.win.show()
        self.win.setActiveWindow()
        qthost_test.wait_until(lambda: app.processEvents() or self.win.isActiveWindow(), 10)
        settle(10)

    def tearDown(self):
        self.win.hide()
        settle()

    def test_alt_accelerator_opens_and_keys_choose(self):
        bar_ids = []
        def record(i):
            bar_ids.append(i)
        QObject.connect(self.bar, "2activated(int)", record)
        keys("alt+f")
        qthost_test.wait_until(lambda: app.processEvents() or self.file.isVisible(), 10)
        keys("Down", "Return")
        qthost_test.wait_until(lambda: app.processEvents() or self.rx.log, 10)
        self.assertEqual(self.rx.log[0][0], self.file.idAt(1))
        self.assertIs(self.rx.log[0][1], self.file)
        self.assertEqual(bar_ids, [self.file.idAt(1)])

    def test_exec_loop_returns_chosen_id_and_minus_one(self):
        hooks = []
        import builtins
        builtins.__qtcPreEventLoopHook__ = lambda: hooks.append("pre")
        builtins.__qtcPostEventLoopHook__ = lambda: hooks.append("post")
        try:
            for key, expected in (("Escape", -1), ("Return", self.open_id)):
                with self.subTest(key):
                    # Until the menu has the keyboard, keys reach nobody.
                    presser = subprocess.Popen(["sh", "-c", "while sleep 0.3; do xdotool key " + key + "; done"])
                    try:
                        got = self.file.exec_loop(self.win.mapToGlobal(QPoint(20, 40)))
                    finally:
                        presser.kill()
                        presser.wait()
                    self.assertEqual(got, expected)
        finally:
            del builtins.__qtcPreEventLoopHook__, builtins.__qtcPostEventLoopHook__
        self.assertEqual(hooks, ["pre", "post", "pre", "post"])


class HideHandlers(unittest.TestCase):
    """exec_loop ends when the menu is hidden, whatever its hideEvent does."""

    class Plain(QPopupMenu):
        pass

    class CallsBase(QPopupMenu):
        def hideEvent(self, e):
            self.hidden += 1
            QPopupMenu.hideEvent(self, e)

    class SkipsBase(QPopupMenu):
        def hideEvent(self, e):
            self.hidden += 1

    class HidesWhenShown(QPopupMenu):
        def showEvent(self, e):
            QPopupMenu.showEvent(self, e)
            self.hide()

        def hideEvent(self, e):
            self.hidden += 1

    def setUp(self):
        self.win = qtgui.EditorWindow("qt_menu hide handlers")

    def tearDown(self):
        self.win.close()

    def run_menu(self, cls, hide_by):
        m = cls(self.win.window)
        m.hidden = 0
        m.insertItem("&First")
        m.insertItem("&Second")
        if hide_by == "Escape":
            # Until the menu has the keyboard, keys reach nobody. The presser
            # stops by itself should this process be killed.
            presser = subprocess.Popen(["sh", "-c", "for i in $(seq 100); do sleep 0.3; xdotool key Escape; done"])
        else:
            later = qtgui.Later(400, m.hide)
        try:
            got = m.exec_loop(self.win.window.mapToGlobal(QPoint(40, 60)))
        finally:
            if hide_by == "Escape":
                presser.kill()
                presser.wait()
        settle()
        return m, got

    def test_hidden_menus_leave_the_loop(self):
        for cls in (self.Plain, self.CallsBase, self.SkipsBase):
            for hide_by in ("Escape", "timer"):
                with self.subTest(cls.__name__, hide_by=hide_by):
                    m, got = self.run_menu(cls, hide_by)
                    self.assertEqual((got, m.isVisible()), (-1, False))
                    self.assertEqual(m.hidden, 0 if cls is self.Plain else 1)
        # The menu bar's own menus still open and choose after them.
        file_menu = self.win.file
        userinput.activate(self.win.window)
        userinput.keys("alt+f")
        qtgui.wait_for(lambda: file_menu.isVisible(), 5)
        userinput.keys("Return")
        qtgui.wait_for(lambda: self.win.opened, 5)
        self.assertEqual(self.win.opened, [True])

    def test_a_menu_deleted_while_it_runs_returns_minus_one(self):
        m = self.SkipsBase(self.win.window)
        m.hidden = 0
        m.insertItem("&First")
        later = qtgui.Later(400, lambda: m.close(True))
        self.assertEqual(m.exec_loop(self.win.window.mapToGlobal(QPoint(40, 60))), -1)
        settle()
        self.assertEqual(error(m.isVisible)[0], "RuntimeError")

    def test_a_menu_hidden_as_it_is_shown_returns_at_once(self):
        m, got = self.run_menu(self.HidesWhenShown, "timer")
        self.assertEqual((got, m.isVisible(), m.hidden), (-1, False, 1))


def main(argv):
    qthost_test.run(argv)
