"""What the robustness suite's families share: run_app runs a case as a small
application in a fresh qthost, and Case.check holds it to the status and the
Python error it names, never a signal, a Qt abort or a sanitizer report."""
import textwrap
import unittest

import qthost_test
from qthost_test import SANITIZER_MARKS


def run_app(body, env=None, args=()):
    """Runs `body` as main.py's main(argv) in a fresh qthost."""
    source = "import sys\nfrom qt import *\n" + textwrap.dedent(body)
    if "def main(" not in source:
        source += "\ndef main(argv):\n    pass\n"
    app_dir = qthost_test.make_app({"main.py": source})
    return qthost_test.run_qthost(app_dir, args=args, env=env, timeout=60)


class Case(unittest.TestCase):
    def check(self, cases, env=None):
        """cases: (name, script, expected status, text expected in stdout+stderr or None)."""
        for name, body, status, text in cases:
            with self.subTest(name):
                p = run_app(body, env=env)
                out = p.stdout + p.stderr
                for mark in SANITIZER_MARKS:
                    self.assertNotIn(mark, out, f"{name}:\n{out[-3000:]}")
                self.assertEqual(p.returncode, status, f"{name}:\n{out[-3000:]}")
                if text:
                    self.assertIn(text, out, name)

    def check_with_and_without_window_manager(self, cases):
        """check(cases) on a display of its own with a window manager, then on one without."""
        for window_manager in (True, False):
            with self.subTest(window_manager=window_manager), \
                    qthost_test.display_of_its_own(window_manager) as env:
                self.check(cases, env)


RAISES = qthost_test.EXPECT
