"""QSettings over the registry store that _w32's registry functions use: the
values each writes the other reads, in this process and in another one; Qt 3's
key rules and Windows search paths; and keys that must not reach the store."""
import os
import sqlite3
import struct
import tempfile
import unittest

ROOT = tempfile.mkdtemp(prefix="qthost-settings-")
os.environ["QTHOST_REGISTRY_DIR"] = os.path.join(ROOT, "registry")
os.environ["XDG_CONFIG_HOME"] = os.path.join(ROOT, "config")
os.environ["XDG_DATA_HOME"] = os.path.join(ROOT, "data")

import _w32  # noqa: E402  (the store opens at first use, after the settings above)
import qthost_test  # noqa: E402
from qt import QSettings, QString  # noqa: E402
from qthost_test import make_app, run_qthost  # noqa: E402

HKLM, HKCU = 0, 1


def text(pair):
    """(str, ok) of a readEntry result."""
    value, ok = pair
    return str(value), ok


def store(root="HKEY_CURRENT_USER"):
    return sqlite3.connect(os.path.join(os.environ["QTHOST_REGISTRY_DIR"], root + ".sqlite"))


def dump():
    """Every key and value of the user's store, to compare before and after."""
    db = store()
    try:
        return (db.execute("SELECT id, parent, name FROM keys ORDER BY id").fetchall(),
                db.execute("SELECT key, name, type, data FROM vals ORDER BY key, name").fetchall())
    finally:
        db.close()


def put_raw(path, name, reg_type, data):
    """Writes a value of any type straight into the user's store (the keys must exist)."""
    db = store()
    try:
        key = 0
        for part in path.split("\\"):
            key = db.execute("SELECT id FROM keys WHERE parent=? AND fold=?", (key, part.lower())).fetchone()[0]
        db.execute("INSERT OR REPLACE INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)",
                   (key, name, name.lower(), reg_type, data))
        db.commit()
    finally:
        db.close()


