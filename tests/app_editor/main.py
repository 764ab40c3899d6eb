"""A Qt 3 style editor run as its user runs it: a main window with menus of
actions and plain items, a tool bar, and a central widget that a Python
layout arranges (a line edit, a list view and a text edit), driven only
with real clicks and keys. Programs whose main widget is closed, done or
quit run in a process of their own, with and without a window manager."""
import textwrap
import unittest

import qthost_test
import userinput
from userinput import click, keys, run_events, type_text, until
from qt import *

app = QApplication(["app_editor"])


class Column(QLayout):
    """Stacks its items top to bottom: the first two at their size hint's
    height, the last one takes what is left."""

    def __init__(self, parent):
        QLayout.__init__(self, parent)
        self.items = []
        self.slots = []

    def addItem(self, item):
        self.items.append(item)

    def iterator(self):
        return QGridLayout().iterator()

    def sizeHint(self):
        return QSize(300, 300)

    def setGeometry(self, r):
        QLayout.setGeometry(self, r)
        y = r.y()
        self.slots = []
        for i, item in enumerate(self.items):
            last = i == len(self.items) - 1
            h = r.bottom() + 1 - y if last else 30 + 40 * i
            item.setGeometry(QRect(r.x(), y, r.width(), h))
            self.slots.append((r.x(), y, r.width(), h))
            y += h + 4


class Recording(QAction):
    """An action that keeps what its addedTo was told."""

    def __init__(self, *args):
        QAction.__init__(self, *args)
        self.added = []

    def addedTo(self, *args):
        self.added.append(args)


class Editor(QMainWindow):
    def __init__(self):
        QMainWindow.__init__(self, None, "editor")
        self.setCaption("qthost editor")
        self.entries = []
        self.wrapped = []
        central = QWidget(self, "central")
        self.setCentralWidget(central)
        self.column = Column(central)
        self.line = QLineEdit(central, "line")
        self.list = QListView(central, "list")
        self.list.addColumn("Entries")
        self.edit = QTextEdit(central, "edit")
        for w in (self.line, self.list, self.edit):
            self.column.add(w)
        QObject.connect(self.line, "2returnPressed()", self.enter)
        QObject.connect(self, "9entered", self.entered)

        self.fileMenu = QPopupMenu(self, "file")
        self.editMenu = QPopupMenu(self, "edit")
        self.viewMenu = QPopupMenu(self, "view")
        self.menuBar().insertItem("&File", self.fileMenu)
        self.menuBar().insertItem("&Edit", self.editMenu)
        self.menuBar().insertItem("&View", self.viewMenu)
        self.tools = QToolBar("Tools", self)

        self.selectAllId = self.editMenu.insertItem("Select &all", self.edit.selectAll)
        self.undo = QAction(self, "undo")
        self.undo.setMenuText("&Undo")
        QObject.connect(self.undo, "2activated()", self.edit.undo)
        self.undo.addTo(self.editMenu)

        self.clear = Recording(self, "clear")
        self.clear.setText("Clear")
        self.clear.setMenuText("&Clear")
        QObject.connect(self.clear, "2activated()", self.edit.clear)
        self.clear.addTo(self.editMenu)
        self.clear.addTo(self.tools)

        self.wrap = Recording(self, "wrap", True)
        self.wrap.setText("Wrap")
        self.wrap.setMenuText("&Word wrap")
        self.viewMenu.insertItem("&Status bar")
        self.wrap.addTo(self.viewMenu)
        self.wrap.addTo(self.tools)
        QObject.connect(self.wrap, "2toggled(bool)", self.setWrap)
        self.resize(420, 460)

    def enter(self):
        QListViewItem(self.list, str(self.line.text()))
        # The entry is told about once control is back in the event loop.
        QTimer.singleShot(0, self, "9entered")

    def entered(self):
        self.entries.append(str(self.line.text()))
        self.statusBar().message("Entered %s" % self.line.text())

    def setWrap(self, on):
        self.wrapped.append(on)
        self.edit.setWordWrap(on and QTextEdit.WidgetWidth or QTextEdit.NoWrap)


