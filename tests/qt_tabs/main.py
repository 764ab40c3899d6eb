"""Tab bars, tab widgets and tab dialogs inside qthost: tab records and who
owns them, Qt 3's virtuals reached from clicks, accelerators and inserts
(paintLabel, selectTab, insertTab), and tab dialogs answered with real keys
and clicks under Xvfb."""
import gc
import subprocess
import sys
import time
import unittest
import weakref

import qthost_test
from qthost_test import DELETED, PROTECTED, error, stderr
import qtgui
from qtgui import STRAY, Later, connect, settle, wait_for
from qt import *

app = QApplication(["qt_tabs"])
def show(w, width=320, height=200):
    w.resize(width, height)
    w.show()
    settle()
    wait_for(lambda: w.isVisible(), 10)
    w.setActiveWindow()
    wait_for(lambda: w.isActiveWindow(), 5)
    settle()


def click(widget, x, y):
    time.sleep(0.45)  # never a double click with the click before
    subprocess.run(["xdotool", "mousemove", "--window", str(int(widget.winId())), str(x), str(y), "click", "1"],
                   check=True, timeout=10)
    qthost_test.wait_until(lambda: (settle(), False)[1], timeout=0.3)


def key(widget, name):
    subprocess.run(["xdotool", "key", "--window", str(int(widget.topLevelWidget().winId())), name],
                   check=True, timeout=10)
    qthost_test.wait_until(lambda: (settle(), False)[1], timeout=0.3)


def tab_centre(bar, index):
    """The middle of the tab at display position `index`, found through the
    bar's own hit test (a tab's rectangle is not offered to Python)."""
    ident = bar.tabAt(index).identifier()
    y = bar.sizeHint().height() // 2
    xs = [x for x in range(bar.width()) if (QTabBar.selectTab(bar, QPoint(x, y)) or QTab("")).identifier() == ident]
    return (xs[0] + xs[-1]) // 2, y


def bar_with(labels, cls=QTabBar, parent=None):
    bar = cls(parent)
    tabs = [QTab(label) for label in labels]
    for t in tabs:
        bar.addTab(t)
    return bar, tabs


def run_modal(dialog, act, watchdog_ms=8000):
    return qtgui.run_modal(dialog, act, watchdog_ms, pause=0.2)


