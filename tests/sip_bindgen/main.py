"""The generator refuses broken class tables and descriptions with a clear
message, and writes the tables sorted."""
import os
import subprocess
import tempfile
import unittest

import qthost_test

SOURCE = qthost_test.SOURCE_DIR
BINDGEN = os.path.join(SOURCE, "tools", "bindgen", "bindgen.py")
PYTHON = os.environ.get("QTHOST_BUILD_PYTHON", "/usr/bin/python3")
TABLE = os.path.join(SOURCE, "qt", "core", "classes.table")
QSTRING = os.path.join(SOURCE, "qt", "core", "classes", "qstring.desc")
QCHAR = os.path.join(SOURCE, "qt", "core", "classes", "qchar.desc")


def generate(table_text=None, descs=()):
    out = tempfile.mkdtemp(prefix="bindgen-")
    table = TABLE
    if table_text is not None:
        table = os.path.join(out, "classes.table")
        with open(table, "w") as f:
            f.write(table_text)
    paths = []
    for i, text in enumerate(descs):
        if os.path.isabs(text):
            paths.append(text)
            continue
        p = os.path.join(out, f"d{i}.desc")
        with open(p, "w") as f:
            f.write(text)
        paths.append(p)
    proc = subprocess.run([PYTHON, BINDGEN, "--table", table, "--out", os.path.join(out, "gen"),
                           "--module", os.path.join(out, "qt.py"), *paths],
                          capture_output=True, text=True)
    return proc, out


def table_lines():
    with open(TABLE) as f:
        return [l for l in f.read().splitlines() if l and not l.startswith("#")]


class Refusals(unittest.TestCase):
    def test_broken_inputs(self):
        lines = table_lines()
        swapped = lines[:]
        swapped[3], swapped[4] = swapped[4], swapped[3]
        cases = [
            ("wrong class index", "\n".join(swapped), (), "wrong class index 4: 3 expected"),
            ("class listed twice", "\n".join(lines[:130] + ["130 QWizard"]), (), "class QWizard listed twice"),
            ("missing class", "\n".join(lines[:130]), (), "130 classes, 131 expected"),
            ("unknown base", "\n".join(lines[:130] + ["130 Qt : Nowhere"]), (), "base Nowhere of Qt"),
            ("unknown type", None, ("class QPoint\n  native QPoint\n  method f(Gadget)\n",), "unknown type 'Gadget'"),
            ("type without native class", None, ("class QPoint\n  native QPoint\n  method f(QRect)\n",),
             "type QRect has no native class yet"),
            ("duplicate enum", None, ("class QPoint\n  native QPoint\n  enum A=1 A=2\n",), "duplicate name A"),
            ("method and enum", None, ("class QPoint\n  native QPoint\n  enum f=1\n  method f()\n",),
             "name f is both a method and an enum"),
            ("class not in the table", None, ("class Gadget\n",), "class Gadget is not in the class table"),
            ("class described twice", None, ("class QPoint\n", "class QPoint\n"), "class QPoint described twice"),
            ("unknown result", None, ("class QPoint\n  native QPoint\n  method f() -> Gadget\n",),
             "unknown result type 'Gadget'"),
            ("unknown statement", None, ("class QPoint\n  frobnicate\n",), "unknown statement 'frobnicate'"),
            ("default order", None, ("class QPoint\n  native QPoint\n  method f(int = 0, int)\n",),
             "an argument without default follows one with a default"),
        ]
        for name, table, descs, message in cases:
            with self.subTest(name):
                proc, _ = generate(table, descs)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn("bindgen: error:", proc.stderr)
                self.assertIn(message, proc.stderr)

    def test_tables_are_sorted_and_formats_derived(self):
        proc, out = generate(descs=(QSTRING, QCHAR))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(out, "gen", "sip_QString.cpp")) as f:
            text = f.read()
        start = text.index("PyMethodDef methods[] = {")
        table = text[start:text.index("};", start)]
        names = [line.split('"')[1] for line in table.splitlines()[1:] if line.strip().startswith('{"')]
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        self.assertEqual(len(names), 45)  # all but local8Bit and utf8, which need QCString
        import json
        with open(os.path.join(out, "gen", "manifest.json")) as f:
            formats = json.load(f)["classes"][22]["formats"]
        self.assertEqual(formats["append"], ["mc", "mJ1", "mM1"])
        self.assertEqual(formats["arg"], ["mC|ii", "mc|i", "mJ1|i", "mM1|i", "md|ici"])
        self.assertEqual(formats["fromLatin1"], ["a|i"])
        with open(os.path.join(out, "qt.py")) as f:
            module = f.read()
        # Bases come before the classes that derive from them.
        self.assertLess(module.index("class QDialog(QWidget)"), module.index("class QWizard(QDialog)"))
        self.assertIn("class Qt(_libsip.wrapper)", module)


def main(argv):
    qthost_test.run(argv)
