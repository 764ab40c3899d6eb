"""QMainWindow, QStatusBar, QDockWindow and QToolBar run inside qthost: the
bars a main window makes or adopts, the central widget, tool bars that lay
out their children and dock themselves through a Python addDockWindow,
dragged to another dock area with the mouse, status messages and their
timeouts, and what Qt deletes with its owners."""
import gc
import os
import subprocess
import threading
import time
import unittest
import weakref

import qthost_test
from qthost_test import DELETED, error
from qtgui import settle, viewable, wait_for
from qt import *

app = QApplication(["qt_mainwindow"])


class Window(QMainWindow):
    def __init__(self):
        QMainWindow.__init__(self)
        self.docked = []

    def addDockWindow(self, dw, label, dock=Qt.DockTop, newLine=0):
        self.docked.append((dw, str(label), dock, newLine))
        QMainWindow.addDockWindow(self, dw, label, dock, newLine)


class StatusBarTest(unittest.TestCase):
    def test_messages_and_timeouts(self):
        bar = QStatusBar()
        seen = []
        record = lambda t: seen.append(str(t))   # connections hold callables weakly
        QObject.connect(bar, "2messageChanged(const QString&)", record)
        bar.message("hello")
        bar.message("brief", 150)
        self.assertTrue(wait_for(lambda: seen[-1:] == [""], 3))
        bar.message("kept")
        bar.clear()
        self.assertEqual(seen, ["hello", "brief", "", "kept", ""])
        # Timeouts at the 32-bit limits: a negative one never clears.
        bar.message("a", 2**31 - 1)
        bar.message("b", -2**31)
        settle()
        self.assertEqual(seen[-1], "b")
        bar.message(None)
        self.assertEqual(error(lambda: bar.message("x", "s"))[0], "TypeError")
        self.assertIsNotNone(error(lambda: bar.message("x", 2**31)))

    def test_widgets_belong_to_the_bar(self):
        mw = QMainWindow()
        bar = mw.statusBar()
        self.assertIs(mw.statusBar(), bar)
        label = QLabel("normal", None)
        bar.addWidget(label)
        perm = QLabel("permanent", None)
        bar.addWidget(perm, 2**31 - 1, True)
        bar.addWidget(None)
        refs = weakref.ref(label), weakref.ref(perm)
        del label, perm
        gc.collect()
        normal, permanent = refs[0](), refs[1]()   # the bar keeps them alive
        self.assertIs(normal.parent(), bar)
        mw.resize(400, 200)
        mw.show()
        settle()
        self.assertLess(normal.x(), permanent.x())
        mw.hide()
        del mw, bar
        gc.collect()
        self.assertEqual(error(normal.text), DELETED)

    def test_python_addWidget_replaces_qts(self):
        class Bar(QStatusBar):
            def addWidget(self, w, stretch=0, permanent=0):
                self.got = (w, stretch, permanent)

        bar = Bar()
        l = QLabel("x", None)
        # Qt 3 calls addWidget only from the application: the Python method runs.
        bar.addWidget(l, 3)
        self.assertEqual(bar.got, (l, 3, 0))
        QStatusBar.addWidget(bar, l, 1, 1)
        self.assertIs(l.parent(), bar)


    def test_handlers_that_rebuild_the_bar_inside_its_own_layout_pass(self):
        class Bar(QStatusBar):
            def polish(self):       # reached while Qt lays the bar out for the new widget
                self.setSizeGripEnabled(False)
                self.setSizeGripEnabled(True)
                self.late = QLabel("from polish", self)
                QStatusBar.addWidget(self, self.late, 0, True)

        bar = Bar()
        label = QLabel("first", bar)
        bar.addWidget(label)
        bar.resize(300, 30)
        bar.show()
        settle()
        self.assertTrue(bar.late.isVisible())         # added once the pass was over, at the right
        self.assertLess(label.x() + label.width(), bar.late.x())
        bar.hide()

    def test_a_shown_window_deleted_with_a_bar_whose_hide_handler_makes_widgets(self):
        class Bar(QStatusBar):
            def hideEvent(self, e):  # reached as the window that holds the bar goes
                self.setSizeGripEnabled(False)
                self.setSizeGripEnabled(True)
                QLabel("made while hiding", self)

        top = QStatusBar()
        inner = Bar()
        QLineEdit(inner).setFocus()
        top.addWidget(inner)
        top.show()
        settle()
        del top
        gc.collect()
        settle()
        self.assertEqual(error(inner.isVisible), DELETED)


