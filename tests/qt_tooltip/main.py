"""QToolTip, QToolTipGroup and QWhatsThis run inside qthost: tips that show
when the real cursor rests on a widget, a Python maybeTip deciding the tip
for a point, tip groups reporting their texts (to a main window's status bar
too), what's-this clicks showing help texts, and registrations that never
outlive their tip objects or widgets."""
import gc
import subprocess
import time
import unittest
import weakref

import qthost_test
from qthost_test import error, stderr
from qtgui import settle, viewable, wait_for
from qt import *

app = QApplication(["qt_tooltip"])
NONE_ARG = "TypeError"


def pause(seconds):
    qthost_test.wait_until(lambda: settle() or False, seconds)


def shown(w, width=300, height=200):
    w.resize(width, height)
    w.show()
    wait_for(lambda: w.isVisible() and viewable(w.topLevelWidget()), 10)
    pause(0.3)
    subprocess.run(["xdotool", "windowactivate", "--sync", str(int(w.topLevelWidget().winId()))], timeout=10)
    pause(0.2)
    return w


def park():
    """Moves the cursor off every test window, so that no tip stays."""
    subprocess.run(["xdotool", "mousemove", "5", "1000"], check=True, timeout=10)
    QToolTip.hide()
    pause(0.3)


def hover(w, x, y, until=None, timeout=4):
    """Moves the real cursor to (x, y) of widget w and lets it rest there."""
    pos = w.mapToGlobal(QPoint(x, y))
    subprocess.run(["xdotool", "mousemove", str(pos.x() - 3), str(pos.y())], check=True, timeout=10)
    pause(0.1)
    subprocess.run(["xdotool", "mousemove", str(pos.x()), str(pos.y())], check=True, timeout=10)
    if until is not None:
        return wait_for(until, timeout)
    pause(1.5)


def click(w, x, y):
    pos = w.mapToGlobal(QPoint(x, y))
    subprocess.run(["xdotool", "mousemove", str(pos.x()), str(pos.y()), "click", "1"], check=True, timeout=10)
    pause(0.4)


