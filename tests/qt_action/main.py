"""QAction runs inside qthost: Qt 3's text defaults, toggle actions, addTo
for pop-up menus and other widgets (a tool button child), the addedTo
handlers, activation from a real click on that button and from the
accelerator pressed while another widget has the focus, and ownership."""
import functools
import gc
import os
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error, stderr
from qtgui import after_input, settle, shown
from qt import *

app = QApplication(["qt_action"])


xdotool = functools.partial(userinput.xdotool, timeout=10)


class Recorder:
    def __init__(self, action, *signals):
        self.log = []
        self.slots = []
        for sig in signals:
            name = sig.split("(")[0]
            f = (lambda n: lambda *a: self.log.append((n,) + a))(name)
            self.slots.append(f)
            QObject.connect(action, "2" + sig, f)


class Texts(unittest.TestCase):
    def test_defaults_and_setters(self):
        a = QAction(None)
        self.assertFalse(a.isToggleAction())
        self.assertTrue(a.isEnabled())
        a.setText("Open")
        # Qt 3: menu text and tool tip follow the text, the status tip the tool tip.
        self.assertEqual((str(a.menuText()), str(a.toolTip()), str(a.statusTip())), ("Open", "Open", "Open"))
        a.setToolTip("Opens")
        self.assertEqual(str(a.statusTip()), "Opens")
        a.setMenuText("&Open...")
        a.setStatusTip("status")
        self.assertEqual((str(a.text()), str(a.menuText()), str(a.statusTip())), ("Open", "&Open...", "status"))
        self.assertIsInstance(a.text(), QString)
        self.assertIsInstance(a.iconSet(), QIconSet)
        a.setAccel(QKeySequence(Qt.CTRL + Qt.Key_O))
        a.setAccel(QString("Ctrl+P"))
        a.setAccel(0)
        self.assertEqual(error(lambda: a.setAccel(None))[0], "RuntimeError")

    def test_toggle_actions(self):
        a = QAction(None, "t", 1)
        rec = Recorder(a, "toggled(bool)", "activated()")
        a.setOn(1)
        self.assertTrue(a.isOn())
        a.toggle()
        self.assertFalse(a.isOn())
        self.assertEqual(rec.log, [("toggled", 1), ("toggled", 0)])
        plain = QAction(None)
        plain.setOn(1)  # not a toggle action: no state
        self.assertFalse(plain.isOn())

    def test_ownership_and_bad_arguments(self):
        parent = QObject()
        owned = QAction(parent)
        del parent
        gc.collect()
        self.assertEqual(error(lambda: owned.text()), DELETED)
        a = QAction(None)
        for call, kind in ((lambda: a.addTo(None), "RuntimeError"), (lambda: a.removeFrom(None), "RuntimeError"),
                           (lambda: QAction("x"), "TypeError")):
            with self.subTest():
                self.assertEqual(error(call)[0], kind)


class Containers(unittest.TestCase):
    def test_menu_and_widget_forms_reach_added_to(self):
        class Action(QAction):
            def __init__(self, *args):
                QAction.__init__(self, *args)
                self.added = []

            def addedTo(self, a, b):
                self.added.append((type(a).__name__, b))

        act = Action(None)
        act.setText("Go")
        menu = QPopupMenu(None)
        menu.insertItem("first")
        self.assertTrue(act.addTo(menu))
        bar = QWidget()
        self.assertTrue(act.addTo(bar))
        # The representing widget comes as the declared class.
        self.assertEqual(act.added, [("int", menu), ("QWidget", bar)])
        self.assertTrue(act.removeFrom(menu))
        self.assertFalse(act.removeFrom(menu))
        self.assertTrue(act.removeFrom(bar))
        self.assertFalse(act.removeFrom(bar))
        self.assertEqual(error(lambda: QAction(None).addedTo(1, menu)), None)

    def test_button_click_and_accelerator(self):
        top = QWidget()
        edit = QLineEdit(top)
        edit.setGeometry(100, 10, 100, 30)
        act = QAction(top, "a", 1)
        act.setText("Bold")
        act.setAccel(Qt.CTRL + Qt.Key_B)
        rec = Recorder(act, "activated()", "toggled(bool)")
        act.addTo(top)
        shown(top, 240, 120)
        win = int(top.winId())
        xdotool("windowactivate", "--sync", win)
        # The tool button sits at the container's corner.
        xdotool("mousemove", "--window", win, 8, 8, "click", 1)
        after_input()
        self.assertEqual(rec.log, [("toggled", 1), ("activated",)])
        self.assertTrue(act.isOn())
        edit.setFocus()
        settle(20)
        xdotool("key", "--window", win, "ctrl+b")
        after_input()
        self.assertEqual(rec.log[2:], [("toggled", 0), ("activated",)])
        self.assertFalse(act.isOn())
        top.hide()