def menu_entry(menu, action):
    """The (index, id) of `action`'s entry in `menu`, from what addedTo was told."""
    index = [a[0] for a in action.added if len(a) == 2 and isinstance(a[0], int) and a[1] is menu][-1]
    return index, menu.idAt(index)


class EditorWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.w = Editor()
        cls.w.show()
        until(lambda: cls.w.isVisible() and cls.w.isActiveWindow(), 5)
        run_events(0.3)

    @classmethod
    def tearDownClass(cls):
        cls.w.hide()
        run_events(0.1)

    def test_actions_are_ordinary_items_of_their_menus(self):
        w = self.w
        self.assertEqual(w.editMenu.count(), 3)
        self.assertEqual(w.viewMenu.count(), 2)
        index, wrap_id = menu_entry(w.viewMenu, w.wrap)
        self.assertEqual(index, 1)
        self.assertNotEqual(wrap_id, -1)
        self.assertEqual(str(w.viewMenu.text(wrap_id)), "&Word wrap")
        self.assertFalse(w.viewMenu.isItemChecked(wrap_id))
        # Chosen from the menu by its mnemonic: the action toggles and the
        # entry shows the check mark; the menu's own signal names the entry.
        chosen = []
        record = chosen.append                       # a connection holds its callable weakly
        QObject.connect(w.viewMenu, "2activated(int)", record)
        userinput.activate(w)
        keys("alt+v")
        self.assertTrue(until(lambda: w.viewMenu.isVisible(), 3))
        keys("w")
        self.assertTrue(until(lambda: w.wrap.isOn(), 3))
        self.assertTrue(w.viewMenu.isItemChecked(wrap_id))
        self.assertEqual(chosen, [wrap_id])
        self.assertEqual(w.wrapped, [1])
        # The item API reaches the entry like any other.
        w.viewMenu.setItemEnabled(wrap_id, False)
        self.assertFalse(w.viewMenu.isItemEnabled(wrap_id))
        w.viewMenu.setItemEnabled(wrap_id, True)
        w.wrap.setOn(False)
        self.assertFalse(w.viewMenu.isItemChecked(wrap_id))

    def test_edit_menu_by_keys_reaches_the_text_edit(self):
        w = self.w
        w.edit.setText("one")
        userinput.activate(w)
        # Click-to-focus of a text edit inside a window is another change's: focus it directly.
        w.edit.setFocus()
        w.edit.moveCursor(QTextEdit.MoveEnd, False)
        type_text(" two")
        self.assertEqual(str(w.edit.text()).strip(), "one two")
        keys("alt+e")
        self.assertTrue(until(lambda: w.editMenu.isVisible(), 3))
        keys("u")                                    # the Undo action's entry
        self.assertTrue(until(lambda: str(w.edit.text()).strip() == "one", 3))

    def test_an_action_removed_or_gone_leaves_its_menus(self):
        w = self.w
        temp = QAction(None, "temp")
        temp.setMenuText("Temporary")
        before = w.editMenu.count()
        temp.addTo(w.editMenu)
        self.assertEqual(w.editMenu.count(), before + 1)
        self.assertTrue(temp.removeFrom(w.editMenu))
        self.assertFalse(temp.removeFrom(w.editMenu))
        self.assertEqual(w.editMenu.count(), before)
        temp.addTo(w.editMenu)
        self.assertEqual(w.editMenu.count(), before + 1)
        del temp                                     # the action goes, and its entry with it
        self.assertEqual(w.editMenu.count(), before)

    def test_the_widget_added_to_lives_after_the_call(self):
        w = self.w
        shown = [a for a in w.clear.added if len(a) == 2 and not isinstance(a[0], int)]
        self.assertEqual(len(shown), 1)
        button, container = shown[0]
        self.assertIs(container, w.tools)
        self.assertTrue(button.isVisible())
        w.edit.setText("to be cleared")
        click(button)
        self.assertTrue(until(lambda: str(w.edit.text()).strip() == "", 3))

    def test_the_python_layout_places_the_widgets(self):
        w = self.w
        central = w.centralWidget()
        self.assertEqual(len(w.column.items), 3)

        def placed():
            """Each widget spans its slot's width and lies inside the slot."""
            self.assertEqual(len(w.column.slots), 3)
            for i, (widget, (x, y, width, h)) in enumerate(zip((w.line, w.list, w.edit), w.column.slots)):
                with self.subTest(item=i):
                    self.assertEqual((widget.x(), widget.width()), (x, width))
                    self.assertTrue(y <= widget.y() and widget.y() + widget.height() <= y + h,
                                    (widget.y(), widget.height(), y, h))
            self.assertEqual(w.column.slots[0][2], central.width())
            self.assertEqual(sum(s[3] for s in w.column.slots) + 8, central.height())
        placed()
        old = central.width()
        userinput.xdotool("windowsize", "--sync", int(w.winId()), 520, 500)
        # The window's new size reaches the central widget first and the
        # Python layout's slots after: wait for slots of the new size.
        self.assertTrue(until(lambda: central.width() != old and w.column.slots
                              and w.column.slots[0][2] == central.width()
                              and sum(s[3] for s in w.column.slots) + 8 == central.height(), 5))
        placed()

    def test_return_in_the_line_edit_adds_an_entry_and_tells_later(self):
        w = self.w
        click(w.line)
        type_text("apple")
        keys("Return")
        self.assertTrue(until(lambda: w.entries, 3))
        self.assertEqual(w.entries, ["apple"])
        self.assertEqual(str(w.list.firstChild().text(0)), "apple")

    def test_tool_bar_dragged_to_the_left_edge_docks_there_upright(self):
        w = self.w
        tb = w.tools
        buttons = [[a[0] for a in action.added if len(a) == 2 and a[1] is tb][0] for action in (w.clear, w.wrap)]

        def upright():
            first, second = [b.mapToGlobal(QPoint(0, 0)) for b in buttons]
            return first.x() == second.x() and first.y() < second.y()
        self.assertFalse(upright())
        at = w.mapFromGlobal(tb.mapToGlobal(QPoint(0, 0)))
        x, y = at.x() - tb.x() + 4, at.y() + tb.height() // 2     # the handle, left of the buttons
        win = int(w.winId())
        userinput.activate(w)
        userinput.xdotool("mousemove", "--window", win, x, y)
        run_events(0.1)
        userinput.xdotool("mousedown", 1)
        for step in range(1, 21):                  # a hand's drag: many small moves
            userinput.xdotool("mousemove", "--window", win, 3, y + step * 10)
            run_events(0.03)
        userinput.xdotool("mouseup", 1)

        def docked():
            """The bar's and the central widget's places once the main window has laid them out."""
            at = w.mapFromGlobal(tb.mapToGlobal(QPoint(0, 0)))
            central = w.mapFromGlobal(w.centralWidget().mapToGlobal(QPoint(0, 0)))
            return upright(), at.x() < 20, central.x() >= at.x() + tb.width()
        # The release docks the bar; the main window lays itself out after.
        until(lambda: all(docked()), 5)
        self.assertEqual(docked(), (True, True, True))