class TabRecords(unittest.TestCase):
    def test_identifiers_order_and_the_current_tab(self):
        bar, (a, b) = bar_with(["&One", "T&wo"])
        c = QTab("Three")
        self.assertEqual((a.identifier(), b.identifier()), (0, 1))
        self.assertEqual(bar.insertTab(c, 0), 2)
        self.assertEqual([bar.tabAt(i).identifier() for i in range(bar.count())], [2, 0, 1])
        self.assertEqual((bar.indexOf(1), bar.indexOf(7)), (2, -1))
        self.assertIs(bar.tab(2), c)
        self.assertIsNone(bar.tab(9))
        self.assertIsNone(bar.tabAt(-1))
        self.assertEqual(bar.currentTab(), 0)  # the first tab added, without a signal
        got = []
        connect(bar, "2selected(int)", got.append)
        bar.setCurrentTab(2)             # the int form is tried first
        bar.setCurrentTab(b)             # then the tab form
        bar.setCurrentTab(QTab(b))       # a copy stands for the bar's tab of its identifier
        bar.setCurrentTab(QTab("none"))  # a tab of no bar selects nothing
        self.assertEqual(got, [2, 1])
        self.assertEqual(bar.currentTab(), 1)
        bar.removeTab(b)                 # the current tab goes: another one is chosen
        self.assertIn(bar.currentTab(), (0, 2))
        self.assertEqual(got[-1], bar.currentTab())

    def test_shapes_and_values_at_the_limits(self):
        self.assertEqual((QTabBar.RoundedAbove, QTabBar.RoundedBelow, QTabBar.TriangularAbove,
                          QTabBar.TriangularBelow), (0, 1, 2, 3))
        bar = QTabBar()
        for value, expected in [(3, 3), (1, 1), (2, 2), (0, 0), (4, 0), (-1, 0), (2**31 - 1, 0), (-2**31, 0)]:
            with self.subTest(value):
                bar.setShape(value)
                self.assertEqual(bar.shape(), expected)
        for call in (lambda: bar.tab(2**31 - 1), lambda: bar.tabAt(-2**31), lambda: bar.indexOf(-1),
                     lambda: bar.setCurrentTab(2**31 - 1), lambda: bar.setToolTip(2**31 - 1, "tip")):
            self.assertIsNone(error(call))
        self.assertEqual(error(lambda: bar.setShape(2**31))[0], "OverflowError")

    def test_copies_none_and_the_enabled_flag(self):
        bar, (t,) = bar_with(["&Alpha"])
        t.setIconSet(QIconSet(QPixmap(16, 16)))
        t.setEnabled(False)
        copy = QTab(t)
        self.assertEqual(copy.identifier(), t.identifier())
        self.assertEqual(QTab(None).identifier(), -1)  # a null label, as any text argument takes None
        self.assertEqual(error(lambda: t.setIconSet(None)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        self.assertEqual(error(lambda: QTab(5))[0], "TypeError")
        # The copy's icon set is its own: both go without a double free.
        del bar
        gc.collect()
        self.assertEqual(error(t.identifier), DELETED)
        copy.setIconSet(QIconSet(QPixmap(8, 8)))
        copy.setText(None)
        self.assertEqual(copy.identifier(), 0)
        other = QTabBar()
        self.assertEqual(other.addTab(copy), 0)  # a copy naming a dead bar is free to join another

    def test_removed_tabs_and_a_dead_bar_detach_their_wrappers(self):
        bar, tabs = bar_with(["a", "b", "c"])
        gone = weakref.ref(tabs[0])
        bar.removeTab(tabs[0])
        self.assertEqual(error(tabs[0].identifier), DELETED)
        del tabs[0]
        gc.collect()
        self.assertIsNone(gone())  # not kept alive for ever
        looked_up = bar.tab(2)
        refs = [weakref.ref(t) for t in tabs]
        del tabs
        gc.collect()
        self.assertTrue(all(r() is not None for r in refs))  # the bar holds them
        del bar
        gc.collect()
        self.assertEqual(error(looked_up.identifier), DELETED)
        del looked_up  # the wrapper of the last tab
        gc.collect()
        self.assertTrue(all(r() is None for r in refs))

    def test_a_tab_of_one_bar_is_refused_by_another(self):
        first, (t,) = bar_with(["x"])
        second = QTabBar()
        self.assertEqual(second.addTab(t), -1)
        self.assertEqual(second.insertTab(t), -1)
        self.assertEqual(first.insertTab(t, 0), -1)
        self.assertEqual((first.count(), second.count()), (1, 0))
        second.removeTab(t)  # not its tab: left alone
        self.assertEqual(t.identifier(), 0)

    def test_protected_methods_need_a_bar_python_made(self):
        d = QTabDialog()
        made = d.tabBar()  # a bar the tab widget made
        self.assertIsInstance(made, QTabBar)
        for call in (lambda: QTabBar.paintLabel(made, QPainter(), QRect(0, 0, 5, 5), None, 0),
                     lambda: QTabBar.paint(made, None, None, 0),
                     lambda: made.emit("2selected(int)", (1,))):
            self.assertEqual(error(call), PROTECTED)
        self.assertIsNone(error(made.count))
        mine, (t,) = bar_with(["x"])
        QTabBar.paint(mine, None, t, 1)      # no painter: nothing drawn
        QTabBar.paintLabel(mine, QPainter(), QRect(0, 0, 5, 5), t, 0)  # not painting: nothing drawn
        self.assertEqual(error(lambda: QTabBar.paintLabel(mine, None, None, t, 0)),
                         ("RuntimeError", "Cannot pass None as argument 2 in this call"))
        got = []
        connect(mine, "2selected(int)", got.append)
        self.assertIsNone(error(lambda: mine.emit("2selected(int)", (4,))))
        self.assertIn("QTabBar.selected", error(lambda: mine.emit("2selected(int)", ("x",)))[1])
        self.assertEqual(got, [4])


class TabBarInput(unittest.TestCase):
    def test_click_accelerator_and_arrow_keys_select_tabs(self):
        top = QWidget()
        bar, tabs = bar_with(["&Alpha", "&Beta", "&Gamma", "&Delta"], parent=top)
        tabs[3].setEnabled(False)
        got = []
        connect(bar, "2selected(int)", got.append)
        show(top)
        bar.resize(bar.sizeHint())
        self.assertEqual(got, [0])  # a bar tells its current tab when it first appears
        click(bar, *tab_centre(bar, 1))
        self.assertEqual((got, bar.currentTab()), ([0, 1], 1))
        key(top, "alt+g")
        self.assertEqual((got, bar.currentTab()), ([0, 1, 2], 2))
        click(bar, *tab_centre(bar, 3))  # disabled: neither a click nor its accelerator selects it
        key(top, "alt+d")
        self.assertEqual(bar.currentTab(), 2)
        bar.setFocus()
        key(top, "Left")
        self.assertEqual((got, bar.currentTab()), ([0, 1, 2, 1], 1))
        key(top, "alt+a")
        self.assertEqual((got[-1], bar.currentTab()), (0, 0))

    def test_python_paint_and_paintLabel_draw_the_tabs(self):
        class Painted(QTabBar):
            def __init__(self, parent):
                QTabBar.__init__(self, parent)
                self.calls = []

            def paint(self, p, tab, selected):
                self.calls.append((tab.identifier(), selected))
                QTabBar.paint(self, p, tab, selected)  # Qt's shape, then paintLabel

            def paintLabel(self, p, r, tab, focus):
                colour = QColor(255, 0, 0) if tab.identifier() == 0 else QColor(0, 0, 255)
                p.fillRect(r.x(), r.y(), r.width(), r.height(), QBrush(colour))
        top = QWidget()
        bar, tabs = bar_with(["Red tab", "Blue tab"], Painted, top)
        show(top)
        bar.resize(bar.sizeHint())
        wait_for(lambda: len(bar.calls) >= 2, 5)
        self.assertIn((0, 1), bar.calls)   # the current tab, drawn as selected
        self.assertIn((1, 0), bar.calls)
        shot = qthost_test.pixmap_pixels(QPixmap.grabWidget(bar))
        path = qthost_test.screenshot("tabs-paintLabel", int(top.winId()))
        self.assertTrue(path)
        for index, colour in ((0, (255, 0, 0)), (1, (0, 0, 255))):
            self.assertEqual(shot[tab_centre(bar, index)], colour)

    def test_python_selectTab_decides_what_a_click_selects(self):
        fresh = QTab("elsewhere")

        class Redirect(QTabBar):
            answer = "last"

            def selectTab(self, pos):
                self.asked = (pos.x(), pos.y())
                if self.answer == "last":
                    return self.tabAt(self.count() - 1)
                if self.answer == "fresh":
                    return fresh
                return self.answer
        top = QWidget()
        bar, tabs = bar_with(["&One", "&Two", "&Three"], Redirect, top)
        got = []
        connect(bar, "2selected(int)", got.append)
        show(top)
        bar.resize(bar.sizeHint())
        del got[:]
        x, y = tab_centre(bar, 0)
        bar.setCurrentTab(1)
        click(bar, x, y)
        self.assertEqual(bar.asked, (x, y))
        self.assertEqual((got, bar.currentTab()), ([1, 2], 2))
        refs = sys.getrefcount(fresh)
        for answer in (None, "fresh", "a string"):
            with self.subTest(answer):
                bar.answer = answer
                bar.setCurrentTab(0)
                with stderr() as err:
                    click(bar, *tab_centre(bar, 1))
                self.assertEqual(bar.currentTab(), 0)
                if answer == "a string":
                    self.assertIn("Invalid result type from QTabBar.selectTab()", err.getvalue())
                else:
                    self.assertEqual(err.getvalue(), "")
        self.assertEqual(sys.getrefcount(fresh), refs)  # the answer is read, never taken


class Reentry(unittest.TestCase):
    """Overrides that change the bar while Qt is inside it."""

    def test_paint_that_removes_tabs(self):
        class Shrinking(QTabBar):
            def paint(self, p, tab, selected):
                if self.count() > 1:
                    self.removeTab(self.tabAt(self.count() - 1))
                QTabBar.paint(self, p, tab, selected)
        top = QWidget()
        bar, tabs = bar_with(["a", "b", "c", "d"], Shrinking, top)
        show(top)
        bar.repaint()
        wait_for(lambda: bar.count() == 1, 5)
        self.assertEqual(bar.count(), 1)

    def test_insertTab_that_removes_its_tab_again(self):
        class Fickle(QTabBar):
            def insertTab(self, t, index):
                ident = QTabBar.insertTab(self, t, index)
                self.removeTab(t)
                return ident
        d = QTabDialog()
        d.setTabBar(Fickle())
        page, tab = QWidget(), QTab("gone at once")
        d.insertTab(page, tab)
        d.addTab(QWidget(), "gone too")
        self.assertEqual((d.tabBar().count(), d.currentPage()), (0, None))
        self.assertEqual(error(tab.identifier), DELETED)

    def test_a_bar_moved_between_dialogs(self):
        first, second = QTabDialog(), QTabDialog()
        bar = QTabBar()
        first.setTabBar(bar)
        first.addTab(QWidget(), "first's")
        second.setTabBar(bar)           # the first dialog lets it go and makes a new one
        self.assertIs(second.tabBar(), bar)
        self.assertIsNot(first.tabBar(), bar)
        self.assertEqual(first.tabBar().count(), 0)
        first.addTab(QWidget(), "again")
        self.assertEqual((first.tabBar().count(), bar.count()), (1, 1))  # a bar keeps its tabs
        del first
        gc.collect()
        self.assertEqual(bar.count(), 1)
        self.assertIsNone(second.currentPage())  # the page stayed with the first dialog


class TabWidgetPages(unittest.TestCase):
    def test_forms_lookups_and_removal(self):
        tw = QTabWidget()
        self.assertEqual((QTabWidget.Top, QTabWidget.Bottom, QTabWidget.Rounded, QTabWidget.Triangular),
                         (0, 1, 0, 1))
        pages = [QWidget() for _ in range(4)]
        tab = QTab("&Tab form")
        tw.addTab(pages[0], "&First")
        tw.addTab(pages[1], QIconSet(QPixmap(16, 16)), "Second")
        tw.addTab(pages[2], tab)
        tw.insertTab(pages[3], "Zeroth", 0)
        self.assertEqual([str(tw.label(i)) for i in range(tw.count())], ["Zeroth", "&First", "Second", "&Tab form"])
        self.assertIsInstance(tw.label(0), QString)
        self.assertEqual([tw.indexOf(p) for p in pages], [1, 2, 3, 0])
        self.assertIsNone(tw.page(4))
        self.assertIs(tw.page(3), pages[2])
        self.assertIs(tw.currentPage(), pages[0])
        tw.setCurrentPage(2)
        self.assertEqual(tw.currentPageIndex(), 2)
        tw.changeTab(pages[1], "Renamed")
        tw.setTabEnabled(pages[0], 0)
        self.assertEqual((str(tw.label(2)), tw.isTabEnabled(pages[0]), tw.isTabEnabled(pages[1])),
                         ("Renamed", 0, 1))
        tw.removePage(pages[2])      # the page stays, its tab goes
        self.assertEqual(error(tab.identifier), DELETED)
        self.assertEqual((tw.count(), tw.indexOf(pages[2])), (3, -1))
        self.assertFalse(pages[2].isVisible())
        for call in (lambda: tw.addTab(None, "x"), lambda: tw.addTab(pages[0], "again"),
                     lambda: tw.removePage(None), lambda: tw.showPage(QWidget()), lambda: tw.setCurrentPage(-2**31),
                     lambda: tw.setTabPosition(2**31 - 1), lambda: tw.setTabShape(-1), lambda: tw.setMargin(2**31 - 1)):
            self.assertIsNone(error(call))
        self.assertEqual(tw.count(), 3)
        self.assertEqual(error(lambda: tw.addTab(pages[0], None, "x")),
                         ("RuntimeError", "Cannot pass None as argument 1 in this call"))

    def test_pages_and_tabs_belong_to_the_widget(self):
        tw = QTabWidget()
        page, tab = QWidget(), QTab("t")
        refs = weakref.ref(page), weakref.ref(tab)
        tw.addTab(page, tab)
        del page, tab
        gc.collect()
        self.assertTrue(all(r() for r in refs))
        kept = tw.page(0)
        del tw
        gc.collect()
        self.assertEqual(error(kept.width), DELETED)
        del kept
        gc.collect()
        self.assertTrue(all(r() is None for r in refs))

    def test_a_deleted_page_takes_its_tab(self):
        tw = QTabWidget()
        doomed, other = QWidget(), QWidget()
        tw.addTab(doomed, "doomed")
        tw.addTab(other, "other")
        doomed.close(1)  # closed, and deleted by the next event loop
        stop = Later(100, app.exit_loop)
        app.enter_loop()
        self.assertEqual((tw.count(), str(tw.label(0)), tw.indexOf(other)), (1, "other", 0))

    def test_every_insert_passes_through_the_virtual_insertTab(self):
        class Logged(QTabWidget):
            def __init__(self):
                QTabWidget.__init__(self)
                self.log = []

            def insertTab(self, w, *rest):
                self.log.append(tuple(type(a).__name__ for a in rest))
                QTabWidget.insertTab(self, w, *rest)

            def showPage(self, w):
                self.log.append("showPage")
                QTabWidget.showPage(self, w)
        tw = Logged()
        a, b = QWidget(), QWidget()
        tw.addTab(a, "a")
        tw.addTab(b, QIconSet(QPixmap(4, 4)), "b")
        tw.setCurrentPage(1)
        self.assertEqual(tw.log, [("QString", "int"), ("QTab", "int"), ("QIconSet", "QString", "int"),
                                  ("QTab", "int"), "showPage"])
        self.assertEqual(tw.count(), 2)

    def test_clicks_and_accelerators_show_pages(self):
        tw = QTabWidget()
        pages = [QLabel("page one", None), QLabel("page two", None)]
        tw.addTab(pages[0], "&Uno")
        tw.addTab(pages[1], "&Dos")
        changed = []
        connect(tw, "2currentChanged(QWidget*)", changed.append)
        show(tw)
        self.assertEqual(changed, [pages[0]])
        key(tw, "alt+d")
        self.assertEqual(changed[-1], pages[1])
        self.assertTrue(pages[1].isVisible())
        self.assertFalse(pages[0].isVisible())
        click(tw, 8, 10)  # the first tab starts at the widget's top left corner
        self.assertEqual(changed[-1], pages[0])
        self.assertEqual(tw.currentPageIndex(), 0)


class TabDialogFlows(unittest.TestCase):
    def make(self):
        class Logged(QTabDialog):
            def accept(self):
                self.log.append("accept")
                QTabDialog.accept(self)

            def reject(self):
                self.log.append("reject")
                QTabDialog.reject(self)
        d = Logged(None, "flows", 1)
        d.log = []
        pages = [QLabel("general", None), QLabel("extra", None)]
        d.addTab(pages[0], "&General")
        d.addTab(pages[1], "&Extra")
        d.setOkButton("&OK")
        d.setApplyButton("&Apply")
        d.setCancelButton("&Cancel")
        for sig in ("aboutToShow", "applyButtonPressed", "cancelButtonPressed"):
            connect(d, "2%s()" % sig, lambda sig=sig: d.log.append(sig))
        connect(d, "2currentChanged(QWidget*)", lambda w: d.log.append(("page", w is pages[1])))
        d.resize(360, 240)
        return d

    def test_buttons_in_qt3_order(self):
        def cancel_click(d):
            # Cancel is the right-most button, inside the dialog's margin.
            click(d, d.width() - 20, d.height() - 18)
        rows = [
            ("apply, then OK", lambda d: (key(d, "alt+a"), key(d, "alt+o")),
             ["applyButtonPressed", "applyButtonPressed", "accept"], QDialog.Accepted),
            ("Return presses OK", lambda d: key(d, "Return"), ["applyButtonPressed", "accept"], QDialog.Accepted),
            ("another page, then Cancel", lambda d: (key(d, "alt+e"), cancel_click(d)),
             [("page", True), "cancelButtonPressed", "reject"], QDialog.Rejected),
            ("Escape rejects", lambda d: key(d, "Escape"), ["reject"], QDialog.Rejected),
        ]
        for name, act, expected, result in rows:
            with self.subTest(name):
                d = self.make()
                got = run_modal(d, lambda: act(d))
                self.assertEqual(got, result)
                log = [e for e in d.log if e != ("page", False)]
                self.assertEqual(log, ["aboutToShow"] + expected)
                self.assertFalse(d.isVisible())

    def test_buttons_made_relabelled_and_removed(self):
        d = QTabDialog()
        self.assertEqual([d.hasOkButton(), d.hasApplyButton(), d.hasCancelButton(), d.hasDefaultButton(),
                          d.hasHelpButton()], [1, 0, 0, 0, 0])
        d.setApplyButton()
        d.setDefaultButton("")   # an empty text keeps an empty button
        d.setHelpButton()
        d.setOkButton(None)      # a null text removes it
        self.assertEqual([d.hasOkButton(), d.hasApplyButton(), d.hasDefaultButton(), d.hasHelpButton()],
                         [0, 1, 1, 1])
        got = []
        for sig in ("defaultButtonPressed", "helpButtonPressed", "aboutToShow", "applyButtonPressed"):
            connect(d, "2%s()" % sig, lambda sig=sig: got.append(sig))
        connect(d, "2currentChanged(QWidget*)", got.append)
        d.emit("2currentChanged(QWidget*)", (None,))
        d.emit("2helpButtonPressed()", ())
        self.assertIn("QTabDialog.aboutToShow", error(lambda: d.emit("2aboutToShow()", (1,)))[1])
        self.assertEqual(got, [None, "helpButtonPressed"])
        self.assertEqual(error(lambda: d.setFont(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_pages_bars_and_tabs_belong_to_the_dialog(self):
        d = QTabDialog()
        page = QWidget()
        ref = weakref.ref(page)
        d.addTab(page, "parentless")
        tab = QTab("by tab")
        d.insertTab(QWidget(), tab)
        del page
        gc.collect()
        self.assertIsNotNone(ref())
        self.assertEqual(tab.identifier(), 1)

        class MyBar(QTabBar):
            def __init__(self):
                QTabBar.__init__(self)
                self.log = []

            def insertTab(self, t, index):
                self.log.append(("insertTab", index))
                return QTabBar.insertTab(self, t, index)

            def layoutTabs(self):
                self.log.append("layoutTabs")
                QTabBar.layoutTabs(self)
        old = d.tabBar()
        mine = MyBar()
        d.setTabBar(mine)
        self.assertEqual(error(old.count), DELETED)   # the old bar went, with its tabs
        self.assertEqual(error(tab.identifier), DELETED)
        self.assertIs(d.tabBar(), mine)
        del mine
        gc.collect()
        d.addTab(QWidget(), "x")
        bar = d.tabBar()
        self.assertEqual(bar.log[0], ("insertTab", -1))
        self.assertIn("layoutTabs", bar.log)
        self.assertEqual(bar.count(), 1)
        d.setTabBar(None)
        d.setTabBar(bar)
        self.assertIs(d.tabBar(), bar)
        del d
        gc.collect()
        self.assertEqual(error(bar.count), DELETED)
        self.assertIsNone(ref())

    def test_an_insertTab_override_that_keeps_nothing(self):
        class Refusing(QTabBar):
            def insertTab(self, t, index):
                return "no"
        d = QTabDialog()
        d.setTabBar(Refusing())
        page = QWidget()
        with stderr() as err:
            d.addTab(page, "refused")
        self.assertIn("Invalid result type from QTabBar.insertTab()", err.getvalue())
        self.assertEqual((d.tabBar().count(), d.currentPage()), (0, None))
        tab = QTab("refused too")
        with stderr():
            d.insertTab(QWidget(), tab)
        self.assertEqual(error(tab.identifier), DELETED)  # Qt had it, and let it go


def main(argv):
    qthost_test.run(argv)
