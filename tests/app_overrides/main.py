"""Python reimplementations of Qt 3 virtual functions reached from the
toolkit's own call sites as a user meets them: widgets inside windows and
dialogs, driven with real clicks and keys. One test per class; each records
what its overrides were called with and goes on to Qt's code."""
import unittest

import qthost_test
import userinput
from userinput import activate, click, keys, run_events, type_text, until
from qt import *

app = QApplication(["app_overrides"])


def recording(base, *names):
    """A subclass of `base` whose methods `names` log (name, args) to self.log
    and then run the base's code."""
    def make(name):
        def method(self, *args):
            self.log.append((name,) + tuple(a if isinstance(a, (int, str)) else str(a) for a in args))
            return getattr(base, name)(self, *args)
        return method

    def init(self, *args):
        base.__init__(self, *args)
        self.log = []
    return type("Recording" + base.__name__, (base,), dict({n: make(n) for n in names}, __init__=init))


class Window:
    """A main window with a central widget to put the widgets under test in."""

    def __init__(self, w=360, h=260):
        self.main = QMainWindow(None, "window")
        self.main.setCaption("overrides")
        self.central = QWidget(self.main, "central")
        self.main.setCentralWidget(self.central)
        self.main.resize(w, h)

    def show(self):
        self.main.show()
        until(lambda: self.main.isVisible(), 5)
        activate(self.main)

    def close(self):
        self.main.hide()
        run_events(0.1)


class PushButtonOverrides(unittest.TestCase):
    def test_focus_moving_between_auto_default_buttons_calls_setDefault(self):
        Button = recording(QPushButton, "setDefault")
        d = QDialog(None, "dialog")
        d.setCaption("buttons")
        line = QLineEdit(d)
        line.setGeometry(10, 10, 150, 26)
        first, second = Button("First", d, "first"), Button("Second", d, "second")
        first.setGeometry(10, 50, 70, 28)
        second.setGeometry(90, 50, 70, 28)
        for b in (first, second):
            b.setAutoDefault(True)
            b.log = []
        d.resize(200, 100)
        d.show()
        until(lambda: d.isVisible(), 5)
        activate(d)
        click(line)
        # First is the dialog's default from the start (its first auto-default button).
        for step, key, first_log, second_log in [
                ("onto First", "Tab", [], []),
                ("on to Second", "Tab", [("setDefault", 0)], [("setDefault", 1)]),
                ("back to the line edit", "Tab", [], [("setDefault", 0)])]:
            with self.subTest(step):
                first.log, second.log = [], []
                keys(key)
                self.assertEqual((first.log, second.log), (first_log, second_log))
        # Qt's own default handling still runs: Return in the line edit
        # presses the dialog's default button.
        pressed = []
        record = lambda: pressed.append(1)           # a connection holds its callable weakly
        QObject.connect(first, "2clicked()", record)
        keys("Return")
        self.assertEqual(pressed, [1])
        d.hide()


class PopupMenuOverrides(unittest.TestCase):
    def test_items_chosen_with_the_keyboard_go_through_activateItemAt(self):
        Menu = recording(QPopupMenu, "activateItemAt")
        w = Window()
        menu = Menu(w.main, "file")
        chosen = []
        slots = [lambda: chosen.append("open"), lambda: chosen.append("save")]   # held weakly by the items
        menu.insertItem("&Open", slots[0])
        menu.insertItem("&Save", slots[1])
        w.main.menuBar().insertItem("&File", menu)
        w.show()
        for name, sequence, index, item in [("Return", ["Down", "Return"], 1, "save"),
                                            ("mnemonic", ["o"], 0, "open")]:
            with self.subTest(name):
                menu.log, chosen[:] = [], []
                keys("alt+f")
                self.assertTrue(until(lambda: menu.isVisible(), 3))
                keys(*sequence)
                self.assertTrue(until(lambda: chosen, 3))
                self.assertEqual((menu.log, chosen), ([("activateItemAt", index)], [item]))
        w.close()

    def test_an_override_that_does_not_activate_keeps_the_item_quiet(self):
        class Menu(QPopupMenu):
            def activateItemAt(self, index):
                self.seen = index
        w = Window()
        menu = Menu(w.main, "view")
        chosen = []
        slot = lambda: chosen.append(1)              # held weakly by the item
        toggle = menu.insertItem("&Grid", slot)
        w.main.menuBar().insertItem("&View", menu)
        w.show()
        keys("alt+v")
        self.assertTrue(until(lambda: menu.isVisible(), 3))
        keys("g")
        self.assertTrue(until(lambda: hasattr(menu, "seen"), 3))
        run_events(0.2)
        self.assertEqual((menu.seen, chosen, menu.isItemChecked(toggle)), (0, [], False))
        w.close()


