"""Where a click, the wheel and Tab put the keyboard focus in a main window
that holds a line edit beside the scroll views (text edit, text browser,
list view, list box, plain scroll view) and buttons, driven with real input
with and without a window manager: what the user types lands in the widget
Qt 3 gave the focus to."""
import os
import subprocess
import unittest

import qthost_test
from qtgui import pause, viewable, wait_for
from qt import *

app = QApplication(["qt_clickfocus"])


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)
    pause(0.15)


def click(widget, x=None, y=None):
    """A real click at (x, y) of `widget` (default: its centre)."""
    p = widget.mapToGlobal(QPoint(widget.width() // 2 if x is None else x,
                                  widget.height() // 2 if y is None else y))
    xdo("mousemove", "--sync", str(p.x()), str(p.y()))
    xdo("click", "1")


def typed(text):
    xdo("type", "--delay", "30", text)


class Window(QMainWindow):
    def __init__(self):
        QMainWindow.__init__(self)
        self.setCaption("qt_clickfocus")
        edit = QPopupMenu(self)
        edit.insertItem("Clear")
        self.menuBar().insertItem("&Edit", edit)
        tools = QToolBar(self)
        self.tool = QToolButton(tools)
        self.tool.setTextLabel("Tool", 1)
        central = QWidget(self)
        grid = QGridLayout(central, 4, 2, 4, 4)
        self.line = QLineEdit(central)
        self.button = QPushButton("Push", central)
        self.text = QTextEdit(central)
        self.browser = QTextBrowser(central)
        self.browser.setText("<p>top</p>" + "<p>line</p>" * 80 + "<p>bottom</p>")
        self.list = QListView(central)
        self.list.addColumn("name")
        self.list.setSorting(-1)  # one, two, three from the top
        for name in ("three", "two", "one"):
            QListViewItem(self.list, name)
        self.box = QListBox(central)
        for name in ("x", "y", "z"):
            self.box.insertItem(name)
        self.scroll = QScrollView(central)
        self.scroll.resizeContents(600, 600)
        for row, (a, b) in enumerate(((self.line, self.button), (self.text, self.browser),
                                      (self.list, self.box), (self.scroll, None))):
            grid.addWidget(a, row, 0)
            if b is not None:
                grid.addWidget(b, row, 1)
        self.setCentralWidget(central)
        self.pushes, self.tools, self.spaced = [], [], []
        QObject.connect(self.button, "2clicked()", self.pushed)
        QObject.connect(self.tool, "2clicked()", self.tooled)
        QObject.connect(self.list, "2spacePressed(QListViewItem*)", self.space)
        self.resize(640, 720)

    def pushed(self):
        self.pushes.append(1)

    def tooled(self):
        self.tools.append(1)

    def space(self, item):
        self.spaced.append(item and str(item.text(0)))


class InsideMainWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.w = Window()
        app.setMainWidget(cls.w)
        cls.w.show()
        wait_for(lambda: cls.w.isVisible() and viewable(cls.w), 10)
        # With a window manager the window is activated as a user's would
        # be; without one the pointer and the clicks are all there is.
        subprocess.run(["xdotool", "windowactivate", "--sync", str(int(cls.w.winId()))],
                       stderr=subprocess.DEVNULL, timeout=10)
        pause(0.5)

    def focus_line_edit(self):
        """Puts the focus into the line edit, proven by typing into it."""
        self.w.line.clear()
        click(self.w.line)
        typed("a")
        self.assertEqual(str(self.w.line.text()), "a", "the line edit did not take the focus")

    def test_a_click_into_a_scroll_view_gives_it_the_keys(self):
        w = self.w

        def text_edit():
            typed("hello")
            return "hello" in str(w.text.text())

        def list_view():
            xdo("key", "Down", "space")
            item = w.list.currentItem()
            return item is not None and str(item.text(0)) == "two" and w.spaced[-1:] == ["two"]

        def list_box():
            xdo("key", "Down")
            return w.box.currentItem() == 1

        def text_browser():
            xdo("key", "End")
            return w.browser.contentsY() > 0

        rows = [
            # (name, viewport, where in it, keys and what they did)
            ("text edit", w.text, None, text_edit),
            ("text browser", w.browser, None, text_browser),
            ("list view", w.list, 10, list_view),  # on the first item
            ("list box", w.box, 5, list_box),
            ("scroll view", w.scroll, None, lambda: True),
        ]
        for name, view, y, keys in rows:
            with self.subTest(name):
                self.focus_line_edit()
                click(view.viewport(), 20, y)
                self.assertTrue(keys(), "the keys did not reach the " + name)
                typed("q")  # whatever the view does with it, the line edit does not see it
                self.assertEqual(str(w.line.text()), "a")

    def test_the_wheel_over_a_text_edit_gives_it_the_keys(self):
        self.focus_line_edit()
        p = self.w.text.viewport().mapToGlobal(QPoint(30, 10))
        xdo("mousemove", "--sync", str(p.x()), str(p.y()))
        xdo("click", "5")
        typed("w")
        self.assertIn("w", str(self.w.text.text()))
        self.assertEqual(str(self.w.line.text()), "a")

    def test_buttons_are_clicked_without_taking_the_focus_and_reached_by_tab(self):
        w = self.w
        del w.pushes[:], w.tools[:]
        self.focus_line_edit()
        click(w.button)
        click(w.tool)
        typed("b")
        self.assertEqual((len(w.pushes), len(w.tools), str(w.line.text())), (1, 1, "ab"))
        xdo("key", "Tab", "space")  # the push button comes next in the tab order
        self.assertEqual(len(w.pushes), 2)


class WithoutWindowManager(unittest.TestCase):
    def test_the_same_input_on_a_display_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)),
                                                   ["InsideMainWindow"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    return qthost_test.run(argv)
