"""QAction runs inside qthost: Qt 3's text defaults, toggle actions, addTo
for pop-up menus and other widgets (a tool button child), the addedTo
handlers, activation from a real click on that button and from the
accelerator pressed while another widget has the focus, and ownership."""
import functools
import gc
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


def main(argv):
    qthost_test.run(argv)