class TextBrowserOverrides(unittest.TestCase):
    def test_a_clicked_link_reaches_setSource(self):
        Browser = recording(QTextBrowser, "setSource")
        w = Window()
        b = Browser(w.central, "browser")
        b.setGeometry(0, 0, 340, 200)
        b.setText('<a href="next.html">next page</a> and more text')
        clicked = []
        record = lambda s: clicked.append(str(s))    # a connection holds its callable weakly
        QObject.connect(b, "2linkClicked(const QString&)", record)
        w.show()
        b.log = []
        vp = b.viewport()
        click(vp, 20, 10)
        self.assertTrue(until(lambda: b.log, 3))
        self.assertEqual((clicked, b.log), (["next.html"], [("setSource", "next.html")]))
        w.close()


class ActionOverrides(unittest.TestCase):
    def test_choosing_a_toggle_action_calls_setOn(self):
        Action = recording(QAction, "setOn")
        w = Window()
        menu = QPopupMenu(w.main, "view")
        w.main.menuBar().insertItem("&View", menu)
        bar = QToolBar("tools", w.main)
        grid = Action(w.main, "grid", True)
        grid.setText("Grid")
        grid.setMenuText("&Grid")
        grid.addTo(menu)
        grid.addTo(bar)
        w.show()
        cases = [("menu by keys", lambda: (keys("alt+v"), until(lambda: menu.isVisible(), 3), keys("g")), 1),
                 ("menu again", lambda: (keys("alt+v"), until(lambda: menu.isVisible(), 3), keys("g")), 0)]
        for name, act, on in cases:
            with self.subTest(name):
                grid.log = []
                act()
                self.assertTrue(until(lambda: grid.log, 3))
                self.assertEqual((grid.log, grid.isOn()), ([("setOn", on)], bool(on)))
        w.close()


class SpinBoxOverrides(unittest.TestCase):
    def test_arrow_keys_step_through_the_virtual_steps(self):
        Spin = recording(QSpinBox, "stepUp", "stepDown")
        w = Window()
        spin = Spin(0, 10, 1, w.central, "spin")
        spin.setGeometry(10, 10, 100, 26)
        w.show()
        click(spin, 10)
        spin.log = []
        keys("Up", "Up", "Down")
        self.assertEqual((spin.log, spin.value()), ([("stepUp",), ("stepUp",), ("stepDown",)], 1))
        w.close()


class TabBarOverrides(unittest.TestCase):
    def test_a_click_on_a_tab_selects_it_through_the_virtuals(self):
        Bar = recording(QTabBar, "selectTab", "setCurrentTab")
        w = Window()
        bar = Bar(w.central, "tabs")
        for label in ("One", "Two"):
            bar.addTab(QTab(label))
        bar.setGeometry(10, 10, 200, 30)
        w.show()
        bar.log = []
        y = bar.height() // 2
        x = [x for x in range(bar.width()) if bar.selectTab(QPoint(x, y)) is bar.tabAt(1)][5]
        bar.log = []
        click(bar, x, y)
        self.assertEqual([e[0] for e in bar.log], ["selectTab", "setCurrentTab"])
        self.assertEqual(bar.currentTab(), bar.tabAt(1).identifier())
        w.close()


class WizardOverrides(unittest.TestCase):
    def test_the_buttons_call_next_and_back(self):
        Wizard = recording(QWizard, "next", "back")
        wiz = Wizard(None, "wizard")
        pages = [QLabel("page %d" % i, wiz) for i in range(2)]
        for i, p in enumerate(pages):
            wiz.addPage(p, "Page %d" % i)
        wiz.resize(400, 260)
        wiz.show()
        until(lambda: wiz.isVisible(), 5)
        activate(wiz)
        wiz.log = []
        click(wiz.nextButton())
        click(wiz.backButton())
        self.assertEqual(wiz.log, [("next",), ("back",)])
        self.assertIs(wiz.currentPage(), pages[0])
        wiz.hide()