def tip_shown_near(w, x, y):
    """Whether a tip box (the tool-tip colour) is on screen just below (x, y) of w."""
    pos = w.mapToGlobal(QPoint(x, y))
    width, height, data = qthost_test.window_image(crop=f"220x70+{max(pos.x() - 60, 0)}+{pos.y()}")
    tipish = 0
    for i in range(0, width * height * 3, 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        tipish += r >= 250 and g >= 250 and 200 <= b <= 235
    return tipish > 150


class Recorder:
    def __init__(self):
        self.seen = []

    def __call__(self, *args):
        self.seen.append(tuple(str(a) if isinstance(a, QString) else a for a in args))


class Dynamic(QToolTip):
    """Shows a tip for the left half of its widget only."""

    def __init__(self, w, group=None):
        QToolTip.__init__(self, w, group)
        self.asked = []

    def maybeTip(self, p):
        self.asked.append((p.x(), p.y()))
        if p.x() < 150:
            self.tip(QRect(0, 0, 150, 200), "left half")


class HoverTest(unittest.TestCase):
    def setUp(self):
        park()
        self.w = shown(QWidget())

    def tearDown(self):
        park()
        self.w.close()
        del self.w
        gc.collect()

    def test_static_tip_shows_on_hover_and_hides(self):
        QToolTip.add(self.w, "a plain tip")
        self.assertFalse(tip_shown_near(self.w, 60, 60))
        self.assertTrue(hover(self.w, 60, 60, lambda: tip_shown_near(self.w, 60, 60)))
        qthost_test.screenshot("tooltip-static")
        QToolTip.hide()
        self.assertTrue(wait_for(lambda: not tip_shown_near(self.w, 60, 60)))

    def test_maybe_tip_decides_for_its_region(self):
        t = Dynamic(self.w)
        QToolTip.add(self.w, QRect(200, 0, 100, 200), "right edge")
        self.assertTrue(hover(self.w, 40, 50, lambda: tip_shown_near(self.w, 40, 50)))
        qthost_test.screenshot("tooltip-dynamic")
        self.assertEqual(t.asked[-1], (40, 50))
        # Where maybeTip shows nothing, no tip stays.
        park()
        hover(self.w, 170, 50)
        self.assertEqual(t.asked[-1], (170, 50))
        self.assertFalse(tip_shown_near(self.w, 170, 50))
        # A registered rectangle answers before the dynamic tip is asked.
        park()
        asked = len(t.asked)
        self.assertTrue(hover(self.w, 250, 50, lambda: tip_shown_near(self.w, 250, 50)))
        self.assertEqual(len(t.asked), asked)

    def test_faulty_maybe_tips_are_reported(self):
        class NoMaybeTip(QToolTip):
            pass

        class WrongResult(QToolTip):
            def maybeTip(self, p):
                self.tip(QRect(0, 0, 300, 200), "shown anyway")
                return 1

        class CallsBase(QToolTip):
            def maybeTip(self, p):
                QToolTip.maybeTip(self, p)

        cases = [
            (NoMaybeTip, "NameError: QToolTip.maybeTip() is abstract and must be overridden", False),
            (WrongResult, "TypeError: Invalid result type from QToolTip.maybeTip()", True),
            (CallsBase, "RecursionError", False),
        ]
        for cls, message, tip in cases:
            with self.subTest(cls.__name__):
                park()
                t = cls(self.w)
                with stderr() as err:
                    hover(self.w, 60, 60)
                    self.assertEqual(tip_shown_near(self.w, 60, 60), tip)
                self.assertIn(message, err.getvalue())
                del t
                gc.collect()

    def test_group_texts_follow_the_tip(self):
        g = QToolTipGroup(None)
        shown_, removed = Recorder(), Recorder()
        QObject.connect(g, "2showTip(const QString&)", shown_)
        QObject.connect(g, "2removeTip()", removed)
        QToolTip.add(self.w, QRect(0, 0, 150, 200), "short", g, "a longer text")
        QToolTip.add(self.w, QRect(150, 0, 150, 200), "other")
        self.assertTrue(hover(self.w, 40, 50, lambda: shown_.seen))
        self.assertEqual(shown_.seen, [("a longer text",)])
        self.assertTrue(wait_for(lambda: tip_shown_near(self.w, 40, 50)))
        # Leaving the rectangle takes the group text away.
        self.assertTrue(hover(self.w, 200, 50, lambda: removed.seen))
        self.assertEqual((len(shown_.seen), removed.seen), (1, [()]))
        # A disabled group's tips are not shown at all.
        park()
        g.setEnabled(0)
        hover(self.w, 40, 50)
        self.assertFalse(tip_shown_near(self.w, 40, 50))
        self.assertEqual(len(shown_.seen), 1)
        g.setEnabled(1)
        self.assertTrue(hover(self.w, 40, 60, lambda: len(shown_.seen) == 2))

    def test_receivers_may_change_tips_while_one_shows(self):
        g = QToolTipGroup(None)
        w = self.w
        seen = []
        def grow(text):
            seen.append(str(text))
            for i in range(50):
                QToolTip.add(w, QRect(200, i, 10, 1), "more", g, "more")
        QObject.connect(g, "2showTip(const QString&)", grow)
        QToolTip.add(w, QRect(0, 0, 150, 200), "short", g, "the group text")
        self.assertTrue(hover(w, 40, 50, lambda: seen))
        self.assertEqual(seen, ["the group text"])
        self.assertTrue(wait_for(lambda: tip_shown_near(w, 40, 50)))

    def test_main_window_group_writes_the_status_bar(self):
        mw = QMainWindow()
        bar = mw.statusBar()
        group = mw.toolTipGroup()
        self.assertIs(mw.toolTipGroup(), group)
        button = QPushButton("Open", mw)
        mw.setCentralWidget(button)
        QToolTip.add(button, "Open", group, "Opens a file")
        # A tool bar's button gives its group text to the window's group.
        tools = QToolBar("tools", mw)
        tool = QToolButton(QIconSet(QPixmap(16, 16)), "Save", "Saves the file", lambda: None, tools)
        messages = Recorder()
        QObject.connect(bar, "2messageChanged(const QString&)", messages)
        shown(mw, 300, 200)
        for w, text in ((button, "Opens a file"), (tool, "Saves the file")):
            with self.subTest(text):
                park()
                del messages.seen[:]
                self.assertTrue(hover(w, 8, 8, lambda: messages.seen))
                self.assertEqual(messages.seen[0], (text,))
                park()
                self.assertTrue(wait_for(lambda: messages.seen[-1:] == [("",)]))
        mw.close()


class LifetimeTest(unittest.TestCase):
    def setUp(self):
        park()

    def tearDown(self):
        park()

    def test_tip_object_gone_before_its_widget(self):
        w = shown(QWidget())
        t = Dynamic(w)
        asked = t.asked
        copy = QToolTip(t)
        self.assertIs(copy.parentWidget(), w)
        # Destroying a copy leaves the original's tip in place.
        del copy
        gc.collect()
        self.assertTrue(hover(w, 40, 50, lambda: asked))
        park()
        # Destroying the tip itself leaves nothing that Qt would reach.
        del t
        gc.collect()
        n = len(asked)
        hover(w, 60, 60)
        self.assertEqual(len(asked), n)
        self.assertFalse(tip_shown_near(w, 60, 60))
        w.close()

    def test_widget_gone_before_its_tips(self):
        w = QWidget()
        t = Dynamic(w)
        help = QWhatsThis(w)
        g = QToolTipGroup(None)
        QToolTip.add(w, QRect(0, 0, 5, 5), "r", g, "long")
        del w
        gc.collect()
        self.assertIsNone(t.parentWidget())
        t.tip(QRect(0, 0, 5, 5), "nowhere")
        t.clear()
        t.maybeTip(QPoint(1, 1))
        self.assertEqual(str(help.text(QPoint(0, 0))), "")
        del t, help, g
        gc.collect()
        # A widget made now may reuse the old one's address: it has no tips.
        w2 = shown(QWidget())
        hover(w2, 2, 2)
        self.assertFalse(tip_shown_near(w2, 2, 2))
        w2.close()

    def test_ownership(self):
        parent = QObject()
        g = QToolTipGroup(parent, "group")
        ref = weakref.ref(g)
        del g
        gc.collect()
        self.assertIsNotNone(ref())
        del parent
        gc.collect()
        self.assertIsNone(ref())
        w = QWidget()
        t = QToolTip(w)
        ref = weakref.ref(t)
        del t
        gc.collect()
        self.assertIsNone(ref())


class WhatsThisTest(unittest.TestCase):
    def setUp(self):
        park()
        self.w = shown(QWidget())

    def tearDown(self):
        # Any help text still shown goes with a key press.
        subprocess.run(["xdotool", "key", "Escape"], timeout=10)
        park()
        self.w.close()
        del self.w
        gc.collect()

    def test_dynamic_text_shows_on_a_whats_this_click(self):
        class Help(QWhatsThis):
            def __init__(self, w):
                QWhatsThis.__init__(self, w)
                self.asked = []

            def text(self, p):
                self.asked.append((p.x(), p.y()))
                return "Help for this point"

        h = Help(self.w)
        QWhatsThis.enterWhatsThisMode()
        click(self.w, 50, 40)
        self.assertEqual(h.asked, [(50, 40)])
        self.assertTrue(wait_for(lambda: tip_shown_near(self.w, 50, 40)))
        qthost_test.screenshot("whatsthis-dynamic")

    def test_static_text_and_button(self):
        QWhatsThis.add(self.w, "What the widget is for")
        button = QWhatsThis.whatsThisButton(self.w)
        self.assertIsInstance(button, QToolButton)
        button.move(250, 150)
        button.show()
        pause(0.3)
        self.assertFalse(button.isOn())
        click(button, 5, 5)
        self.assertTrue(button.isOn())
        click(self.w, 50, 40)
        self.assertTrue(wait_for(lambda: tip_shown_near(self.w, 50, 40)))
        self.assertTrue(wait_for(lambda: not button.isOn()))

    def test_bad_text_results_are_reported(self):
        class Bad(QWhatsThis):
            def text(self, p):
                return None

        h = Bad(self.w)
        QWhatsThis.enterWhatsThisMode()
        with stderr() as err:
            click(self.w, 50, 40)
        self.assertIn("TypeError: Invalid result type from QWhatsThis.text()", err.getvalue())
        self.assertFalse(tip_shown_near(self.w, 50, 40))
        # Qt's own text is the null string.
        self.assertTrue(QWhatsThis.text(h, QPoint(1, 1)).isNull())


class ArgumentTest(unittest.TestCase):
    def test_none_where_a_widget_is_needed(self):
        g = QToolTipGroup(None)
        cases = [
            ("QToolTip()", lambda: QToolTip(None)),
            ("QToolTip.add()", lambda: QToolTip.add(None, "t")),
            ("QToolTip.add()", lambda: QToolTip.add(None, "t", g, "long")),
            ("QToolTip.add()", lambda: QToolTip.add(None, QRect(0, 0, 1, 1), "t")),
            ("QToolTip.add()", lambda: QToolTip.add(None, QRect(0, 0, 1, 1), "t", g, "long")),
            ("QWhatsThis()", lambda: QWhatsThis(None)),
            ("QWhatsThis.add()", lambda: QWhatsThis.add(None, "t")),
            ("QWhatsThis.whatsThisButton()", lambda: QWhatsThis.whatsThisButton(None)),
        ]
        for name, call in cases:
            with self.subTest(name):
                self.assertEqual(error(call), ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_wrong_arguments(self):
        w = QWidget()
        cases = [
            lambda: QToolTip.add(w, 1),
            lambda: QToolTip.add(w, "t", w, "long"),
            lambda: QToolTip.add(w, "t", None),
            lambda: QToolTipGroup(w).setEnabled("yes"),
            lambda: QWhatsThis.add(w),
            lambda: QToolTip(w, w),
        ]
        for i, call in enumerate(cases):
            with self.subTest(i):
                self.assertEqual(error(call)[0], "TypeError")
        # Tips may be added for a widget that is not shown, more than once.
        QToolTip.add(w, "t", None, "long")
        QToolTip.add(w, QRect(-2**31, -2**31, 2**31 - 1, 2**31 - 1), "huge")

    def test_protected_members(self):
        w = QWidget()
        t = Dynamic(w)
        self.assertIsNone(t.clear())
        QToolTip.hide()
        # Qt constants are reachable through the tip classes.
        self.assertEqual((QToolTip.AlignLeft, QWhatsThis.AlignLeft), (Qt.AlignLeft, Qt.AlignLeft))


def main(argv):
    qthost_test.run(argv)
