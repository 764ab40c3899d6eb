"""QTranslator: Python findMessage answering QApplication.translate, on the
GUI thread and others; .qm files made with Qt's release tool; and the
results that give no translation."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

import qthost_test
from qt import *

app = QApplication(["qt_translator"])

TS = """<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Main</name>
    <message><source>Hello</source><translation>Hallo</translation></message>
    <message><source>File</source><comment>menu</comment><translation>Datei</translation></message>
</context>
</TS>
"""


def lrelease():
    for path in ("/usr/lib/qt6/bin/lrelease", shutil.which("lrelease")):
        if path and os.path.exists(path):
            return path
    return None


def tr(*args):
    return str(app.translate(*args))


class Table(QTranslator):
    """Answers from a table; other entries of `answers` decide what findMessage returns."""

    def __init__(self, answers):
        QTranslator.__init__(self, None)
        self.answers = answers
        self.asked = []

    def findMessage(self, context, source, comment):
        self.asked.append((context, source, comment, threading.current_thread() is threading.main_thread()))
        answer = self.answers.get(source)
        if isinstance(answer, Exception):
            raise answer
        return answer(context, source, comment) if callable(answer) else answer


class Lookups(unittest.TestCase):
    def install(self, t):
        app.installTranslator(t)
        self.addCleanup(app.removeTranslator, t)
        return t

    def test_python_find_message_answers_translate(self):
        t = self.install(Table({
            "msg": lambda c, s, m: QTranslatorMessage(c, s, m, "Nachricht"),
            "none": None,
            "int": 5,
            "raises": ValueError("no"),
            "empty": QTranslatorMessage("c", "empty", None),
        }))
        cases = [
            # (name, translate arguments, expected text, expected error report)
            ("a message", ("Ctx", "msg", "cmt"), "Nachricht", None),
            ("None: the source text", ("Ctx", "none"), "none", None),
            ("a wrong type", ("Ctx", "int"), "int", "Invalid result type from QTranslator.findMessage()"),
            ("an exception", ("Ctx", "raises"), "raises", "ValueError: no"),
            ("a null translation", ("Ctx", "empty"), "empty", None),
        ]
        for name, args, expected, report in cases:
            with self.subTest(name):
                with qthost_test.stderr() as err:
                    self.assertEqual(tr(*args), expected)
                if report:
                    self.assertIn(report, err.getvalue())
                else:
                    self.assertEqual(err.getvalue(), "")
        self.assertEqual(t.asked[0], ("Ctx", "msg", "cmt", True))
        self.assertEqual(t.asked[1], ("Ctx", "none", None, True))
        # contains asks findMessage too; findMessage itself is Qt's own lookup.
        self.assertTrue(t.contains("Ctx", "msg"))
        self.assertFalse(t.contains("Ctx", "none"))
        self.assertIsNone(QTranslator.findMessage(t, "Ctx", "msg", None).translation().latin1())

    def test_a_kept_message_is_not_taken_or_leaked(self):
        kept = QTranslatorMessage("C", "kept", None, "behalten")
        t = self.install(Table({"kept": kept}))
        tr("C", "kept")
        before = sys.getrefcount(kept)
        for _ in range(2000):
            self.assertEqual(tr("C", "kept"), "behalten")
        self.assertEqual(sys.getrefcount(kept), before)
        self.assertEqual(str(kept.translation()), "behalten")

    def test_lookups_from_other_threads(self):
        t = self.install(Table({"x": lambda c, s, m: QTranslatorMessage(c, s, m, "X" + c)}))
        results, errors = [], []

        def work(n):
            try:
                for i in range(200):
                    results.append(tr("T%d" % n, "x") == "XT%d" % n)
            except Exception as e:  # noqa: BLE001
                errors.append(e)

        threads = [threading.Thread(target=work, args=(n,)) for n in range(4)]
        for th in threads:
            th.start()
        for th in threads:
            while th.is_alive():
                app.processEvents()
                th.join(0.01)
        self.assertEqual(errors, [])
        self.assertEqual(len(results), 800)
        self.assertTrue(all(results))
        self.assertTrue(any(not on_main for *_, on_main in t.asked))

    def test_calls_from_inside_a_lookup(self):
        other = QTranslator(None)
        seen = []

        def nested(c, s, m):
            seen.append(tr("C", "inner"))  # this translator's own file: no recursion
            seen.append(qthost_test.error(lambda: app.installTranslator(other)))
            return None

        self.install(Table({"outer": nested}))
        self.assertEqual(tr("C", "outer"), "outer")
        self.assertEqual(seen[0], "inner")
        self.assertEqual(seen[1][0], "RuntimeError")

    def test_translators_that_go(self):
        t = Table({"gone": QTranslatorMessage("C", "gone", None, "weg")})
        app.installTranslator(t)
        self.assertEqual(tr("C", "gone"), "weg")
        del t  # Python owns it: released, and out of the application's list
        self.assertEqual(tr("C", "gone"), "gone")
        parent = QObject()
        owned = QTranslator(parent)  # Qt owns it: it goes with its parent
        app.installTranslator(owned)
        del parent, owned
        self.assertEqual(tr("C", "child"), "child")
        for bad, kind in ((lambda: app.installTranslator(None), "RuntimeError"),
                          (lambda: app.removeTranslator(None), "RuntimeError"),
                          (lambda: app.installTranslator(QObject()), "TypeError")):
            self.assertEqual(qthost_test.error(bad)[0], kind)
        self.assertEqual(qthost_test.error(lambda: QTranslator())[0], "TypeError")


class Messages(unittest.TestCase):
    def test_fields(self):
        cases = [
            ("all given", QTranslatorMessage("c", "s", "m", "t"), ("c", "s", "m", "t")),
            ("null comment", QTranslatorMessage("c", "s", None), ("c", "s", None, "")),
            ("all null", QTranslatorMessage(None, None, None), (None, None, None, "")),
            ("a copy", QTranslatorMessage(QTranslatorMessage("c", "s", "m", "ü")), ("c", "s", "m", "ü")),
        ]
        for name, m, expected in cases:
            with self.subTest(name):
                self.assertEqual((m.context(), m.sourceText(), m.comment(), str(m.translation())), expected)
        self.assertEqual(qthost_test.error(lambda: QTranslatorMessage("c", "s"))[0], "TypeError")


class Files(unittest.TestCase):
    def test_load_a_released_file(self):
        tool = lrelease()
        if not tool:
            self.skipTest("Qt's lrelease is not installed (package qt6-l10n-tools)")
        folder = tempfile.mkdtemp(prefix="qthost-qm-")
        with open(os.path.join(folder, "app_de.ts"), "w", encoding="utf-8") as f:
            f.write(TS)
        subprocess.run([tool, "-silent", os.path.join(folder, "app_de.ts")], check=True)
        t = QTranslator(None)
        self.assertFalse(t.load("missing.qm", folder))
        self.assertTrue(t.load("app_de", folder))
        app.installTranslator(t)
        self.addCleanup(app.removeTranslator, t)
        self.assertEqual(tr("Main", "Hello"), "Hallo")
        self.assertEqual(tr("Main", "File", "menu"), "Datei")
        self.assertEqual(tr("Main", "Other"), "Other")
        self.assertTrue(t.contains("Main", "Hello"))
        self.assertFalse(t.contains("Main", "Other"))
        self.assertEqual(str(t.findMessage("Main", "Hello", None).translation()), "Hallo")


def main(argv):
    qthost_test.run(argv)