class Overrides(unittest.TestCase):
    def test_qt_calls_reach_python_and_results_are_checked(self):
        class Action(QAction):
            def setOn(self, on):
                self.seen = on
                QAction.setOn(self, on)
                return 1

        a = Action(None, "a", 1)
        src = QAction(None, "s", 1)
        QObject.connect(src, "2toggled(bool)", a, "1setOn(bool)")
        with stderr() as err:
            src.setOn(1)
        self.assertEqual(a.seen, 1)
        self.assertTrue(a.isOn())
        self.assertIn("Invalid result type from QAction.setOn()", err.getvalue())
        # From Python the public method runs Qt's code only.
        del a.seen
        QAction.setOn(a, 0)
        self.assertFalse(hasattr(a, "seen"))

    def test_emit_and_protected(self):
        a = QAction(None)
        rec = Recorder(a, "activated()")
        a.emit("2activated()", ())
        self.assertEqual(rec.log, [("activated",)])
        self.assertIn("QAction.toggled", error(lambda: a.emit("2toggled(bool)", ()))[1])


class Groups(unittest.TestCase):
    def test_membership_by_parent_and_exclusivity(self):
        self.assertTrue(QActionGroup(None).isExclusive())
        g = QActionGroup(None)
        a, b, c = (QAction(g, n, 1) for n in "abc")
        picked = []
        def on_selected(action):
            picked.append(action)
        QObject.connect(g, "2selected(QAction*)", on_selected)
        a.setOn(1)
        b.setOn(1)
        self.assertEqual([x.isOn() for x in (a, b, c)], [False, True, False])
        self.assertEqual(picked, [a, b])
        self.assertIs(picked[1], b)
        g.setExclusive(0)
        c.setOn(1)
        self.assertEqual([x.isOn() for x in (a, b, c)], [False, True, True])
        g.setEnabled(0)
        self.assertEqual([x.isEnabled() for x in (a, b, c)], [False, False, False])
        g.setUsesDropDown(1)
        self.assertTrue(g.usesDropDown())

    def test_python_emits_selected(self):
        g = QActionGroup(None)
        a = QAction(g, "a", 1)
        picked = []
        def on_selected(action):
            picked.append(action)
        QObject.connect(g, "2selected(QAction*)", on_selected)
        QObject.connect(g, "9selected(QAction*)", on_selected)
        g.emit("2selected(QAction*)", (a,))
        g.emit("9selected(QAction*)", (a,))
        g.emit("2selected(QAction*)", (None,))
        self.assertEqual(picked, [a, a, None])
        self.assertIs(picked[0], a)
        self.assertEqual(error(lambda: g.emit("2selected(QAction*)", (1,))),
                         ("TypeError", "Argument 1 of QActionGroup.selected() has an invalid type"))
        self.assertEqual(error(lambda: g.emit("2selected(QAction*)", (g, g)))[0], "TypeError")
        # A group is an action too.
        g.emit("2selected(QAction*)", (g,))
        self.assertIs(picked[-1], g)

    def test_add_to_reaches_the_three_argument_form(self):
        class Group(QActionGroup):
            def __init__(self, *args):
                QActionGroup.__init__(self, *args)
                self.added = []

            def addedTo(self, *args):
                self.added.append(tuple(type(x).__name__ for x in args))

        g = Group(None)
        first, second = QAction(g), QAction(g)
        menu = QPopupMenu(None)
        self.assertTrue(g.addTo(menu))
        self.assertEqual(g.added, [("int", "QPopupMenu", "QAction")] * 2)
        self.assertTrue(g.removeFrom(menu))
        with stderr() as err:
            class TwoOnly(QActionGroup):
                def addedTo(self, a, b):
                    pass
            t = TwoOnly(None)
            QAction(t)
            t.addTo(QWidget())
        self.assertIn("TypeError", err.getvalue())
        self.assertEqual(error(lambda: g.addTo(None))[0], "RuntimeError")

    def test_members_die_with_the_group(self):
        g = QActionGroup(None)
        member = QAction(g)
        del g
        gc.collect()
        self.assertEqual(error(lambda: member.text()), DELETED)


