"""TrayIcon in a real notification area (trayer, started here): the icon
docks once however often it is shown and goes when hidden or deleted, real
clicks on it emit clicked and doubleClicked at the cursor's position, a
right click pops its menu up there, Python mouse handlers replace the
defaults, and the icon comes back by itself when the tray restarts."""
import functools
import gc
import subprocess
import time
import unittest

import qthost_test
import qtgui
import userinput
from qthost_test import DELETED, error
from qt import *

app = QApplication(["qt_tray"])
RED = (255, 0, 0)
tray = None

# The tray is another process: the event loop waits a little between rounds.
settle = functools.partial(qtgui.settle, interval=0.01)
wait_for = functools.partial(qtgui.wait_for, interval=0.01)


def start_tray():
    global tray
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                             "--width", "72", "--height", "24", "--SetDockType", "true",
                             "--transparent", "false", "--tint", "0x000000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = qthost_test.wait_until(lambda: subprocess.run(["xdotool", "search", "--class", "trayer"],
                                                          capture_output=True).returncode == 0)
    assert found, "trayer did not start"
    settle(20)


def stop_tray():
    global tray
    if tray:
        tray.terminate()
        tray.wait(10)
        tray = None
    settle(20)


def setUpModule():
    start_tray()


def tearDownModule():
    stop_tray()


def red_pixels(colour=RED):
    """The screen's pixels of `colour` (pure red) in the top strip, where the tray runs."""
    width, height, data = qthost_test.window_image(crop="400x40+880+0")
    return [(880 + i % width, i // width) for i in range(width * height) if tuple(data[3 * i:3 * i + 3]) == colour]


def icon_centre(colour=RED):
    """Where the icon of that colour shows, once it has docked (None while it has not)."""
    px = wait_for(lambda: len(red_pixels(colour)) >= 200 and red_pixels(colour))
    if not px:
        return None
    xs, ys = [p[0] for p in px], [p[1] for p in px]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def red_icon(tip="tip", popup=None, cls=None):
    pm = QPixmap(16, 16)
    pm.fill(QColor(*RED))
    return (cls or TrayIcon)(pm, tip, popup)


xdo = functools.partial(userinput.xdotool, timeout=10)


def click(button, repeat=1):
    """A click (or double click) of its own: after the double-click time."""
    time.sleep(0.6)
    xdo("click", "--repeat", repeat, "--delay", 80, button)


class Recorder:
    """Keeps the callables a connection holds only weakly."""

    def __init__(self, icon):
        self.seen = []
        self.clicked = lambda p: self.seen.append(("clicked", p.x(), p.y()))
        self.double = lambda p: self.seen.append(("doubleClicked", p.x(), p.y()))
        QObject.connect(icon, "2clicked(const QPoint&)", self.clicked)
        QObject.connect(icon, "2doubleClicked(const QPoint&)", self.double)


class DockingTest(unittest.TestCase):
    def test_show_docks_once_and_hide_removes(self):
        icon = red_icon()
        icon.show()
        icon.show()
        self.assertIsNotNone(icon_centre(), "the icon did not dock")
        qthost_test.screenshot("qt_tray-docked")
        self.assertEqual(len(red_pixels()), 16 * 16)    # one icon, though shown twice
        icon.hide()
        icon.hide()
        self.assertTrue(wait_for(lambda: not red_pixels()))
        icon.show()                                     # a new one after hiding
        self.assertIsNotNone(icon_centre())
        del icon                                        # deleting it takes it out too
        gc.collect()
        self.assertTrue(wait_for(lambda: not red_pixels()))

    def test_icon_changes_and_a_parent_owns_it(self):
        owner = QObject()
        pm = QPixmap(16, 16)
        pm.fill(QColor(0, 0, 255))
        icon = TrayIcon(pm, "blue", None, owner, "named")
        icon.show()
        settle(20)
        self.assertEqual(red_pixels(), [])
        red = QPixmap(16, 16)
        red.fill(QColor(*RED))
        icon.setIcon(red)                               # changed while shown
        self.assertIsNotNone(icon_centre())
        self.assertEqual(icon.icon().width(), 16)
        del owner                                       # the parent takes the icon with it
        gc.collect()
        self.assertTrue(wait_for(lambda: not red_pixels()))
        self.assertEqual(error(icon.show), DELETED)

    def test_the_application_may_end_with_icons_shown(self):
        app_dir = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "app = QApplication(['t'])\n"
            "pm = QPixmap(16, 16)\n"
            "kept = [TrayIcon(pm, 'a'), TrayIcon(pm, 'b', None, app)]\n"
            "def main(argv):\n"
            "    for t in kept: t.show()\n"
            "    app.processEvents()\n"
            "    print('shown')\n")})
        r = qthost_test.run_qthost(app_dir)
        self.assertEqual((r.returncode, r.stdout.strip()), (0, "shown"), r.stderr)

    def test_icons_shown_before_the_tray_starts_get_their_own_clicks(self):
        stop_tray()
        icons = {}
        for colour in (RED, (0, 0, 255)):
            pm = QPixmap(16, 16)
            pm.fill(QColor(*colour))
            icon = TrayIcon(pm, "tip")
            icon.show()
            icons[colour] = (icon, Recorder(icon))
        settle(10)
        start_tray()
        for colour, (icon, rec) in icons.items():
            centre = icon_centre(colour)
            self.assertIsNotNone(centre, colour)
            xdo("mousemove", *centre)
            click(1)
            self.assertTrue(wait_for(lambda: rec.seen), colour)
        self.assertEqual([len(rec.seen) for icon, rec in icons.values()], [1, 1])
        for icon, rec in icons.values():
            icon.hide()

    def test_an_icon_outliving_its_application(self):
        app_dir = qthost_test.make_app({"main.py": (
            "import gc\n"
            "from qt import *\n"
            "def main(argv):\n"
            "    a = QApplication(['t'])\n"
            "    pm = QPixmap(16, 16)\n"
            "    t = TrayIcon(pm, 'tip')\n"
            "    t.show()\n"
            "    del a\n"
            "    gc.collect()\n"
            "    for f in (t.icon, t.show, t.hide, lambda: t.setToolTip('x')):\n"
            "        try:\n"
            "            f()\n"
            "        except RuntimeError as e:\n"
            "            print(e)\n"
            "    print(t.toolTip())\n")})
        r = qthost_test.run_qthost(app_dir)
        self.assertEqual((r.returncode, r.stdout.split("\n")[:2]), (0, ["QPixmap needs a QApplication", "x"]),
                         r.stderr)

    def test_the_icon_comes_back_when_the_tray_restarts(self):
        icon = red_icon()
        rec = Recorder(icon)
        icon.show()
        self.assertIsNotNone(icon_centre())
        stop_tray()
        self.assertEqual(red_pixels(), [])
        start_tray()
        centre = icon_centre()
        self.assertIsNotNone(centre, "the icon did not come back")
        xdo("mousemove", *centre, "click", 1)           # and it is watched again
        self.assertTrue(wait_for(lambda: rec.seen))
        self.assertEqual(rec.seen, [("clicked",) + centre])
        icon.hide()


