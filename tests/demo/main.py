"""The bundled demo application driven as a user would: real clicks on its
buttons reach Python, the sketch Python paints follows them, a key closes it."""
import importlib.util
import os
import subprocess
import threading
import time
import unittest

import qthost_test
from qt import *

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "demo", "main.py")
spec = importlib.util.spec_from_file_location("demo", DEMO)
demo = importlib.util.module_from_spec(spec)
spec.loader.exec_module(demo)

app = QApplication(["demo"])


def settle():
    for _ in range(10):
        app.processEvents()


def click(window, child):
    """A real click near the left end of `child` (on a radio button's or check
    box's indicator), a direct child of `window`."""
    win = str(int(window.winId()))
    x, y = child.x() + 10, child.y() + child.height() // 2
    subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=10)
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"], check=True, timeout=10)
    qthost_test.wait_until(lambda: settle() or False, 0.3)


def colours(widget):
    return set(qthost_test.pixmap_pixels(QPixmap.grabWidget(widget)).values())


class Demo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.window = demo.DemoWindow(["demo"])
        cls.window.show()
        qthost_test.wait_until(lambda: settle() or cls.window.isVisible(), 5)
        settle()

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
    def test_escape_closes_the_demo_before_any_click(self):
        # A display of its own, with no window manager to give the focus.
        n = 150
        while os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            n += 1
        env = dict(os.environ, DISPLAY=f":{n}")
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            qthost_test.wait_until(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0, 10)
            env.pop("PYTHONOPTIMIZE", None)
            demo_proc = subprocess.Popen([qthost_test.QTHOST], cwd=os.path.dirname(DEMO), env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, errors="replace")
            try:
                subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "qthost demo"],
                               env=env, capture_output=True, timeout=20)
                time.sleep(0.5)
                subprocess.run(["xdotool", "key", "Escape"], env=env, check=True, timeout=10)
                rc = demo_proc.wait(timeout=15)
            finally:
                if demo_proc.poll() is None:
                    demo_proc.kill()
                err = demo_proc.communicate()[1]
            self.assertEqual(rc, 0, err)
        finally:
            xvfb.kill()
            xvfb.wait()


def main(argv):
    return qthost_test.run(argv)