class Editor(QMainWindow):
    """A text editor's window: menus whose items are actions added with
    addTo (one in a sub-menu), a tool bar, a text edit beside a line edit."""

    ACTIONS = [
        # (name, accelerator, menu, xdotool key)
        ("Save", Qt.CTRL + Qt.Key_S, "file", "ctrl+s"),
        ("Export", Qt.CTRL + Qt.Key_E, "export", "ctrl+e"),
        ("Find", Qt.CTRL + Qt.Key_F, "edit", "ctrl+f"),
        ("About", Qt.Key_F1, "help", "F1"),
    ]

    def __init__(self):
        QMainWindow.__init__(self)
        self.setCaption("qt_action editor")
        self.fired, self.slots = [], []
        central = QWidget(self)
        row = QHBoxLayout(central, 4, 4)
        self.text = QTextEdit(central)
        self.line = QLineEdit(central)
        row.addWidget(self.text)
        row.addWidget(self.line)
        self.setCentralWidget(central)
        self.menus = {name: QPopupMenu(self) for name in ("file", "export", "edit", "help")}
        self.menuBar().insertItem("&File", self.menus["file"])
        self.menuBar().insertItem("&Edit", self.menus["edit"])
        self.menuBar().insertItem("&Help", self.menus["help"])
        tools = QToolBar(self)
        for name, key, menu, _ in self.ACTIONS:
            a = QAction(self, name)
            a.setText(name)
            a.setMenuText("&" + name)
            a.setAccel(key)
            a.addTo(self.menus[menu])
            a.addTo(tools)
            self.slots.append(lambda n=name: self.fired.append(n))
            QObject.connect(a, "2activated()", self.slots[-1])
        self.menus["file"].insertItem("E&xport", self.menus["export"])
        self.resize(520, 300)


class AcceleratorsAfterMenus(unittest.TestCase):
    """Each way of using a menu, then every action's accelerator fires once."""

    def setUp(self):
        self.w = Editor()
        shown(self.w, 520, 300)
        userinput.activate(self.w)
        self.w.text.setFocus()
        settle(20)

    def tearDown(self):
        self.w.hide()
        settle()

    def popup(self):
        return any(m.isVisible() for m in self.w.menus.values())

    def keys(self, *names):
        userinput.keys(*names)
        after_input(0.2)

    def open(self, *names):
        self.keys(*names)
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or self.popup(), 5))

    def closed(self):
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or not self.popup(), 5))
        after_input(0.2)

    def click_title(self, index):
        bar = self.w.menuBar()
        # The titles sit left to right from the bar's left edge.
        x = {0: 15, 1: 50}[index]
        p = self.w.mapFromGlobal(bar.mapToGlobal(QPoint(x, bar.height() // 2)))
        xdotool("mousemove", "--window", int(self.w.winId()), p.x(), p.y(), "click", 1)
        after_input(0.3)

    def test_every_menu_path_then_every_accelerator(self):
        paths = [
            # (name, steps, fired by the path itself)
            ("no menu used", lambda: None, []),
            ("mnemonic, Escape", lambda: (self.open("alt+f"), self.keys("Escape"), self.closed()), []),
            ("mnemonic, Escape twice", lambda: (self.open("alt+e"), self.keys("Escape", "Escape"), self.closed()),
             []),
            ("mnemonic, across to the next menu, Escape",
             lambda: (self.open("alt+f"), self.keys("Right"), self.keys("Escape"), self.closed()), []),
            ("sub-menu opened, Escape twice",
             lambda: (self.open("alt+f"), self.keys("x"), self.keys("Escape", "Escape"), self.closed()), []),
            ("item chosen by its mnemonic", lambda: (self.open("alt+e"), self.keys("f"), self.closed()), ["Find"]),
            ("sub-menu item chosen", lambda: (self.open("alt+f"), self.keys("x", "Return"), self.closed()),
             ["Export"]),
            ("title clicked, Escape", lambda: (self.click_title(1), self.keys("Escape"), self.closed()), []),
            ("title clicked twice", lambda: (self.click_title(0), self.click_title(0), self.closed()), []),
        ]
        for name, steps, by_path in paths:
            with self.subTest(name):
                del self.w.fired[:]
                steps()
                self.assertEqual(self.w.fired, by_path)
                for action, _, _, key in Editor.ACTIONS:
                    del self.w.fired[:]
                    self.keys(key)
                    self.assertEqual(self.w.fired, [action], key)
                # The keys typed next still go to the editor.
                self.w.text.setFocus()
                settle(10)


class WithoutWindowManager(unittest.TestCase):
    def test_menus_and_accelerators_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)),
                                                   ["AcceleratorsAfterMenus"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    qthost_test.run(argv)