class ClickTest(unittest.TestCase):
    def setUp(self):
        self.icon = red_icon()
        self.rec = Recorder(self.icon)
        self.icon.show()
        self.centre = icon_centre()
        self.assertIsNotNone(self.centre)
        xdo("mousemove", *self.centre)
        settle()

    def tearDown(self):
        self.icon.hide()
        xdo("mousemove", 600, 500)
        settle()

    def test_left_clicks_emit_at_the_cursor(self):
        click(1)
        self.assertTrue(wait_for(lambda: self.rec.seen))
        self.assertEqual(self.rec.seen, [("clicked",) + self.centre])
        del self.rec.seen[:]
        # A double click: both releases are clicks, the second press a double click.
        click(1, 2)
        self.assertTrue(wait_for(lambda: len(self.rec.seen) == 3))
        self.assertEqual([s[0] for s in self.rec.seen], ["clicked", "doubleClicked", "clicked"])
        click(2)                                        # the middle button: nothing
        settle(20)
        self.assertEqual(len(self.rec.seen), 3)
        del self.rec.seen[:]
        self.icon.blockSignals(True)
        click(1)
        settle(20)
        self.assertEqual(self.rec.seen, [])

    def test_a_right_click_pops_the_menu_up_at_the_cursor(self):
        click(3)                                        # without a menu: nothing shows
        settle(20)
        self.assertEqual(self.rec.seen, [])
        chosen = []
        menu = QPopupMenu()
        slot = chosen.append
        first = menu.insertItem("Open", slot)
        menu.insertItem("Quit", slot)
        self.icon.setPopup(menu)
        click(3)
        self.assertTrue(wait_for(menu.isVisible))
        qthost_test.screenshot("qt_tray-menu")
        self.assertEqual(self.rec.seen, [])             # a right click is no click
        pos = menu.mapToGlobal(QPoint(0, 0))
        # At the cursor, kept on the screen: the menu opens below-left of the tray.
        self.assertLessEqual(abs(pos.y() - self.centre[1]), 1)
        self.assertLessEqual(pos.x() + menu.width(), 1280)
        self.assertGreaterEqual(pos.x() + menu.width(), self.centre[0] - 1)
        xdo("key", "Down", "Return")                    # no item preselected: Down is the first
        self.assertTrue(wait_for(lambda: chosen))
        self.assertEqual(chosen, [first])
        # A menu that went reads as none.
        del menu
        gc.collect()
        xdo("mousemove", *self.centre)
        click(3)
        settle(20)
        self.assertEqual(self.rec.seen, [])

    def test_python_mouse_handlers(self):
        class Icon(TrayIcon):
            def __init__(self, *args):
                TrayIcon.__init__(self, *args)
                self.events = []
                self.base = False

            def mouseMoveEvent(self, e):
                self.events.append(("move", e.globalX(), e.globalY(), e.button()))

            def mousePressEvent(self, e):
                self.events.append(("press", e.button()))
                return "wrong"                          # reported, nothing else happens

            def mouseReleaseEvent(self, e):
                self.events.append(("release", e.button()))
                if self.base:
                    TrayIcon.mouseReleaseEvent(self, e)

        self.icon.hide()
        icon = red_icon(cls=Icon)
        rec = Recorder(icon)
        icon.show()
        centre = icon_centre()
        with qthost_test.stderr() as err:
            xdo("mousemove", centre[0] - 3, centre[1])
            settle()
            xdo("mousemove", *centre)
            ok = wait_for(lambda: any(e[0] == "move" for e in icon.events))
            self.assertTrue(ok)
            self.assertIn(("move", centre[0], centre[1], 0), icon.events)
            del icon.events[:]
            click(1)
            self.assertTrue(wait_for(lambda: ("release", 1) in icon.events))
            settle()
        self.assertEqual([e for e in icon.events if e[0] != "move"], [("press", 1), ("release", 1)])
        self.assertIn("Invalid result type from TrayIcon.mousePressEvent()", err.getvalue())
        self.assertEqual(rec.seen, [])                  # the override did not call the base
        icon.base = True
        click(1)
        self.assertTrue(wait_for(lambda: rec.seen))
        self.assertEqual(rec.seen, [("clicked",) + centre])
        icon.hide()

    def test_a_slot_may_hide_or_delete_the_icon(self):
        hide = lambda p: self.icon.hide()
        QObject.connect(self.icon, "2clicked(const QPoint&)", hide)
        click(1, 2)         # the double click and second release come after the hide: dropped
        self.assertTrue(wait_for(lambda: not red_pixels()))
        settle(20)
        self.assertEqual(self.rec.seen, [("clicked",) + self.centre])
        holder = [red_icon()]
        drop = lambda p: holder.clear()
        QObject.connect(holder[0], "2clicked(const QPoint&)", drop)
        holder[0].show()
        self.assertIsNotNone(icon_centre())
        click(1)
        self.assertTrue(wait_for(lambda: not holder and not red_pixels()))
        settle(20)