# Programs whose main widget ends them, each run in a process of its own.
SAVE_ON_CLOSE = """
from qt import *

class Main(QMainWindow):
    def __init__(self):
        QMainWindow.__init__(self, None, "main")
        self.setCaption("unsaved work")
        self.setCentralWidget(QLineEdit(self))
        self.file = QPopupMenu(self)
        self.menuBar().insertItem("&File", self.file)
        self.quit = QAction(self, "quit")
        self.quit.setMenuText("&Quit")
        self.quit.addTo(self.file)
        QObject.connect(self.quit, "2activated()", self, "1close()")
        self.resize(300, 200)

    def closeEvent(self, e):
        box = QMessageBox("Keep your work", "Save changes?", QMessageBox.Warning,
                          QMessageBox.Yes | QMessageBox.Default, QMessageBox.No,
                          QMessageBox.Cancel | QMessageBox.Escape, self)
        answer = box.exec_loop()
        print("answer", answer, flush=True)
        if answer == QMessageBox.Cancel:
            e.ignore()
        else:
            e.accept()

def main(argv):
    app = QApplication(argv)
    w = Main()
    app.setMainWidget(w)
    w.show()
    w.setActiveWindow()
    app.exec_loop()
    print("loop returned", flush=True)
"""

MAIN_DIALOG = """
from qt import *

def main(argv):
    app = QApplication(argv)
    d = QDialog(None, "main", True)
    d.setCaption("main dialog")
    d.resize(240, 120)
    done = QPushButton("Done", d)
    done.setGeometry(20, 20, 100, 30)
    finish = lambda: d.done(3)      # a connection holds its callable weakly
    QObject.connect(done, "2clicked()", finish)
    app.setMainWidget(d)
    d.show()
    d.setActiveWindow()
    app.exec_loop()
    print("result", d.result(), flush=True)
"""

