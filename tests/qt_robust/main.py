"""Python code that once crashed the process: each case is a small
application run by the built qthost, which must end with the status and the
Python error the case names, never a signal, a Qt abort or a sanitizer report."""
import os
import textwrap
import unittest

import qthost_test

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "Fatal Python error")


def run_app(body, env=None, args=()):
    """Runs `body` as main.py's main(argv) in a fresh qthost."""
    source = "import sys\nfrom qt import *\n" + textwrap.dedent(body)
    if "def main(" not in source:
        source += "\ndef main(argv):\n    pass\n"
    app_dir = qthost_test.make_app({"main.py": source})
    return qthost_test.run_qthost(app_dir, args=args, env=env, timeout=60)


class Case(unittest.TestCase):
    def check(self, cases):
        """cases: (name, script, expected status, text expected in stdout+stderr or None)."""
        for name, body, status, text in cases:
            with self.subTest(name):
                p = run_app(body)
                out = p.stdout + p.stderr
                for mark in SANITIZER_MARKS:
                    self.assertNotIn(mark, out, f"{name}:\n{out[-3000:]}")
                self.assertEqual(p.returncode, status, f"{name}:\n{out[-3000:]}")
                if text:
                    self.assertIn(text, out, name)


class ExitWithGlobals(Case):
    """The usual script layout: the application and its windows in module
    globals, released by the interpreter as it ends."""

    def test_globals_released_at_exit(self):
        self.check([
            ("app and window", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                app.processEvents()
                """, 0, None),
            ("window before app in globals", """
                def main(argv):
                    global app, w, label
                    app = QApplication(argv)
                    w = QWidget()
                    label = QLabel("text", w)
                    w.show()
                    app.setMainWidget(w)
                    app.processEvents()
                """, 0, None),
            ("subclassed window with overrides", """
                class W(QWidget):
                    def paintEvent(self, e):
                        QPainter(self).drawLine(0, 0, 10, 10)
                    def closeEvent(self, e):
                        e.accept()
                app = QApplication(sys.argv)
                w = W()
                b = QPushButton("b", w)
                w.show()
                app.processEvents()
                """, 0, None),
            ("many windows and values", """
                app = QApplication(sys.argv)
                wins = [QFrame() for _ in range(5)]
                for x in wins:
                    QCheckBox("c", x)
                    x.show()
                font, pix = QFont(), QPixmap(10, 10)
                app.processEvents()
                """, 0, None),
            ("exit through sys.exit", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                def main(argv):
                    app.processEvents()
                    sys.exit(3)
                """, 3, None),
        ])


def main(argv):
    qthost_test.run(argv)
