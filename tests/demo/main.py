"""The bundled demo application driven as a user would: real clicks on its
buttons reach Python, the sketch Python paints follows them, its menus open
by click and by Alt keys, the form's input widgets take typing, clicks and
arrows, the status bar tells what happened, File > Quit, Ctrl+Q and Escape
end it."""
import importlib.util
import os
import subprocess
import threading
import time
import unittest

import qthost_test
import userinput
from qtgui import Later, settle
from qt import *

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "demo", "main.py")
spec = importlib.util.spec_from_file_location("demo", DEMO)
demo = importlib.util.module_from_spec(spec)
spec.loader.exec_module(demo)

app = QApplication(["demo"])


def click(window, child):
    """A real click near the left end of `child` (on a radio button's or check
    box's indicator), anywhere inside `window`."""
    at = window.mapFromGlobal(child.mapToGlobal(QPoint(10, child.height() // 2)))
    userinput.click_window(window, at.x(), at.y())
    qthost_test.wait_until(lambda: settle(10) or False, 0.3)


def keys(window, *names):
    userinput.raise_window(window)
    userinput.xdotool("key", "--delay", "80", *names)
    qthost_test.wait_until(lambda: settle(10) or False, 0.3)


def colours(widget):
    return set(qthost_test.pixmap_pixels(QPixmap.grabWidget(widget)).values())


class Demo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.window = demo.DemoWindow(["demo"])
        cls.window.show()
        qthost_test.wait_until(lambda: settle(10) or cls.window.isVisible(), 5)
        settle(10)

    def test_buttons_reach_python(self):
        hello = self.window.hello
        click(self.window, hello)
        click(self.window, hello)
        self.assertEqual(str(self.window.greeting.text()), "Hello from Python, 2 times.")

    def test_radio_buttons_and_check_box_change_the_sketch(self):
        blue, green = demo.COLOURS["Blue"], demo.COLOURS["Green"]
        self.assertIn(blue, colours(self.window.sketch))
        click(self.window, self.window.radios["Green"])
        self.assertEqual((self.window.radios["Green"].isChecked(), self.window.radios["Blue"].isChecked()), (True, False))
        shown = colours(self.window.sketch)
        self.assertIn(green, shown)
        self.assertNotIn(blue, shown)
        grid = (210, 210, 210)
        self.assertIn(grid, shown)
        click(self.window, self.window.grid)
        self.assertNotIn(grid, colours(self.window.sketch))

    def test_the_form_tells_the_status_bar(self):
        w, form = self.window, self.window.panel.form
        messages = []
        record = lambda t: messages.append(str(t))   # connections hold callables weakly
        QObject.connect(w.statusBar(), "2messageChanged(const QString&)", record)
        click(w, form.name)
        keys(w, "A", "n", "n", "Return")
        self.assertEqual(messages[-1], "Name: Ann")
        # The size picked from the combo box's list with two clicks.
        click(w, form.size)
        lb = form.size.listBox()
        self.assertTrue(qthost_test.wait_until(lambda: settle(10) or lb.isVisible(), 3))
        r = lb.itemRect(lb.item(2))
        subprocess.run(["xdotool", "mousemove", "--window", str(int(lb.viewport().winId())), "10",
                        str(r.y() + r.height() // 2), "click", "1"], check=True, timeout=10)
        qthost_test.wait_until(lambda: settle(10) or not lb.isVisible(), 3)
        self.assertEqual((messages[-1], str(form.size.currentText())), ("Size: Large", "Large"))
        # A new flavour typed is added; a known one is completed from two letters.
        click(w, form.flavour)
        keys(w, "End", "shift+Home", "M", "i", "n", "t", "Return")
        self.assertEqual((messages[-1], form.flavour.count()), ("Flavour: Mint", 4))
        keys(w, "End", "shift+Home", "c", "h", "Return")
        self.assertEqual((messages[-1], form.flavour.count()), ("Flavour: Chocolate", 4))
        click(w, form.scoops)
        keys(w, "Up", "Up")
        self.assertEqual((messages[-1], form.scoops.value()), ("Scoops: 3", 3))
        # A click right of the slider's handle steps it a page up; the bar follows.
        at = w.mapFromGlobal(form.fill.mapToGlobal(QPoint(form.fill.width() - 6, form.fill.height() // 2)))
        subprocess.run(["xdotool", "mousemove", "--window", str(int(w.winId())), str(at.x()), str(at.y()),
                        "click", "1"], check=True, timeout=10)
        qthost_test.wait_until(lambda: settle(10) or form.fill.value() != 50, 3)
        self.assertEqual((messages[-1], form.progress.progress()), ("Fill: 60%", 60))
        w.setFocus()
        settle(10)

    def test_menus_by_click_and_by_keys(self):
        w = self.window
        before = w.panel.hellos
        messages = []
        record = lambda t: messages.append(str(t))   # connections hold callables weakly
        QObject.connect(w.statusBar(), "2messageChanged(const QString&)", record)
        # File opened by a click on the bar, "Say hello" chosen by keys.
        bar = w.menuBar()
        click(w, bar)
        self.assertTrue(qthost_test.wait_until(lambda: settle(10) or w.fileMenu.isVisible(), 3))
        keys(w, "Down", "Return")
        self.assertEqual(w.panel.hellos, before + 1)
        # Opened by its Alt accelerator, chosen by the item's mnemonic.
        keys(w, "alt+f")
        self.assertTrue(qthost_test.wait_until(lambda: settle(10) or w.fileMenu.isVisible(), 3))
        keys(w, "h")
        self.assertEqual(w.panel.hellos, before + 2)
        # The item's accelerator with the menu closed.
        keys(w, "ctrl+h")
        self.assertEqual(w.panel.hellos, before + 3)
        self.assertEqual(messages[-1], "Said hello")
        # Help > About shows a message box, which Escape closes.
        seen = []

        def close_box():
            box = getattr(w, "aboutBox", None)
            if box is None or not box.isVisible():
                return False
            seen.append(str(box.text()))
            subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=10)
            return True
        closer = Later(50, close_box, repeat=True)
        keys(w, "alt+h", "a")
        qthost_test.wait_until(lambda: settle(10) or seen, 5)
        closer.timer.stop()
        self.assertEqual(messages[-1], "About qthost demo")
        self.assertEqual(seen, [demo.ABOUT])
        qthost_test.wait_until(lambda: settle(10) or w.aboutBox is None, 3)
        self.assertTrue(w.isVisible())
        click(w, w.radios["Green"])
        self.assertEqual(messages[-1], "Picked Green")
        click(w, w.radios["Blue"])
        self.assertEqual(messages[-1], "Picked Blue")

    def test_tool_bar_button_says_hello(self):
        w = self.window
        before = w.panel.hellos
        self.assertTrue(qthost_test.wait_until(lambda: settle(10) or w.tools.isVisible(), 3))
        click(w, w.toolHello)
        self.assertEqual(w.panel.hellos, before + 1)

    def test_zz_a_key_ends_the_event_loop(self):
        win = str(int(self.window.winId()))

        def press():
            subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=10)
            subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=10)

        presser = threading.Thread(target=press)
        presser.start()
        app.exec_loop()  # returns once the window's keyPressEvent quits
        presser.join()


class WithoutWindowManager(unittest.TestCase):
    def test_escape_ctrl_q_and_file_quit_end_the_demo_before_any_click(self):
        for sequence in (["Escape"], ["ctrl+q"], ["alt+f", "q"]):
            with self.subTest(sequence=sequence):
                self.run_demo(sequence)

    def test_other_keys_leave_the_demo_running(self):
        self.run_demo(["x", "Return", "space"], still_running=True)

    def run_demo(self, sequence, still_running=False):
        # A display of its own, with no window manager to give the focus.
        with qthost_test.bare_display(800, 600) as env:
            demo_proc = subprocess.Popen([qthost_test.QTHOST], cwd=os.path.dirname(DEMO), env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, errors="replace")
            try:
                found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "qthost demo"],
                                       env=env, capture_output=True, text=True, timeout=20)
                # Keys reach the window that has the focus when they are typed:
                # wait until the demo has taken it on showing.
                window = (found.stdout.split() or [None])[0]
                qthost_test.wait_until(lambda: subprocess.run(
                    ["xdotool", "getwindowfocus"], env=env, capture_output=True, text=True,
                    timeout=10).stdout.strip() == window, 10)
                subprocess.run(["xdotool", "key", "--delay", "100"] + sequence, env=env, check=True, timeout=10)
                if still_running:
                    time.sleep(1.5)
                    self.assertIsNone(demo_proc.poll())
                    subprocess.run(["xdotool", "key", "Escape"], env=env, check=True, timeout=10)
                rc = demo_proc.wait(timeout=15)
            finally:
                if demo_proc.poll() is None:
                    demo_proc.kill()
                err = demo_proc.communicate()[1]
            self.assertEqual(rc, 0, err)


def main(argv):
    return qthost_test.run(argv)