class Entries(unittest.TestCase):
    def test_writes_and_reads(self):
        s = QSettings()
        cases = [
            # (name, call, expected)
            ("bool takes the int form", lambda: s.writeEntry("/Entries/b", True), True),
            ("read as a number", lambda: s.readNumEntry("/Entries/b"), (1, True)),
            ("read as text", lambda: text(s.readEntry("/Entries/b")), ("1", True)),
            ("int at the 32-bit limit", lambda: (s.writeEntry("/Entries/min", -2 ** 31),
                                                 s.readNumEntry("/Entries/min"))[1], (-2 ** 31, True)),
            ("text", lambda: (s.writeEntry("/Entries/s", "x"), text(s.readEntry("/Entries/s")))[1], ("x", True)),
            ("QString and non-ASCII", lambda: (s.writeEntry("/Entries/u", QString("Grüße €")),
                                               text(s.readEntry("/Entries/u")))[1], ("Grüße €", True)),
            ("empty text is an entry", lambda: (s.writeEntry("/Entries/e", ""),
                                                text(s.readEntry("/Entries/e", "d")))[1], ("", True)),
            ("missing text: the default", lambda: text(s.readEntry("/Entries/none", "d")), ("d", False)),
            ("missing text, no default", lambda: text(s.readEntry("/Entries/none")), ("", False)),
            ("missing number, no default", lambda: s.readNumEntry("/Entries/none"), (0, False)),
            ("missing number: the default", lambda: s.readNumEntry("/Entries/none", 7), (7, False)),
            ("text is no number", lambda: s.readNumEntry("/Entries/s", 7), (7, False)),
            ("too large for an int", lambda: (s.writeEntry("/Entries/big", "4294967296"),
                                              s.readNumEntry("/Entries/big", 3))[1], (3, False)),
            ("keys ignore case", lambda: text(s.readEntry("/ENTRIES/S")), ("x", True)),
            ("one-component key", lambda: (s.writeEntry("/top", 5), s.readNumEntry("/TOP"))[1], (5, True)),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_arguments_that_fit_no_form(self):
        s = QSettings()
        for name, args in [("float", ("/Entries/f", 1.5)), ("int beyond 32 bits", ("/Entries/f", 2 ** 31)),
                           ("one argument", ("/Entries/f",))]:
            with self.subTest(name):
                with self.assertRaises(TypeError) as cm:
                    s.writeEntry(*args)
                if name == "float":
                    self.assertIn("QSettings.writeEntry()", str(cm.exception))
        self.assertFalse(s.readEntry("/Entries/f")[1])

    def test_keys_keep_the_case_they_were_written_with(self):
        s = QSettings()
        self.assertTrue(s.writeEntry("/CaseApp/Sub/Value", "1"))
        self.assertTrue(s.writeEntry("/caseapp/sub/value", "2"))
        db = store()
        self.addCleanup(db.close)
        self.assertEqual(db.execute("SELECT name FROM keys WHERE fold='caseapp'").fetchall(), [("CaseApp",)])
        self.assertEqual(db.execute("SELECT name, data FROM vals WHERE fold='value'").fetchall(), [("Value", b"2")])

    def test_registry_types_written_by_others(self):
        s = QSettings()
        s.writeEntry("/Typed/x", "")
        cases = [
            ("REG_DWORD", 4, struct.pack("<i", -5), ("-5", True), (-5, True)),
            ("REG_QWORD within an int", 11, struct.pack("<q", 70000), ("70000", True), (70000, True)),
            ("REG_QWORD beyond an int", 11, struct.pack("<q", 2 ** 40), (str(2 ** 40), True), (9, False)),
            ("REG_SZ with a terminator", 1, b"42\0", ("42", True), (42, True)),
            ("REG_BINARY is no text", 3, b"\x01\x02", ("d", False), (9, False)),
            ("REG_DWORD of the wrong size", 4, b"\x01", ("d", False), (9, False)),
        ]
        for name, reg_type, data, as_text, as_number in cases:
            with self.subTest(name):
                put_raw(r"Software\Typed", "v", reg_type, data)
                self.assertEqual(text(s.readEntry("/Typed/v", "d")), as_text)
                self.assertEqual(s.readNumEntry("/Typed/v", 9), as_number)

    def test_remove_entry_removes_exactly_one_value(self):
        s = QSettings()
        for key in ("/Rm/a", "/Rm/b", "/Rm/Sub/a"):
            s.writeEntry(key, key)
        self.assertTrue(s.removeEntry("/RM/A"))
        self.assertEqual(text(s.readEntry("/Rm/a")), ("", False))
        self.assertEqual(text(s.readEntry("/Rm/b")), ("/Rm/b", True))
        self.assertEqual(text(s.readEntry("/Rm/Sub/a")), ("/Rm/Sub/a", True))
        self.assertFalse(s.removeEntry("/Rm/a"))
        # A key that names a folder is an entry of its parent, not the folder.
        self.assertFalse(s.removeEntry("/Rm/Sub"))
        self.assertEqual(text(s.readEntry("/Rm/Sub/a")), ("/Rm/Sub/a", True))


class Refused(unittest.TestCase):
    def test_invalid_keys_never_touch_the_store(self):
        s = QSettings()
        s.writeEntry("/Safe/a", "kept")
        s.writeEntry("/Safe/b", 2)
        before = dump()
        keys = [None, "", "/", "Safe/a", "//Safe/a", "/Safe//a", "/Safe/a/", "/Safe/", "Safe", "\\Safe\\a",
                "/Safe\\a", "/Software\\Safe/a", "/Safe/a\0b", "/Safe/\0"]
        for key in keys:
            with self.subTest(repr(key)):
                self.assertFalse(s.writeEntry(key, "x"))
                self.assertFalse(s.writeEntry(key, 1))
                self.assertFalse(s.removeEntry(key))
                self.assertEqual(text(s.readEntry(key, "d")), ("d", False))
                self.assertEqual(s.readNumEntry(key, 4), (4, False))
        self.assertEqual(dump(), before)

    def test_key_text_is_data_to_the_store(self):
        s = QSettings()
        tricky = ["'; DROP TABLE vals; --", "a' OR '1'='1", "%", "_", "\"quoted\"", "a;b", "*"]
        for i, name in enumerate(tricky):
            with self.subTest(name):
                key = "/Sql/" + name + "/" + name
                self.assertTrue(s.writeEntry(key, str(i)))
                self.assertEqual(s.readNumEntry(key), (i, True))
        self.assertEqual(text(s.readEntry("/Sql/x/x")), ("", False))  # '_' and '%' are no patterns
        self.assertTrue(s.removeEntry("/Sql/%/%"))
        self.assertEqual(s.readNumEntry("/Sql/_/_"), (3, True))
        self.assertEqual(s.readNumEntry("/Sql/*/*"), (6, True))


class SearchPaths(unittest.TestCase):
    def test_a_search_path_is_read_before_the_bare_key(self):
        s = QSettings()
        _w32.Win32RegCreateKey(HKCU, r"Software\SpApp")
        _w32.Win32RegSetStringValue(HKCU, r"Software\SpApp", "k", "bare")
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("bare", True))
        s.insertSearchPath(QSettings.Windows, "/SpCo")
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("bare", True))  # the company folder has none yet
        _w32.Win32RegCreateKey(HKCU, r"Software\SpCo\SpApp")
        _w32.Win32RegSetStringValue(HKCU, r"Software\SpCo\SpApp", "k", "company")
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("company", True))
        s.insertSearchPath(QSettings.Windows, "/SpCo/Group")  # the latest inserted goes first
        _w32.Win32RegCreateKey(HKCU, r"Software\SpCo\Group\SpApp")
        _w32.Win32RegSetStringValue(HKCU, r"Software\SpCo\Group\SpApp", "k", "group")
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("group", True))
        s.removeSearchPath(QSettings.Windows, "/spco/GROUP")
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("company", True))
        # Other systems' paths do not apply; invalid paths are ignored.
        for system, path in [(QSettings.Unix, "/SpCo/Group"), (QSettings.Mac, "/SpCo/Group"),
                             (QSettings.Windows, "SpCo/Group"), (QSettings.Windows, "/SpCo//Group")]:
            s.insertSearchPath(system, path)
        self.assertEqual(text(s.readEntry("/SpApp/k")), ("company", True))
        self.assertEqual(text(QSettings().readEntry("/SpApp/k")), ("bare", True))  # paths are per object

    def test_writes_go_where_the_next_read_looks(self):
        s = QSettings()
        s.insertSearchPath(QSettings.Windows, "/WrCo")
        # A new entry: under the first search path, in the user's root.
        self.assertTrue(s.writeEntry("/WrApp/new", "v"))
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, r"Software\WrCo\WrApp", "new"), "v")
        self.assertIsNone(_w32.Win32RegQueryStringValue(HKCU, r"Software\WrApp", "new"))
        # An entry only the bare key has is changed there.
        _w32.Win32RegCreateKey(HKCU, r"Software\WrApp")
        _w32.Win32RegSetStringValue(HKCU, r"Software\WrApp", "old", "1")
        self.assertTrue(s.writeEntry("/WrApp/old", 2))
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, r"Software\WrApp", "old"), "2")
        self.assertIsNone(_w32.Win32RegQueryStringValue(HKCU, r"Software\WrCo\WrApp", "old"))
        # The machine's root is read after the user's and never written: a
        # machine default is overridden in the user's root at the same place.
        _w32.Win32RegCreateKey(HKLM, r"Software\WrCo\WrApp")
        _w32.Win32RegSetStringValue(HKLM, r"Software\WrCo\WrApp", "m", "machine")
        self.assertEqual(text(s.readEntry("/WrApp/m")), ("machine", True))
        self.assertTrue(s.writeEntry("/WrApp/m", "user"))
        self.assertEqual(text(s.readEntry("/WrApp/m")), ("user", True))
        self.assertEqual(_w32.Win32RegQueryStringValue(HKLM, r"Software\WrCo\WrApp", "m"), "machine")
        self.assertTrue(s.removeEntry("/WrApp/m"))
        self.assertEqual(text(s.readEntry("/WrApp/m")), ("machine", True))
        self.assertFalse(s.removeEntry("/WrApp/m"))


