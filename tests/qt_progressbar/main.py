"""QProgressBar runs inside qthost: Qt 3's total steps and progress, the
indicator text a Python setIndicator decides, drawn by Qt."""
import unittest

import qthost_test
from qthost_test import error, stderr
from qtgui import settle
from qt import *

app = QApplication(["qt_progressbar"])


class Model(unittest.TestCase):
    def test_constructors_and_progress(self):
        parent = QWidget(None)
        bar = QProgressBar(100, parent)
        self.assertEqual((bar.totalSteps(), bar.progress(), bar.parent() is parent), (100, -1, True))
        self.assertEqual(QProgressBar().totalSteps(), 100)
        rows = [
            # (name, steps, progress string, progress after)
            ("half", lambda b: b.setProgress(50), "50%", 50),
            ("beyond the total is ignored", lambda b: (b.setProgress(50), b.setProgress(150)), "50%", 50),
            ("first step beyond the total", lambda b: b.setProgress(150), "150%", 150),
            ("reset", lambda b: (b.setProgress(5), b.reset()), "", -1),
            ("no percentage", lambda b: (b.setPercentageVisible(0), b.setProgress(5)), "", 5),
            ("32-bit limits", lambda b: (b.setTotalSteps(2**31 - 1), b.setProgress(2**31 - 2)), "99%", 2**31 - 2),
            ("zero total", lambda b: (b.setTotalSteps(0), b.setProgress(3)), "", 3),
            ("negative total", lambda b: (b.setTotalSteps(-5), b.setProgress(-2**31)), "", -2**31),
        ]
        for name, steps, text, progress in rows:
            with self.subTest(name):
                b = QProgressBar(100, None)
                steps(b)
                self.assertEqual((str(b.progressString()), b.progress()), (text, progress))
        self.assertEqual(error(lambda: bar.erase(0, 0))[0], "TypeError")
        bar.erase()
        bar.erase(0, 0, 10, 10)

    def test_protected_set_indicator(self):
        bar = QProgressBar(None)
        s = QString()
        self.assertTrue(bar.setIndicator(s, 5, 10))
        self.assertEqual(str(s), "50%")
        self.assertFalse(bar.setIndicator(QString("50%"), 5, 10))
        self.assertFalse(bar.setIndicator("x", 5, 0))

    def test_python_indicator(self):
        class Steps(QProgressBar):
            def setIndicator(self, s, progress, total):
                self.calls.append((progress, total))
                s.truncate(0)
                s.append("step %d of %d" % (progress, total))
                return 1
        class Bad(QProgressBar):
            def setIndicator(self, s, progress, total):
                return None
        b = Steps(10, None)
        b.calls = []
        b.setProgress(3)
        self.assertEqual((b.calls, str(b.progressString())), ([(3, 10)], "step 3 of 10"))
        copy = b.progressString()
        b.setProgress(4)
        self.assertEqual(str(copy), "step 3 of 10")  # a copy, never a view into the bar
        bad = Bad(10, None)
        with stderr() as err:
            bad.setProgress(2)
        self.assertIn("Invalid result type from QProgressBar.setIndicator()", err.getvalue())

    def test_indicator_on_screen(self):
        class Named(QProgressBar):
            def setIndicator(self, s, progress, total):
                s.truncate(0)
                s.append("HALF" if progress * 2 == total else "")
                return 1
        b = Named(10, None)
        b.resize(200, 30)
        b.show()
        b.setProgress(5)
        qthost_test.wait_until(lambda: app.processEvents() or b.isVisible(), 10)
        settle(20)
        win = str(int(b.winId()))
        path = qthost_test.screenshot("progressbar-indicator", win)
        before = qthost_test.window_image(win)
        b.setPercentageVisible(1)
        b.setProgress(6)  # the indicator is empty now
        settle(20)
        after = qthost_test.window_image(win)
        self.assertNotEqual(before, after, path)  # the text, then none
        b.close()


def main(argv):
    qthost_test.run(argv)