class ArgumentTest(unittest.TestCase):
    def test_constructor_and_method_arguments(self):
        pm = QPixmap(8, 8)
        self.assertEqual(error(lambda: TrayIcon()), ("TypeError", "Insufficient number of arguments to TrayIcon()"))
        self.assertEqual(error(lambda: TrayIcon("x", "t"))[0], "TypeError")
        self.assertEqual(error(lambda: TrayIcon(None, "t"))[0], "RuntimeError")
        self.assertEqual(error(lambda: TrayIcon(pm, "t", QObject()))[0], "TypeError")
        icon = TrayIcon(pm, None)
        self.assertTrue(icon.toolTip().isNull())
        icon.setToolTip("\u00e9t\u00e9 " * 40)                # kept whole; the shell shows less
        self.assertEqual(str(icon.toolTip()), "\u00e9t\u00e9 " * 40)
        self.assertEqual(error(lambda: icon.setIcon(None))[0], "RuntimeError")
        self.assertEqual(error(lambda: icon.setPopup(QWidget()))[0], "TypeError")
        icon.setPopup(None)
        self.assertIsInstance(icon.icon(), QPixmap)
        self.assertIsNot(icon.icon(), icon.icon())
        # The protected handlers run the defaults, refusing None.
        e = QMouseEvent(QEvent.MouseButtonRelease, QPoint(1, 2), QPoint(3, 4), Qt.LeftButton, 0)
        seen = []
        rec = lambda p: seen.append((p.x(), p.y()))
        QObject.connect(icon, "2clicked(const QPoint&)", rec)
        icon.mouseReleaseEvent(e)
        self.assertEqual(seen, [(3, 4)])
        self.assertFalse(e.isAccepted())
        self.assertEqual(error(lambda: icon.mousePressEvent(None)),
                         ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        # Emitted from Python, and sent events that are no mouse events.
        icon.emit("2doubleClicked(const QPoint&)", (QPoint(5, 6),))
        kind, text = error(lambda: icon.emit("2clicked(const QPoint&)", (1,)))
        self.assertEqual(kind, "TypeError")
        self.assertIn("TrayIcon.clicked", text)
        QApplication.sendEvent(icon, QEvent(QEvent.MouseButtonPress))
        QApplication.sendEvent(icon, QMouseEvent(QEvent.MouseMove, QPoint(0, 0), 0, 0))
        icon.show()
        icon.hide()


def main(argv):
    return qthost_test.run(argv)