class MainWindowTest(unittest.TestCase):
    def test_bars_and_central_widget(self):
        mw = QMainWindow()
        mb = QMenuBar(mw)
        self.assertIs(mw.menuBar(), mb)     # a menu bar made as a child is the window's
        self.assertIs(mw.menuBar(), mb)
        w1 = QLabel("one", mw)
        mw.setCentralWidget(w1)
        self.assertIs(mw.centralWidget(), w1)
        w2 = QLabel("two", mw)
        mw.setCentralWidget(w2)
        self.assertIs(mw.centralWidget(), w2)
        self.assertEqual(str(w1.text()), "one")   # replaced, not deleted (Qt 3)
        mw.setCentralWidget(mw)                   # refused: no cycle
        self.assertIs(mw.centralWidget(), w2)
        mw.setCentralWidget(None)
        self.assertEqual(str(w2.text()), "two")

    def test_setDockEnabled_forms(self):
        mw = QMainWindow()
        dw = QDockWindow()
        mw.setDockEnabled(Qt.DockLeft, False)
        mw.setDockEnabled(dw, Qt.DockLeft, False)
        self.assertEqual(error(lambda: mw.setDockEnabled(1, 2, 3))[0], "TypeError")
        mw.setDockEnabled(2**31 - 1, True)
        mw.setDockEnabled(-2**31, False)
        self.assertEqual(error(lambda: QDockWindow(mw))[0], "TypeError")

    def test_isCustomizable_with_a_bad_result(self):
        class W(QMainWindow):
            def isCustomizable(self):
                return "yes"

        w = W()
        self.assertEqual(error(w.isCustomizable), None)   # the Python method itself
        self.assertEqual(QMainWindow.isCustomizable(w), False)


class ToolBarTest(unittest.TestCase):
    def test_constructors_dock_through_python_addDockWindow(self):
        mw = Window()
        tb = QToolBar("tools", mw)
        self.assertEqual(len(mw.docked), 1)
        self.assertIs(mw.docked[0][0], tb)          # the tool bar's own instance
        self.assertEqual(mw.docked[0][1:], ("tools", Qt.DockTop, 0))
        left = QToolBar("left", mw, Qt.DockLeft, True)
        self.assertEqual(mw.docked[1][1:], ("left", Qt.DockLeft, 1))
        QToolBar("child", mw, mw)                   # a parent: overload 2, docked at the top
        self.assertEqual(mw.docked[2][1:], ("child", Qt.DockTop, 0))
        free = QToolBar("free", mw, None)           # no parent: not docked, owned by Python
        bare = QToolBar(mw)                         # the unlabelled form is not routed
        self.assertEqual(len(mw.docked), 3)
        QToolBar(None, mw)
        self.assertEqual(mw.docked[3][1], "")
        self.assertIsInstance(tb.label(), QString)
        self.assertIsNot(tb.label(), tb.label())
        self.assertEqual(str(left.label()), "left")
        self.assertEqual(error(lambda: QToolBar("x", mw, "y"))[0], "TypeError")
        del free, bare

    def test_children_are_laid_out_and_cleared(self):
        mw = QMainWindow()
        tb = QToolBar("t", mw)
        buttons = [QPushButton("b%d" % i, tb) for i in range(3)]
        tb.addSeparator()
        last = QPushButton("last", tb)
        mw.resize(500, 300)
        mw.show()
        settle()
        xs = [b.x() for b in buttons + [last]]
        self.assertEqual(xs, sorted(xs))
        self.assertEqual(len(set(xs)), 4)
        self.assertEqual(len({b.y() for b in buttons}), 1)
        tb.clear()
        self.assertEqual(error(buttons[0].text), DELETED)
        self.assertEqual(error(last.text), DELETED)
        mw.hide()

    def test_stretchable_widget_asks_the_virtual_setter(self):
        calls = []

        class Bar(QToolBar):
            def setHorizontallyStretchable(self, b):
                calls.append(b)
                return "bad"

        mw = QMainWindow()
        tb = Bar("t", mw)
        w = QLabel("x", tb)
        with qthost_test.stderr() as err:
            tb.setStretchableWidget(w)
        self.assertEqual(calls, [1])
        self.assertIn("Invalid result type from QDockWindow.setHorizontallyStretchable()", err.getvalue())

    def test_a_python_setLabel_replaces_qts(self):
        class Bar(QToolBar):
            def setLabel(self, l):
                self.seen = str(l)

        mw = QMainWindow()
        tb = Bar("t", mw)
        tb.setLabel("other")
        self.assertEqual(tb.seen, "other")
        QToolBar.setLabel(tb, "base")
        self.assertEqual(str(tb.label()), "base")

    def test_dock_values_at_the_32_bit_limits(self):
        mw = Window()
        for dock in (2**31 - 1, -2**31, Qt.DockTornOff, Qt.DockMinimized, Qt.DockUnmanaged):
            tb = QToolBar("t", mw, dock)
            self.assertEqual(mw.docked[-1][2], dock)
            tb.show()
        mw.show()
        settle()
        mw.hide()

    def test_a_widget_item_outlives_its_window(self):
        mw = QMainWindow()
        item = QWidgetItem(mw)
        del mw
        gc.collect()
        self.assertTrue(item.isEmpty())
        self.assertIsNone(item.widget())
        r = item.geometry()
        self.assertEqual((r.width(), r.height()), (0, 0))
        item.setGeometry(QRect(0, 0, 10, 10))

    def test_lifetimes(self):
        mw = QMainWindow()
        tb = QToolBar("t", mw)
        b = QPushButton("b", tb)
        dw = QDockWindow()
        QLabel("in the dock window", dw)
        mw.addDockWindow(dw, "dock", Qt.DockRight)
        mw.addDockWindow(dw, "moved", Qt.DockBottom)
        mw.show()
        settle()
        del dw                                  # Python owns it: it goes, its carrier too
        gc.collect()
        settle()
        mw.hide()
        del mw
        gc.collect()
        self.assertEqual(error(tb.label), DELETED)
        self.assertEqual(error(b.text), DELETED)