QUIT_IGNORED = """
from qt import *

class Stubborn(QMainWindow):
    def closeEvent(self, e):
        print("asked to close", flush=True)
        e.ignore()

def main(argv):
    app = QApplication(argv)
    w = Stubborn(None, "main")
    w.setCaption("stubborn")
    w.resize(240, 120)
    other = QWidget(None, "other")
    other.setCaption("other window")
    other.show()
    accel = QAccel(w)
    accel.connectItem(accel.insertItem(Qt.CTRL + Qt.Key_Q), app, "1quit()")
    app.setMainWidget(w)
    w.show()
    w.setActiveWindow()
    app.exec_loop()
    print("loop returned", flush=True)
"""


class Quitting(unittest.TestCase):
    """Each program with the window manager of the test's display and on a
    display without one."""

    def displays(self):
        yield "window manager", dict(__import__("os").environ)
        with userinput.bare_display() as env:
            yield "no window manager", env

    def start(self, source, env):
        folder = qthost_test.make_app({"main.py": textwrap.dedent(source)})
        return userinput.Program(folder, env)

    def test_a_main_window_that_asks_before_closing(self):
        for where, env in self.displays():
            with self.subTest(where):
                p = self.start(SAVE_ON_CLOSE, env)
                try:
                    win = p.window("unsaved work")
                    p.focus(win)
                    p.keys("alt+f", "q")
                    box = p.window("Keep your work")
                    p.focus(box)
                    p.keys("Escape")                 # Cancel: the close is ignored
                    self.assertIsNone(p.wait(1.5))
                    p.focus(win)
                    p.keys("alt+f", "q")
                    box = p.window("Keep your work")
                    p.focus(box)
                    p.keys("Return")                 # Yes: the close goes on and ends the program
                    rc = p.wait()
                finally:
                    out, err = p.output()
                self.assertEqual(rc, 0, out + err)
                self.assertIn("answer 2\nanswer 3\nloop returned", out, err)

    def test_a_main_dialog_ends_the_program_when_done(self):
        for where, env in self.displays():
            for how in ("Escape", "click"):
                with self.subTest(where=where, how=how):
                    p = self.start(MAIN_DIALOG, env)
                    try:
                        win = p.window("main dialog")
                        p.focus(win)
                        if how == "Escape":
                            p.keys("Escape")
                        else:
                            p.click(win, 70, 35)
                        self.assertEqual(p.wait(), 0)
                    finally:
                        out, err = p.output()
                    self.assertIn("result %d" % (0 if how == "Escape" else 3), out, err)

    def test_quit_outside_the_event_loop_leaves_later_loops_running(self):
        d = QDialog(None, "later", True)
        finish = lambda: d.done(4)                   # held weakly by the shot
        app.quit()
        QTimer.singleShot(100, finish)
        self.assertEqual(d.exec_loop(), 4)

    def test_quit_ends_the_program_whatever_the_windows_say(self):
        for where, env in self.displays():
            with self.subTest(where):
                p = self.start(QUIT_IGNORED, env)
                try:
                    win = p.window("stubborn")
                    p.focus(win)
                    p.keys("ctrl+q")
                    self.assertEqual(p.wait(), 0)
                finally:
                    out, err = p.output()
                self.assertEqual(out, "loop returned\n", err)


def main(argv):
    return qthost_test.run(argv)