class ListViewOverrides(unittest.TestCase):
    def test_keys_and_clicks_reach_the_view_and_its_items(self):
        View = recording(QListView, "setCurrentItem", "setOpen")
        Check = recording(QCheckListItem, "setOn")
        w = Window()
        view = View(w.central, "view")
        view.addColumn("Name")
        view.setGeometry(0, 0, 340, 200)
        view.setRootIsDecorated(True)
        parent = QListViewItem(view, "parent")
        QListViewItem(parent, "child")
        check = Check(view, "check", QCheckListItem.CheckBox)
        w.show()
        view.setFocus()
        view.setCurrentItem(parent)
        run_events(0.1)
        view.log, check.log = [], []
        keys("plus")
        self.assertIn(("setOpen", "parent", 1), [(e[0], str(parent.text(0)), e[2]) for e in view.log
                                                  if e[0] == "setOpen"])
        view.setCurrentItem(check)
        run_events(0.1)
        keys("space")
        self.assertEqual((check.log, check.isOn()), ([("setOn", 1)], True))
        w.close()

    def test_a_click_on_a_header_section_sorts_through_setSorting(self):
        View = recording(QListView, "setSorting")
        w = Window()
        view = View(w.central, "view")
        view.addColumn("Name")
        view.addColumn("Size")
        view.setGeometry(0, 0, 340, 200)
        for name in ("b", "a"):
            QListViewItem(view, name, "1")
        w.show()
        view.log = []
        header = view.header()
        click(header, header.sectionPos(1) + 10, header.height() // 2)
        self.assertEqual([e[:2] for e in view.log], [("setSorting", 1)])
        w.close()


class LineEditOverrides(unittest.TestCase):
    def test_editing_keys_and_the_context_menu_reach_the_virtuals(self):
        Edit = recording(QLineEdit, "copy", "paste", "cut", "selectAll")

        class Menu(Edit):
            def createPopupMenu(self):
                self.log.append(("createPopupMenu",))
                return QLineEdit.createPopupMenu(self)
        w = Window()
        edit = Menu(w.central, "edit")
        edit.setGeometry(10, 10, 200, 26)
        w.show()
        click(edit)
        type_text("word")
        # Ctrl+A is the start of the line, as in Qt 3: no key selects all.
        edit.log = []
        keys("ctrl+a")
        self.assertEqual((edit.log, edit.cursorPosition()), ([], 0))
        keys("shift+End")
        for name, key, call in [("copy", "ctrl+c", "copy"), ("cut", "ctrl+x", "cut"), ("paste", "ctrl+v", "paste")]:
            with self.subTest(name):
                edit.log = []
                keys(key)
                self.assertIn((call,), edit.log)
        self.assertEqual(str(edit.text()), "word")
        edit.log = []
        # The menu runs a loop of its own: Escape closes it once it is asked for.
        from qtgui import Later
        closer = Later(100, lambda: edit.log and userinput.xdotool("key", "Escape") is None, repeat=True)
        click(edit, button=3)
        self.assertTrue(until(lambda: edit.log, 3))
        closer.timer.stop()
        self.assertEqual(edit.log, [("createPopupMenu",)])
        w.close()


class ValidatorOverrides(unittest.TestCase):
    def test_typing_asks_validate_and_return_asks_fixup(self):
        class Upper(QValidator):
            def __init__(self, parent):
                QValidator.__init__(self, parent)
                self.log = []

            def validate(self, text, pos):
                self.log.append(("validate", str(text)))
                return (QValidator.Intermediate if str(text).islower() else QValidator.Acceptable), pos

            def fixup(self, text):
                self.log.append(("fixup", str(text)))
        w = Window()
        edit = QLineEdit(w.central, "edit")
        edit.setGeometry(10, 10, 200, 26)
        v = Upper(edit)
        edit.setValidator(v)
        w.show()
        click(edit)
        type_text("ab")
        self.assertEqual([e for e in v.log if e[0] == "validate"][-1], ("validate", "ab"))
        v.log = []
        keys("Return")
        self.assertIn(("fixup", "ab"), v.log)
        w.close()


class ComboBoxOverrides(unittest.TestCase):
    def test_a_click_on_the_combo_box_calls_popup(self):
        Combo = recording(QComboBox, "popup")
        w = Window()
        combo = Combo(w.central, "combo")
        for t in ("one", "two"):
            combo.insertItem(t)
        combo.setGeometry(10, 10, 150, 26)
        w.show()
        combo.log = []
        from qtgui import Later
        closer = Later(100, lambda: combo.log and userinput.xdotool("key", "Escape") is None, repeat=True)
        click(combo)
        self.assertTrue(until(lambda: combo.log, 3))
        closer.timer.stop()
        self.assertEqual(combo.log, [("popup",)])
        w.close()


class WidgetOverrides(unittest.TestCase):
    def test_tab_asks_focusNextPrevChild(self):
        class Panel(QWidget):
            def __init__(self, parent):
                QWidget.__init__(self, parent, "panel")
                self.log = []

            def focusNextPrevChild(self, next):
                self.log.append(next)
                return QWidget.focusNextPrevChild(self, next)
        w = Window()
        panel = Panel(w.central)
        panel.setGeometry(0, 0, 300, 100)
        first, second = QLineEdit(panel), QLineEdit(panel)
        first.setGeometry(10, 10, 100, 26)
        second.setGeometry(10, 50, 100, 26)
        w.show()
        click(first)
        keys("Tab", "shift+Tab")
        self.assertEqual(panel.log, [1, 0])
        w.close()


class DialogOverrides(unittest.TestCase):
    def test_escape_and_the_default_button_reach_reject_and_accept(self):
        Dialog = recording(QDialog, "reject", "accept", "done")
        d = Dialog(None, "dialog", True)
        ok = QPushButton("OK", d)
        ok.setGeometry(10, 10, 80, 28)
        ok.setDefault(True)
        QObject.connect(ok, "2clicked()", d, "1accept()")
        d.resize(200, 60)
        for key, expected, result in [("Escape", ["reject", "done"], 0), ("Return", ["accept", "done"], 1)]:
            with self.subTest(key):
                d.log = []
                self.assertEqual(run_modal_keys(d, key), result)
                self.assertEqual([e[0] for e in d.log], expected)


class ListBoxOverrides(unittest.TestCase):
    def test_a_click_and_the_arrow_keys_make_an_item_current_through_setCurrentItem(self):
        Box = recording(QListBox, "setCurrentItem")
        w = Window()
        box = Box(w.central, "box")
        box.setGeometry(0, 0, 200, 150)
        for t in ("one", "two", "three"):
            box.insertItem(t)
        w.show()
        box.log = []
        r = box.itemRect(box.item(1))
        click(box.viewport(), 10, r.y() + r.height() // 2)
        keys("Down")
        self.assertEqual(len(box.log), 2)
        self.assertEqual(box.currentItem(), 2)
        w.close()


class ScrollViewOverrides(unittest.TestCase):
    def test_a_click_in_the_viewport_arrives_in_contents_coordinates(self):
        class View(QScrollView):
            def __init__(self, parent):
                QScrollView.__init__(self, parent, "view")
                self.log = []

            def contentsMousePressEvent(self, e):
                self.log.append((e.x(), e.y()))
        w = Window()
        view = View(w.central)
        view.setGeometry(0, 0, 200, 150)
        view.resizeContents(1000, 1000)
        w.show()
        view.setContentsPos(100, 200)
        run_events(0.1)
        click(view.viewport(), 10, 20)
        self.assertEqual(view.log, [(110, 220)])
        w.close()


class TextEditOverrides(unittest.TestCase):
    def test_editing_keys_reach_the_virtual_slots(self):
        Edit = recording(QTextEdit, "copy", "paste", "cut", "undo", "redo")
        w = Window()
        edit = Edit(w.central, "edit")
        edit.setGeometry(0, 0, 300, 150)
        w.show()
        edit.setFocus()                              # a click's focus is another change's
        type_text("text")
        edit.selectAll()
        for name, key in [("copy", "ctrl+c"), ("cut", "ctrl+x"), ("paste", "ctrl+v"), ("undo", "ctrl+z"),
                          ("redo", "ctrl+y")]:
            with self.subTest(name):
                edit.log = []
                keys(key)
                self.assertEqual(edit.log, [(name,)])
        w.close()


class ActionGroupOverrides(unittest.TestCase):
    def test_choosing_a_member_switches_the_others_off_through_setOn(self):
        Member = recording(QAction, "setOn")
        w = Window()
        group = QActionGroup(w.main, "group")
        members = [Member(group, name, True) for name in ("left", "right")]
        for m, text in zip(members, ("&Left", "&Right")):
            m.setMenuText(text)
        menu = QPopupMenu(w.main, "align")
        w.main.menuBar().insertItem("&Align", menu)
        group.addTo(menu)
        w.show()
        for key, logs in [("l", [[("setOn", 1)], []]), ("r", [[("setOn", 0)], [("setOn", 1)]])]:
            with self.subTest(key):
                for m in members:
                    m.log = []
                keys("alt+a")
                self.assertTrue(until(lambda: menu.isVisible(), 3))
                keys(key)
                self.assertTrue(until(lambda: any(m.log for m in members), 3))
                run_events(0.1)
                self.assertEqual([m.log for m in members], logs)
        w.close()


class ToolTipOverrides(unittest.TestCase):
    def test_the_pointer_resting_on_the_widget_asks_maybeTip(self):
        class Tip(QToolTip):
            def __init__(self, widget):
                QToolTip.__init__(self, widget)
                self.log = []

            def maybeTip(self, p):
                self.log.append((p.x(), p.y()))
                self.tip(QRect(0, 0, 50, 50), "here")
        w = Window()
        target = QWidget(w.central, "target")
        target.setGeometry(20, 20, 100, 80)
        tip = Tip(target)
        w.show()
        at = w.main.mapFromGlobal(target.mapToGlobal(QPoint(30, 40)))
        userinput.xdotool("mousemove", "--window", int(w.main.winId()), at.x(), at.y())
        self.assertTrue(until(lambda: tip.log, 5))
        self.assertEqual(tip.log[0], (30, 40))
        w.close()


class ButtonOverrides(unittest.TestCase):
    def test_a_click_asks_hitButton_and_painting_asks_drawButton(self):
        class Button(QPushButton):
            def __init__(self, *args):
                QPushButton.__init__(self, *args)
                self.log = []

            def hitButton(self, p):
                self.log.append(("hitButton", p.x() < self.width() // 2))
                return p.x() < self.width() // 2     # only the left half presses the button

            def drawButton(self, p):
                self.log.append(("drawButton",))
                QPushButton.drawButton(self, p)
        w = Window()
        b = Button("Half", w.central, "half")
        b.setGeometry(10, 10, 120, 30)
        clicks = []
        record = lambda: clicks.append(1)            # a connection holds its callable weakly
        QObject.connect(b, "2clicked()", record)
        w.show()
        self.assertIn(("drawButton",), b.log)
        for name, x, clicked in [("right half", 100, []), ("left half", 20, [1])]:
            with self.subTest(name):
                b.log, clicks[:] = [], []
                click(b, x, 15)
                self.assertIn(("hitButton", x < 60), b.log)
                self.assertEqual(clicks, clicked)
        w.close()


class SliderOverrides(unittest.TestCase):
    def test_keys_change_the_value_through_valueChange(self):
        Slider = recording(QSlider, "valueChange")
        w = Window()
        slider = Slider(0, 10, 1, 5, Qt.Horizontal, w.central, "slider")
        slider.setGeometry(10, 10, 200, 26)
        w.show()
        slider.setFocus()
        run_events(0.1)
        slider.log = []
        keys("Right", "Right")
        self.assertEqual((slider.log, slider.value()), ([("valueChange",)] * 2, 7))
        w.close()


def run_modal_keys(dialog, key):
    """exec_loop of `dialog`, pressing `key` once it has the focus."""
    from qtgui import run_modal
    return run_modal(dialog, lambda: userinput.xdotool("key", key), pause=0.2)


def main(argv):
    return qthost_test.run(argv)