class DragTest(unittest.TestCase):
    def test_a_tool_bar_dragged_to_the_left_area(self):
        mw = Window()
        mw.setCaption("drag")
        mw.setCentralWidget(QLabel("centre", mw))
        tb = QToolBar("tools", mw)
        buttons = [QPushButton("b%d" % i, tb) for i in range(3)]
        column = lambda: buttons[0].x() == buttons[1].x() and buttons[1].y() > buttons[0].y()
        mw.resize(500, 400)
        mw.show()
        self.assertTrue(wait_for(lambda: mw.isVisible() and tb.isVisible() and buttons[1].x() > buttons[0].x() and viewable(mw)))
        win = str(int(mw.winId()))
        subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=10)
        # The carrier's grip sits just left of the tool bar's frame.
        grip = mw.mapFromGlobal(tb.mapToGlobal(QPoint(-4, tb.height() // 2)))
        subprocess.run(["xdotool", "mousemove", "--window", win, str(grip.x()), str(grip.y()), "mousedown", "1"],
                       check=True, timeout=10)
        settle()
        for x, y in ((grip.x() + 10, grip.y() + 30), (30, 150), (10, 200), (8, 220)):
            subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y)], check=True, timeout=10)
            time.sleep(0.1)
            settle()
        subprocess.run(["xdotool", "mouseup", "1"], check=True, timeout=10)
        wait_for(column, 3)
        qthost_test.screenshot("qt_mainwindow-drag", win)
        self.assertTrue(column())   # the bar runs down the left dock area now
        pos = mw.mapFromGlobal(tb.mapToGlobal(QPoint(0, 0)))
        self.assertLess(pos.x(), 60)
        self.assertEqual(len(mw.docked), 1)
        mw.hide()


class CustomizeTest(unittest.TestCase):
    """The dock-area menu, opened by a real right click on a tool bar, offers
    "Customize..." (its last entry) as isCustomizable says; choosing it calls
    customize."""

    def choose_last_entry(self, mw, target):
        win = str(int(mw.winId()))
        subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=10)
        at = mw.mapFromGlobal(target.mapToGlobal(QPoint(target.width() // 2, target.height() // 2)))

        def shown_windows():
            """This process's windows that are mapped now (the menu is one once it opens)."""
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(os.getpid())],
                                   capture_output=True, text=True, timeout=10)
            return set(found.stdout.split())

        def drive():   # the menu runs its own loop: keys come from here, once it shows
            before = shown_windows()
            subprocess.run(["xdotool", "mousemove", "--window", win, str(at.x()), str(at.y())], timeout=10)
            time.sleep(0.2)
            subprocess.run(["xdotool", "click", "3"], timeout=10)
            qthost_test.wait_until(lambda: shown_windows() - before, 20)
            subprocess.run(["xdotool", "key", "Up", "Return"], timeout=10)

        t = threading.Thread(target=drive)
        t.start()
        while t.is_alive():
            settle()
            time.sleep(0.02)
        settle(20)

    def test_customize_from_the_dock_area_menu(self):
        for answer, offered in ((1, True), ("yes", True), (0, False)):
            class W(QMainWindow):
                calls = []

                def isCustomizable(self):
                    return answer

                def customize(self):
                    self.calls.append("customize")

            mw = W()
            mw.setCentralWidget(QLabel("centre", mw))
            tb = QToolBar("tools", mw)
            label = QLabel("right-click here", tb)
            mw.resize(400, 300)
            mw.show()
            self.assertTrue(wait_for(lambda: mw.isVisible() and label.isVisible()))
            with qthost_test.stderr() as err:
                self.choose_last_entry(mw, label)
            if offered:
                self.assertEqual(W.calls, ["customize"], answer)
                self.assertTrue(tb.isVisible())
            else:
                # Without "Customize..." the last entry is the tool bar's own: it hides.
                self.assertEqual(W.calls, [])
                self.assertTrue(wait_for(lambda: not tb.isVisible()))
            if answer == "yes":
                self.assertIn("Invalid result type from QMainWindow.isCustomizable()", err.getvalue())
            mw.hide()


def main(argv):
    return qthost_test.run(argv)