CHILD = r'''
import sys
from qt import QSettings
import _w32

def main(argv):
    if argv[1] == "settings-write":
        s = QSettings()
        s.insertSearchPath(QSettings.Windows, "/XpCo")
        print(s.writeEntry("/XpApp/name", "from settings"), s.writeEntry("/XpApp/n", 41))
    elif argv[1] == "w32-read":
        print(_w32.Win32RegQueryStringValue(1, r"Software\XpCo\XpApp", "name"))
        print(_w32.Win32RegQueryStringValue(1, r"Software\XpCo\XpApp", "n"))
    elif argv[1] == "w32-write":
        _w32.Win32RegCreateKey(1, r"Software\XpApp\Sub")
        print(_w32.Win32RegSetStringValue(1, r"Software\XpApp\Sub", "Who", "from w32"),
              _w32.Win32RegSetStringValue(1, r"Software\XpApp\Sub", "Count", "17"))
    else:
        s = QSettings()
        value, ok = s.readEntry("/xpapp/sub/who")
        print(str(value), ok, s.readNumEntry("/XPAPP/Sub/count"))
'''


class OtherProcess(unittest.TestCase):
    def test_values_cross_between_the_two_interfaces(self):
        app = make_app({"main.py": CHILD})
        proc = run_qthost(app, ["settings-write"])
        self.assertEqual(proc.stdout.strip(), "True True", proc.stderr)
        proc = run_qthost(app, ["w32-read"])
        self.assertEqual(proc.stdout.split("\n")[:2], ["from settings", "41"], proc.stderr)
        proc = run_qthost(app, ["w32-write"])
        self.assertEqual(proc.stdout.strip(), "1 1", proc.stderr)
        proc = run_qthost(app, ["settings-read"])
        self.assertEqual(proc.stdout.strip(), "from w32 True (17, True)", proc.stderr)
        # And this process sees what the others wrote at once.
        self.assertEqual(text(QSettings().readEntry("/XpApp/Sub/Who")), ("from w32", True))


def main(argv):
    qthost_test.run(argv)
