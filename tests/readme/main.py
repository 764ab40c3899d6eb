"""The README's first application runs as written, and the files the README
says to ship are enough to run one."""
import builtins
import contextlib
import glob
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import qthost_test

README = os.path.join(qthost_test.SOURCE_DIR, "README.md")


def readme_program():
    """The first code block of the README's "A first application" section."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## A first application\n", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"\n\n((?:(?:    .*)?\n)+)", section).group(1)
    return "\n".join(line[4:] for line in block.splitlines()).strip() + "\n"


class FirstApplication(unittest.TestCase):
    def test_runs_as_written(self):
        program = readme_program()
        self.assertIn("def main(argv):", program)
        namespace = {"__name__": "hello"}
        exec(compile(program, "README.md", "exec"), namespace)
        qt = __import__("qt")
        seen = {}

        def steps():
            # Once the loop runs: two clicks on the first button, then one on
            # Quit; each step after the last one's click has come through.
            window = qt.qApp.mainWidget()
            seen["caption"] = str(window.caption())
            yield window.button.animateClick()
            yield window.button.animateClick()
            seen["label"] = str(window.label.text())
            yield window.quit.animateClick()

        def step(run=steps()):
            if next(run, "done") != "done":
                qt.QTimer.singleShot(300, step)

        builtins.__qtcPreEventLoopHook__ = lambda: qt.QTimer.singleShot(0, step)
        out = io.StringIO()
        try:
            with contextlib.redirect_stdout(out):
                namespace["main"](["-c"])
        finally:
            del builtins.__qtcPreEventLoopHook__
        self.assertEqual(seen, {"caption": "Hello", "label": "Clicked: 2"})
        self.assertEqual(out.getvalue(), "Clicked: 1\nClicked: 2\n")


class Idioms(unittest.TestCase):
    def test_the_idioms_block_runs_as_written(self):
        # The code block after "What differs from other Python toolkits",
        # in an application of its own, after the application is made.
        with open(README, encoding="utf-8") as f:
            text = f.read()
        section = text.split("\nThe same idioms in code", 1)[1]
        block = re.search(r"\n\n((?:(?:    .*)?\n)+)", section).group(1)
        body = "".join("    " + line[4:] + "\n" if line.strip() else "\n" for line in block.splitlines())
        self.assertIn("emit", body)
        # Each print's comment, up to its first colon, is what it prints.
        expected = "".join(re.sub(r":.*", "", m).strip() + "\n"
                           for m in re.findall(r"^\s*print\(.*#\s*(.*)$", block, re.M))
        self.assertEqual(expected.count("\n"), 4)
        app = qthost_test.make_app({"main.py": "from qt import *\n\n\ndef main(argv):\n"
                                               "    app = QApplication(argv)\n" + body})
        proc = qthost_test.run_qthost(app, env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual((proc.returncode, proc.stdout), (0, expected), proc.stderr)


# What the README tells a porter, each row run in an application of its own:
# (name, the body of main after `app = QApplication(argv)`, what it prints).
PORTING_NOTES = [
    ("a connect string without its digit",
     "try:\n"
     "    QObject.connect(QPushButton(None), 'clicked()', app, '1quit()')\n"
     "except TypeError as e:\n"
     "    print(e)\n",
     "Argument 2 of QObject.connect() has an invalid type\n"),
    ("a settings key as a registry key and value name",
     "import _w32\n"
     "s = QSettings()\n"
     "print(s.writeEntry('/app/prefs/name', 'Ada'))\n"
     "print(_w32.Win32RegQueryStringValue(1, 'Software\\\\app\\\\prefs', 'name'))\n"
     "name, ok = s.readEntry('/app/prefs/name')\n"
     "print(str(name), ok, type(s.readEntry('/app/prefs/name')).__name__)\n",
     "True\nAda\nAda True tuple\n"),
    ("a search path before a new key",
     "import _w32\n"
     "s = QSettings()\n"
     "s.insertSearchPath(QSettings.Windows, '/Acme')\n"
     "s.writeEntry('/app/window/width', '640')\n"
     "print(_w32.Win32RegQueryStringValue(1, 'Software\\\\Acme\\\\app\\\\window', 'width'))\n",
     "640\n"),
    ("deletion through the deleteLater() slot",
     "w = QWidget(None)\n"
     "gone = []\n"
     "def note():\n"
     "    gone.append(1)\n"
     "QObject.connect(w, '2destroyed()', note)\n"
     "QTimer.singleShot(0, w, '1deleteLater()')\n"
     "QTimer.singleShot(50, app, '1quit()')\n"
     "app.exec_loop()\n"
     "print(gone, hasattr(QWidget, 'deleteLater'))\n",
     "[1] False\n"),
    ("the application's folder",
     "import os, sys\n"
     "print(repr(os.path.dirname(sys.argv[0])), os.path.dirname(os.path.abspath(__file__)) == os.getcwd())\n",
     "'' True\n"),
]


class PortingNotes(unittest.TestCase):
    def test_what_the_readme_tells_a_porter_holds(self):
        for name, body, expected in PORTING_NOTES:
            with self.subTest(name):
                text = "from qt import *\n\n\ndef main(argv):\n    app = QApplication(argv)\n"
                text += "".join("    " + line + "\n" for line in body.splitlines())
                app = qthost_test.make_app({"main.py": text})
                proc = qthost_test.run_qthost(app, env={"QT_QPA_PLATFORM": "offscreen"})
                self.assertEqual((proc.returncode, proc.stdout), (0, expected), proc.stderr)


class Shipping(unittest.TestCase):
    def test_the_listed_files_run_an_application(self):
        folder = tempfile.mkdtemp(prefix="qthost-ship-")
        for name in ("qthost", "libqthost_modules.so", "qt.py"):
            shutil.copy2(os.path.join(qthost_test.BINARY_DIR, name), folder)
        app = qthost_test.make_app({"main.py": (
            "from qt import *\n"
            "def main(argv):\n"
            "    app = QApplication(argv)\n"
            "    label = QLabel('shipped', None)\n"
            "    print(str(label.text()), QT_VERSION_STR)\n")})
        proc = subprocess.run([os.path.join(folder, "qthost")], cwd=app, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual((proc.returncode, proc.stdout), (0, "shipped 3.0.5\n"), proc.stderr)


class WorkingOnQthost(unittest.TestCase):
    def test_named_paths_exist(self):
        # The contributor section names folders, files and scripts of the
        # tree; a rename that leaves it behind shows here. `<name>` stands
        # for any name, and build/ outputs are not in the tree.
        with open(README, encoding="utf-8") as f:
            text = f.read()
        section = text.split("\n## Working on qthost\n", 1)[1].split("\n## ", 1)[0]
        named = set(re.findall(r"`([\w.<>/-]+)`", section))
        named |= set(re.findall(r"^    (scripts/[\w-]+)", section, re.M))
        # The files a folder's entry lists are named without their folder.
        for folder, entry in re.findall(r"^- `(\w+/)`(.*(?:\n  .*)*)", section, re.M):
            named |= {folder + name for name in re.findall(r"`(\w+\.cpp)`", entry)}
        paths = sorted(p for p in named if "/" in p and not p.startswith("build/"))
        self.assertGreater(len(paths), 20)
        missing = [p for p in paths
                   if not glob.glob(os.path.join(qthost_test.SOURCE_DIR, re.sub(r"<\w+>", "*", p)))]
        self.assertEqual(missing, [])


def main(argv):
    qthost_test.run(argv)
