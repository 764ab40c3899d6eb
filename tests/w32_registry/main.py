"""_w32 registry, shortcut and start-up functions, against a registry store
and home folders of their own."""
import os
import sqlite3
import stat
import subprocess
import tempfile
import unittest

ROOT = tempfile.mkdtemp(prefix="qthost-w32reg-")
os.environ["QTHOST_REGISTRY_DIR"] = os.path.join(ROOT, "registry")
os.environ["XDG_CONFIG_HOME"] = os.path.join(ROOT, "config")
os.environ["XDG_DATA_HOME"] = os.path.join(ROOT, "data")

import _w32  # noqa: E402  (the store is opened at first use, after the settings above)
import qthost_test  # noqa: E402
from qthost_test import make_app, run_qthost  # noqa: E402

HKLM, HKCU, HKCR, HKCC = range(4)
SHELL_FOLDERS = r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
RUN = r"Software\Microsoft\Windows\CurrentVersion\Run"


def lnkinfo(path):
    out = subprocess.run(["lnkinfo", path], capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    return fields


class Values(unittest.TestCase):
    def test_cases(self):
        w = _w32
        key = r"Software\QthostTest\Values"
        cases = [
            ("set on a missing key", lambda: w.Win32RegSetStringValue(HKCU, key, "v", "x"), 0),
            ("query on a missing key", lambda: w.Win32RegQueryStringValue(HKCU, key, "v"), None),
            ("create", lambda: w.Win32RegCreateKey(HKCU, key), 1),
            ("create again opens it", lambda: w.Win32RegCreateKey(HKCU, key), 1),
            ("set", lambda: w.Win32RegSetStringValue(HKCU, key, "Name", "a longer value"), 1),
            ("shorter value replaces it", lambda: w.Win32RegSetStringValue(HKCU, key, "Name", "short"), 1),
            ("query reads by the stored length", lambda: w.Win32RegQueryStringValue(HKCU, key, "Name"), "short"),
            ("names ignore case", lambda: w.Win32RegQueryStringValue(HKCU, key.upper(), "NAME"), "short"),
            ("empty value", lambda: (w.Win32RegSetStringValue(HKCU, key, "E", ""),
                                     w.Win32RegQueryStringValue(HKCU, key, "E"))[1], ""),
            ("non-ASCII", lambda: (w.Win32RegSetStringValue(HKCU, key, "U", "Grüße €"),
                                   w.Win32RegQueryStringValue(HKCU, key, "U"))[1], "Grüße €"),
            ("missing value", lambda: w.Win32RegQueryStringValue(HKCU, key, "nothing"), None),
            ("writable user key", lambda: w.Win32IsKeyWritable(HKCU, key), 1),
            ("writable missing key", lambda: w.Win32IsKeyWritable(HKCU, key + r"\no"), 0),
            ("classes root is a store too", lambda: w.Win32RegCreateKey(HKCR, r".qthosttest"), 1),
            ("root index 4", lambda: w.Win32RegQueryStringValue(4, key, "Name"), None),
            ("root index -1", lambda: w.Win32RegSetStringValue(-1, key, "Name", "x"), 0),
            ("root index 2**31", lambda: w.Win32RegCreateKey(2 ** 31, key), 0),
            ("overlong name", lambda: w.Win32RegCreateKey(HKCU, "Software\\" + "n" * 256), 0),
            ("overlong path", lambda: w.Win32RegCreateKey(HKCU, "\\".join(["p"] * 20000)), 0),
            ("leading separator", lambda: w.Win32RegCreateKey(HKCU, r"\Software\x"), 0),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_string_lengths_round_trip_up_to_the_query_limit(self):
        # A string is stored without a terminating zero (its length is the data
        # length), and the query takes at most 1023 bytes: 1023 is returned whole.
        key = r"Software\QthostTest\Lengths"
        self.assertEqual(_w32.Win32RegCreateKey(HKCU, key), 1)
        db = sqlite3.connect(os.path.join(os.environ["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite"))
        self.addCleanup(db.close)
        cases = [
            ("empty", "", ""),
            ("one byte", "x", "x"),
            ("1022 bytes", "x" * 1022, "x" * 1022),
            ("1023 bytes, the whole buffer", "y" * 1023, "y" * 1023),
            ("1023 bytes of UTF-8", "é" * 511 + "z", "é" * 511 + "z"),
            ("1024 bytes do not fit", "x" * 1024, None),
            ("1022 UTF-8 bytes + a 2-byte letter", "x" * 1022 + "é", None),
        ]
        for name, value, expected in cases:
            with self.subTest(name):
                self.assertEqual(_w32.Win32RegSetStringValue(HKCU, key, "V", value), 1)
                stored = db.execute("SELECT type, length(data) FROM vals WHERE fold='v'").fetchone()
                self.assertEqual(stored, (1, len(value.encode())), "REG_SZ, no terminating zero")
                self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, key, "V"), expected)

    def test_run_value_is_counted_as_set_string_counts_it(self):
        command = "c" * 1023
        self.assertEqual(_w32.Win32StartupThruRegistry(command), 1)
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, RUN, "Startup"), command)

    def test_text_with_a_nul_is_refused(self):
        # Cut at the NUL, "a\0b" would name the value "a" (and overwrite it).
        key = r"Software\QthostTest\Nul"
        self.assertEqual(_w32.Win32RegCreateKey(HKCU, key), 1)
        self.assertEqual(_w32.Win32RegSetStringValue(HKCU, key, "a", "kept"), 1)
        cases = [
            ("value name", lambda: _w32.Win32RegSetStringValue(HKCU, key, "a\0b", "lost")),
            ("value name as bytes", lambda: _w32.Win32RegSetStringValue(HKCU, key, b"a\0b", "lost")),
            ("value", lambda: _w32.Win32RegSetStringValue(HKCU, key, "a", "lost\0tail")),
            ("key path", lambda: _w32.Win32RegSetStringValue(HKCU, key + "\0x", "a", "lost")),
            ("query name", lambda: _w32.Win32RegQueryStringValue(HKCU, key, "a\0b")),
            ("query path", lambda: _w32.Win32RegQueryStringValue(HKCU, key + "\0x", "a")),
            ("create", lambda: _w32.Win32RegCreateKey(HKCU, key + "\0" + r"\sub")),
            ("delete", lambda: _w32.Win32RegDeleteKey(HKCU, key + "\0x", 1)),
            ("writable", lambda: _w32.Win32IsKeyWritable(HKCU, key + "\0x")),
            ("run command", lambda: _w32.Win32StartupThruRegistry("prog\0 --evil")),
            ("shortcut target", lambda: _w32.Win32LaunchAtStartup("C:\\App\\tool.exe\0.lnk")),
        ]
        for name, call in cases:
            with self.subTest(name), self.assertRaises(TypeError):
                call()
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, key, "a"), "kept")
        self.assertEqual(_w32.Win32IsKeyWritable(HKCU, key), 1)

    def test_dword_reads_up_to_its_first_zero_byte(self):
        # A value another program wrote as REG_DWORD 5: its four raw bytes.
        import sqlite3
        key = r"Software\QthostTest\Raw"
        self.assertEqual(_w32.Win32RegCreateKey(HKCU, key), 1)
        self.assertEqual(_w32.Win32RegSetStringValue(HKCU, key, "Number", "placeholder"), 1)
        db = sqlite3.connect(os.path.join(os.environ["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite"))
        with db:
            db.execute("UPDATE vals SET type=4, data=? WHERE fold='number'", (b"\x05\x00\x00\x00",))
        db.close()
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, key, "Number"), "\x05")

    def test_bad_arguments_raise_before_any_access(self):
        for args in [("1", "k"), (None, "k"), (1.5j, "k"), (1, None)]:
            with self.subTest(args=args), self.assertRaises(TypeError):
                _w32.Win32RegCreateKey(*args)


class Deletion(unittest.TestCase):
    def setUp(self):
        self.key = r"Software\QthostTest\Tree"
        for sub in (r"\a\b", r"\a\c", r"\d"):
            self.assertEqual(_w32.Win32RegCreateKey(HKCU, self.key + sub), 1)

    def test_non_recursive_refuses_a_key_with_subkeys(self):
        self.assertEqual(_w32.Win32RegDeleteKey(HKCU, self.key, 0), 0)
        self.assertEqual(_w32.Win32IsKeyWritable(HKCU, self.key + r"\a\b"), 1)
        self.assertEqual(_w32.Win32RegDeleteKey(HKCU, self.key + r"\d", 0), 1)

    def test_recursive_deletes_the_tree(self):
        self.assertEqual(_w32.Win32RegDeleteKey(HKCU, self.key, 1), 1)
        self.assertEqual(_w32.Win32IsKeyWritable(HKCU, self.key), 0)
        self.assertEqual(_w32.Win32RegDeleteKey(HKCU, self.key, 1), 0, "missing key")

    def test_empty_path_never_deletes_the_root(self):
        for recursive in (1, 0):
            with self.subTest(recursive=recursive):
                self.assertEqual(_w32.Win32RegDeleteKey(HKCU, "", recursive), 0)
                self.assertEqual(_w32.Win32IsKeyWritable(HKCU, self.key + r"\a\b"), 1)
                self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, SHELL_FOLDERS, "Startup")[:1], "/")


class OtherProcesses(unittest.TestCase):
    def test_values_written_by_one_process_are_read_by_another(self):
        app = make_app({"main.py": (
            "import _w32, sys\n"
            "def main(argv):\n"
            "    if argv[1] == 'write':\n"
            "        _w32.Win32RegCreateKey(1, r'Software\\QthostTest\\Shared')\n"
            "        print(_w32.Win32RegSetStringValue(1, r'Software\\QthostTest\\Shared', 'who', 'child'))\n"
            "    else:\n"
            "        print(_w32.Win32RegQueryStringValue(1, r'Software\\QthostTest\\Shared', 'mine'))\n")})
        proc = run_qthost(app, ["write"])
        self.assertEqual(proc.stdout.strip(), "1", proc.stderr)
        self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, r"Software\QthostTest\Shared", "who"), "child")
        self.assertEqual(_w32.Win32RegSetStringValue(HKCU, r"Software\QthostTest\Shared", "mine", "parent"), 1)
        self.assertEqual(run_qthost(app, ["read"]).stdout.strip(), "parent")


def store_value(file, path, name):
    """A value read from the store file alone (copied to a folder of its own,
    so that no log beside it is read), or None."""
    alone = os.path.join(tempfile.mkdtemp(prefix="qthost-alone-"), "store.sqlite")
    with open(file, "rb") as src, open(alone, "wb") as dst:
        dst.write(src.read())
    db = sqlite3.connect(alone)
    try:
        key = 0
        for part in path.split("\\"):
            row = db.execute("SELECT id FROM keys WHERE parent=? AND fold=?", (key, part.lower())).fetchone()
            if row is None:
                return None
            key = row[0]
        row = db.execute("SELECT data FROM vals WHERE key=? AND fold=?", (key, name.lower())).fetchone()
        return row and bytes(row[0]).decode()
    finally:
        db.close()


def store_env():
    """A registry folder and home folders of their own for a program, all empty."""
    top = tempfile.mkdtemp(prefix="qthost-stores-")
    env = {"QTHOST_REGISTRY_DIR": os.path.join(top, "registry"), "XDG_CONFIG_HOME": os.path.join(top, "config"),
           "XDG_DATA_HOME": os.path.join(top, "data")}
    for folder in env.values():
        os.mkdir(folder)
    return env


def files_below(env):
    """Every file and folder in the folders of store_env(), relative to their parent."""
    parent = os.path.dirname(env["QTHOST_REGISTRY_DIR"])
    return sorted(os.path.relpath(os.path.join(top, name), parent)
                  for folder in env.values() for top, dirs, names in os.walk(folder) for name in dirs + names)


def program(*lines):
    return make_app({"main.py": "import sys, _w32\nfrom qt import *\ndef main(argv):\n" +
                     "".join("    " + line + "\n" for line in lines)})


# Each root's answers to a read, a write and a test of write access.
PROBE = program(
    r"key = 'Software\\QthostTest\\Probe'",
    "for root in (0, 1):",
    "    print(repr([_w32.Win32RegQueryStringValue(root, key, 'v'), _w32.Win32RegCreateKey(root, key),",
    "                _w32.Win32RegSetStringValue(root, key, 'v', 'set'), _w32.Win32RegQueryStringValue(root, key, 'v'),",
    "                _w32.Win32IsKeyWritable(root, 'Software')]))")
WORKS, REFUSED = [None, 1, 1, "set", 1], [None, 0, 0, None, 0]


class StoreFiles(unittest.TestCase):
    def test_a_store_that_is_no_regular_file_is_not_opened(self):
        cases = [
            # name, files made FIFOs, answers of roots 0 and 1, stores named on standard error
            ("machine store", ["HKEY_LOCAL_MACHINE.sqlite"], (REFUSED, WORKS), ["HKEY_LOCAL_MACHINE"]),
            ("user store", ["HKEY_CURRENT_USER.sqlite"], (WORKS, REFUSED), ["HKEY_CURRENT_USER"]),
            ("both", ["HKEY_LOCAL_MACHINE.sqlite", "HKEY_CURRENT_USER.sqlite"], (REFUSED, REFUSED),
             ["HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"]),
            ("the user store's log", ["HKEY_CURRENT_USER.sqlite-wal"], (WORKS, REFUSED), ["HKEY_CURRENT_USER"]),
        ]
        for name, fifos, answers, warned in cases:
            with self.subTest(name):
                env = store_env()
                folder = env["QTHOST_REGISTRY_DIR"]
                if "HKEY_CURRENT_USER.sqlite-wal" in fifos:  # beside a store that holds nothing of the probe's
                    made = run_qthost(program(r"_w32.Win32RegCreateKey(1, 'Software\\Other')"), env=env)
                    self.assertEqual(made.returncode, 0, made.stderr)
                for fifo in fifos:  # read-only, so a process that is not root would open it read-only
                    path = os.path.join(folder, fifo)
                    if os.path.exists(path):
                        os.remove(path)
                    os.mkfifo(path, 0o444)
                proc = run_qthost(PROBE, env=env, timeout=30)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual([eval(line) for line in proc.stdout.splitlines()], list(answers))
                lines = sorted(line for line in proc.stderr.splitlines() if "registry store" in line)
                self.assertEqual(len(lines), len(warned), proc.stderr)
                for line, root in zip(lines, warned):
                    self.assertIn(os.path.join(folder, root + ".sqlite"), line)
                for fifo in fifos:
                    self.assertTrue(stat.S_ISFIFO(os.stat(os.path.join(folder, fifo)).st_mode))

    def test_reads_create_no_store(self):
        env = store_env()
        startup = os.path.join(env["QTHOST_REGISTRY_DIR"], "Startup")
        reader = program(
            "s = QSettings()",
            r"print(repr([_w32.Win32RegQueryStringValue(0, 'Software\\X', 'y'),",
            r"            _w32.Win32RegQueryStringValue(1, 'Software\\X', 'y'),",
            f"            _w32.Win32RegQueryStringValue(1, {SHELL_FOLDERS!r}, 'Startup'),",
            r"            _w32.Win32IsKeyWritable(0, 'Software\\X'), _w32.Win32IsKeyWritable(1, 'Software'),",
            r"            _w32.Win32IsKeyWritable(0, ''), _w32.Win32RegDeleteKey(1, 'Software\\X', 1),",
            "            str(s.readEntry('/X/y')[0]), s.readEntry('/X/y')[1], s.readNumEntry('/X/n', 7),",
            "            s.removeEntry('/y')]))")
        proc = run_qthost(reader, env=env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        # The user store reads as a new one would (its shell folders are there); nothing is made on disk.
        self.assertEqual(eval(proc.stdout), [None, None, startup, 0, 1, 1, 0, "", False, (7, False), False])
        self.assertEqual(files_below(env), [])
        # The first write makes the store (and the Startup folder it names).
        writer = program(r"print(_w32.Win32RegCreateKey(1, 'Software\\X'))")
        self.assertEqual(run_qthost(writer, env=env).stdout, "1\n")
        self.assertEqual(files_below(env), ["registry/HKEY_CURRENT_USER.sqlite", "registry/HKEY_CURRENT_USER.sqlite-shm",
                                            "registry/HKEY_CURRENT_USER.sqlite-wal", "registry/Startup"])

    def test_the_store_file_alone_holds_every_value_after_exit(self):
        ways = [
            # name, how main ends after writing
            ("main returns", ["pass"]),
            ("sys.exit", ["sys.exit(0)"]),
            ("ExitProcess", ["_w32.ExitProcess(0)"]),
            ("last window closed", ["app = QApplication(argv)", "w = QMainWindow()", "w.show()",
                                    "app.connect(app, '2lastWindowClosed()', app, '1quit()')",
                                    "QTimer.singleShot(200, w, '1close()')", "app.exec_loop()"]),
        ]
        env = store_env()
        store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")
        with qthost_test.bare_display() as display:
            for name, end in ways:
                with self.subTest(name):
                    app = program(r"_w32.Win32RegCreateKey(1, 'Software\\QthostTest\\Exit')",
                                  r"_w32.Win32RegSetStringValue(1, 'Software\\QthostTest\\Exit', 'way', argv[1])",
                                  "QSettings().writeEntry('/Exit/way', argv[1])", *end)
                    proc = run_qthost(app, [name], env=dict(env, DISPLAY=display["DISPLAY"]))
                    self.assertEqual(proc.returncode, 0, proc.stderr)
                    # Each program writes over the one before: the file alone has the newest values.
                    self.assertEqual((store_value(store, r"Software\QthostTest\Exit", "way"),
                                      store_value(store, r"Software\Exit", "way")), (name, name))
                    self.assertEqual(os.path.getsize(store + "-wal"), 0)  # the log stays, folded in



NOBODY = 65534


def run_as_nobody(app, env):
    """Runs qthost in `app` as user nobody, with `env` and home folders of nobody's own."""
    home = tempfile.mkdtemp(prefix="qthost-nobody-")
    for folder in ("config", "data"):
        os.mkdir(os.path.join(home, folder))
    for top, dirs, names in os.walk(home):
        for name in [top] + [os.path.join(top, n) for n in dirs + names]:
            os.chown(name, NOBODY, NOBODY)
    os.chmod(app, 0o755)
    for name in os.listdir(app):
        os.chmod(os.path.join(app, name), 0o644)
    full = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                XDG_DATA_HOME=os.path.join(home, "data"), QTHOST_REGISTRY_DIR=env["QTHOST_REGISTRY_DIR"])
    full.pop("PYTHONOPTIMIZE", None)
    return subprocess.Popen(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                             qthost_test.QTHOST], cwd=app, env=full, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def shared_store_env():
    """store_env() whose registry folder every user may read."""
    env = store_env()
    os.chmod(os.path.dirname(env["QTHOST_REGISTRY_DIR"]), 0o755)
    os.chmod(env["QTHOST_REGISTRY_DIR"], 0o755)
    return env


def started(app, env, args=()):
    """qthost started in `app` with pipes to talk to it."""
    full = dict(os.environ, **env)
    full.pop("PYTHONOPTIMIZE", None)
    return subprocess.Popen([qthost_test.QTHOST, *args], cwd=app, env=full, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


MACHINE_KEY = r"Software\QthostTest\Shared"
MACHINE_PATH = "/qthost-test/machine-path"
# Writes 200 machine values and a PythonPath entry, says so, then ends as argv[1] asks.
MACHINE_WRITER = make_app({"main.py": (
    "import os, sys, _w32\n"
    "def main(argv):\n"
    f"    key, path = {MACHINE_KEY!r}, r'Software\\Python\\PythonCore\\PythonPath'\n"
    "    done = _w32.Win32RegCreateKey(0, key) + _w32.Win32RegCreateKey(0, path)\n"
    "    done += sum(_w32.Win32RegSetStringValue(0, key, 'v%d' % i, str(i)) for i in range(200))\n"
    f"    done += _w32.Win32RegSetStringValue(0, path, '', {MACHINE_PATH!r})\n"
    "    print(done, flush=True)\n"
    "    sys.stdin.readline()\n"
    "    if argv[1] == 'kill':\n"
    "        os.kill(os.getpid(), 9)\n"
    "    if argv[1] == '_exit':\n"
    "        os._exit(0)\n")})
# Reads what MACHINE_WRITER wrote: how many of the values, and whether the launcher found the entry.
MACHINE_READER = make_app({"main.py": (
    "import sys, _w32\n"
    "def main(argv):\n"
    f"    values = [_w32.Win32RegQueryStringValue(0, {MACHINE_KEY!r}, 'v%d' % i) for i in range(200)]\n"
    "    print(repr([sum(v == str(i) for i, v in enumerate(values)), "
    f"{MACHINE_PATH!r} in sys.path]), flush=True)\n"
    "    sys.stdin.readline()\n")})


class SharedStores(unittest.TestCase):
    @unittest.skipIf(os.geteuid() != 0, "needs to start processes as another user")
    def test_users_who_may_not_write_read_the_machine_store_after_any_end(self):
        ways = [
            # name, how the writer ends, who has the store open meanwhile or checks it after,
            # whether the owner starts a program before user nobody reads
            ("killed", "kill", None, True),
            ("os._exit", "_exit", None, True),
            ("exit while a user's program reads it", "exit", "user", True),
            ("exit while another program has it open", "exit", "sqlite3", True),
            # A connection that keeps no log closes the store last: the log and index go.
            ("another program has it open and closes it last", "exit", "sqlite3", False),
            ("the sqlite3 shell checks it after the writer ended", "exit", "shell", False),
        ]
        owners_program = make_app({"main.py": "def main(argv):\n    print('no registry here')\n"})
        for name, end, holder, owner_first in ways:
            with self.subTest(name):
                env = shared_store_env()
                store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_LOCAL_MACHINE.sqlite")
                writer = started(MACHINE_WRITER, env, [end])
                self.assertEqual(writer.stdout.readline().strip(), "203")
                if holder == "user":
                    held = run_as_nobody(MACHINE_READER, env)
                    self.assertEqual(eval(held.stdout.readline()), [200, True])
                elif holder == "sqlite3":
                    held = sqlite3.connect(store)
                    self.assertEqual(held.execute("SELECT count(*) FROM vals").fetchone(), (201,))
                writer.communicate("\n", timeout=30)
                if holder == "user":
                    held.communicate("\n", timeout=30)
                elif holder == "sqlite3":
                    held.close()
                elif holder == "shell":
                    check = subprocess.run(["sqlite3", store, "PRAGMA integrity_check"], capture_output=True,
                                           text=True, timeout=30)
                    self.assertEqual(check.stdout, "ok\n", check.stderr)
                if not owner_first:
                    self.assertEqual([os.path.exists(store + side) for side in ("-wal", "-shm")], [False, False])
                else:
                    # The owner starts a program that never touches the registry; the launcher reads its stores.
                    proc = run_qthost(owners_program, env=env)
                    self.assertEqual(proc.returncode, 0, proc.stderr)
                reader = run_as_nobody(MACHINE_READER, env)
                out, err = reader.communicate("\n", timeout=60)
                self.assertEqual((eval(out), reader.returncode), ([200, True], 0), err)
                self.assertNotIn("cannot be read", err)

    @unittest.skipIf(os.geteuid() != 0, "needs to start processes as another user")
    def test_a_user_who_may_not_write_sees_the_owner_write_again(self):
        # User nobody's program reads a store whose log and index a foreign connection removed, and
        # goes on reading while the owner's programs write: once while nobody's program reads, once
        # after it began reading through the log the owner's writer made again.
        env = shared_store_env()
        store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_LOCAL_MACHINE.sqlite")
        setter = program("print(_w32.Win32RegCreateKey(0, 'Software\\\\Seen'), "
                         "_w32.Win32RegSetStringValue(0, 'Software\\\\Seen', 'v', argv[1]))")
        reader = make_app({"main.py": (
            "import sys, _w32\n"
            "def main(argv):\n"
            "    for line in sys.stdin:\n"
            "        print(_w32.Win32RegQueryStringValue(0, 'Software\\\\Seen', 'v'), flush=True)\n")})
        self.assertEqual(run_qthost(setter, ["first"], env=env).stdout, "1 1\n")
        subprocess.run(["sqlite3", store, "PRAGMA integrity_check"], check=True, capture_output=True, timeout=30)
        self.assertFalse(os.path.exists(store + "-wal"))
        nobody = run_as_nobody(reader, env)
        answers = []
        for value in ("second", "third"):
            nobody.stdin.write("\n")
            nobody.stdin.flush()
            answers.append(nobody.stdout.readline().strip())
            self.assertEqual(run_qthost(setter, [value], env=env).stdout, "1 1\n")
        out, err = nobody.communicate("\n", timeout=60)
        self.assertEqual((answers + [out.strip()], nobody.returncode), (["first", "second", "third"], 0), err)

    def test_a_reader_holding_a_transaction_does_not_stop_writers(self):
        key = r"Software\QthostTest\Held"
        # A new key with 20 values, then one more value in a key that exists: each result, with
        # the last error after the first and the last call.
        writer = program(
            "made = _w32.Win32RegCreateKey(1, argv[1])",
            "made_error = _w32.GetLastError()",
            "values = [_w32.Win32RegSetStringValue(1, argv[1], 'n%d' % i, 'x') for i in range(20)]",
            "late = _w32.Win32RegSetStringValue(1, argv[2], 'late', 'x')",
            "print(repr([made, made_error, values, late, _w32.GetLastError()]))")
        first = key + r"\First"
        for name, rollback_mode in (("a store a program left", False), ("a store in rollback mode", True)):
            with self.subTest(name):
                env = store_env()
                store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")
                self.assertEqual(run_qthost(writer, [first, first], env=env).returncode, 0)
                if rollback_mode:  # as another program may leave it
                    db = sqlite3.connect(store)
                    self.assertEqual(db.execute("PRAGMA journal_mode=DELETE").fetchone(), ("delete",))
                    db.close()
                shell = subprocess.Popen(["sqlite3", store], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         text=True)
                self.addCleanup(shell.kill)
                shell.stdin.write("BEGIN;\nSELECT count(*) FROM vals;\n")
                shell.stdin.flush()
                before = int(shell.stdout.readline())
                proc = run_qthost(writer, [key + r"\Second", first], env=env, timeout=120)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                made, made_error, values, late, late_error = eval(proc.stdout)
                shell.stdin.write("SELECT count(*) FROM vals;\n")
                shell.stdin.flush()
                self.assertEqual(int(shell.stdout.readline()), before, "the reader's transaction held throughout")
                shell.communicate("COMMIT;\n", timeout=30)
                if rollback_mode:
                    # Only a store in WAL mode lets a writer past a reader; the failure names the lock.
                    ERROR_LOCK_VIOLATION = 33
                    self.assertEqual((made, made_error, late, late_error), (0, ERROR_LOCK_VIOLATION, 0, ERROR_LOCK_VIOLATION))
                    # The next writer that finds the store alone puts it in WAL mode for good.
                    again = eval(run_qthost(writer, [key + r"\Third", first], env=env).stdout)
                    self.assertEqual((again[0], again[2], again[3]), (1, [1] * 20, 1))
                    db = sqlite3.connect(store)
                    self.assertEqual(db.execute("PRAGMA journal_mode").fetchone(), ("wal",))
                    db.close()
                else:
                    self.assertEqual((made, values, late), (1, [1] * 20, 1))
                    self.assertEqual(store_value(store, key + r"\Second", "n19"), "x")

    def test_a_store_replaced_under_a_running_writer(self):
        key = r"Software\QthostTest\Moved"
        writer = make_app({"main.py": (
            "import sys, _w32\n"
            "def main(argv):\n"
            "    for phase in ('before', 'after'):\n"
            "        if phase == 'after' and sys.stdin.readline() == 'exit\\n':\n"
            "            return\n"
            f"        made = _w32.Win32RegCreateKey(1, {key!r})\n"
            f"        print(repr([made] + [_w32.Win32RegSetStringValue(1, {key!r}, phase + str(i), 'x')"
            " for i in range(20)]), flush=True)\n")})
        other = store_env()
        self.assertEqual(run_qthost(program(r"_w32.Win32RegSetStringValue(1, 'Software', 'marker', 'other')"),
                                    env=other).returncode, 0)
        other_store = os.path.join(other["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")

        def replace_with_store(path):
            with open(other_store, "rb") as src, open(path + ".new", "wb") as dst:
                dst.write(src.read())
            os.replace(path + ".new", path)

        def replace_with_text(path):
            os.remove(path)
            with open(path, "w") as f:
                f.write("no store\n" * 100)

        def rename(path):
            subprocess.run(["mv", path, backup(path)], check=True)

        def copy_then_rename_over_the_copy(path):
            subprocess.run(["cp", path, backup(path)], check=True)
            subprocess.run(["mv", path, backup(path)], check=True)

        def backup(path):
            return os.path.join(os.path.dirname(path), "backup.sqlite")

        cases = [
            # name, the swap, whether the writes after it go to the store at the path, what the
            # writer does next
            ("removed", os.remove, True, "write"),
            ("replaced by another store", replace_with_store, True, "write"),
            ("replaced by a folder", lambda path: (os.remove(path), os.mkdir(path)), False, "write"),
            ("replaced by a file that is no store", replace_with_text, False, "write"),
            ("renamed", rename, True, "write"),
            ("copied, then renamed over the copy", copy_then_rename_over_the_copy, True, "write"),
            ("renamed, then the writer exits", rename, True, "exit"),
            ("renamed, and another store made at the path", lambda path: (rename(path), replace_with_store(path)),
             True, "exit"),
        ]
        for name, swap, taken, then in cases:
            with self.subTest(name):
                env = store_env()
                store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")
                proc = started(writer, env)
                self.assertEqual(eval(proc.stdout.readline()), [1] * 21)
                swap(store)
                out, err = proc.communicate(then + "\n", timeout=60)
                self.assertEqual(proc.returncode, 0, err)
                if then == "write":
                    self.assertEqual(eval(out), [1] * 21 if taken else [0] * 21)
                if taken and then == "write":  # every value acknowledged since is in the store at the path
                    self.assertEqual([store_value(store, key, "after%d" % i) for i in range(20)], ["x"] * 20)
                    self.assertIsNone(store_value(store, key, "before0"))
                if name.startswith("renamed") or name.startswith("copied"):
                    # The moved file holds every value acknowledged before, alone (even its tables were
                    # only in the log), and the writer left no log of it beside the path.
                    self.assertEqual([store_value(backup(store), key, "before%d" % i) for i in range(20)],
                                     ["x"] * 20)
                    self.assertEqual(sqlite3.connect(backup(store)).execute("PRAGMA integrity_check").fetchone(),
                                     ("ok",))
                if "another store" in name:
                    self.assertEqual(store_value(store, "Software", "marker"), "other")
                    self.assertIsNone(store_value(store, key, "before0"))
                    db = sqlite3.connect(store)
                    self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
                    self.assertEqual(db.execute("SELECT count(*) FROM vals WHERE fold LIKE 'before%'").fetchone(),
                                     (0,))
                    db.close()

    def test_a_store_renamed_while_a_writer_writes(self):
        # A backup tool moves the store while a program writes as fast as it can: every value it
        # acknowledged is in the moved file or in the store made anew at the path, those
        # acknowledged before the move are all in the moved file, and no other value is in either.
        # (The one set whose key was opened before the move and written after fails: the key is gone.)
        key = r"Software\QthostTest\Busy"
        writer = program("acked = []",
                         "for i in range(600):",
                         f"    if (_w32.Win32RegCreateKey(1, {key!r}) and"
                         f" _w32.Win32RegSetStringValue(1, {key!r}, 'v%d' % i, str(i))):",
                         "        acked.append(i)",
                         "    if i == 100:",
                         "        print('moving', flush=True)",
                         "print(repr(acked), flush=True)")
        for name, over_a_copy in (("mv", False), ("cp, then mv over the copy", True)):
            with self.subTest(name):
                env = store_env()
                store = os.path.join(env["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")
                moved = os.path.join(env["QTHOST_REGISTRY_DIR"], "backup.sqlite")
                proc = started(writer, env)
                self.assertEqual(proc.stdout.readline(), "moving\n")
                if over_a_copy:
                    subprocess.run(["cp", store, moved], check=True)
                subprocess.run(["mv", store, moved], check=True)
                out, err = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 0, err)
                acked = eval(out)
                self.assertGreaterEqual(len(acked), 599, acked)

                def values(path):
                    db = sqlite3.connect(path)
                    try:
                        return {int(v) for (v,) in db.execute("SELECT data FROM vals WHERE fold LIKE 'v%'")}
                    finally:
                        db.close()

                in_moved, at_path = values(moved), values(store) if os.path.exists(store) else set()
                self.assertEqual(sorted(in_moved | at_path), acked)
                self.assertTrue(set(range(101)) <= in_moved, sorted(set(range(101)) - in_moved))


class Shortcuts(unittest.TestCase):
    def test_link_fields_as_lnkinfo_reads_them(self):
        link = os.path.join(ROOT, "tool.lnk")
        self.assertEqual(_w32.Win32CreateShortCut(link, "The tool – ünï", "/srv/work dir", '-x "a b"',
                                                  "/usr/bin/tool"), 1)
        info = lnkinfo(link)
        self.assertEqual(info["Local path"], "/usr/bin/tool")
        self.assertEqual(info["Description"], "The tool – ünï")
        self.assertEqual(info["Working directory"], "/srv/work dir")
        self.assertEqual(info["Command line arguments"], '-x "a b"')

    def test_unwritable_or_overlong_link_fails(self):
        self.assertEqual(_w32.Win32CreateShortCut("/nonexistent/dir/x.lnk", "", "", "", "/bin/true"), 0)
        self.assertEqual(_w32.Win32CreateShortCut(os.path.join(ROOT, "l" * 300 + ".lnk"), "", "", "", "/t"), 0)

    def test_launch_at_startup(self):
        startup = _w32.Win32RegQueryStringValue(HKCU, SHELL_FOLDERS, "Startup")
        self.assertEqual(startup, os.path.join(os.environ["QTHOST_REGISTRY_DIR"], "Startup"))
        autostart = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart")
        cases = [
            ("POSIX path", "/opt/My App/tool", "tool"),
            ("Windows path", r"C:\App\tool.exe", "tool.exe"),
            ("no separator", "plain", "plain"),
        ]
        for name, target, base in cases:
            with self.subTest(name):
                self.assertEqual(_w32.Win32LaunchAtStartup(target), 1)
                info = lnkinfo(os.path.join(startup, base + ".lnk"))
                self.assertEqual(info["Description"], "Shortcut to Launch at startup")
                self.assertEqual(info["Local path"], target)
                with open(os.path.join(autostart, base + ".desktop")) as f:
                    entry = f.read()
                self.assertIn("[Desktop Entry]\nType=Application\n", entry)
        self.assertIn('Exec="/opt/My App/tool"\n', open(os.path.join(autostart, "tool.desktop")).read())
        self.assertIn('Exec="C:\\\\\\\\App\\\\\\\\tool.exe"\n', open(os.path.join(autostart, "tool.exe.desktop")).read())

    def test_launch_at_startup_refuses_what_does_not_fit(self):
        self.assertEqual(_w32.Win32LaunchAtStartup("/opt/" + "n" * 300), 0)
        self.assertEqual(_w32.Win32LaunchAtStartup("/opt/dir/"), 0)
        self.assertFalse(os.path.exists(os.path.join(_w32.Win32RegQueryStringValue(HKCU, SHELL_FOLDERS, "Startup"),
                                                     ".lnk")))

    def test_startup_through_the_run_key(self):
        for command in ('"/opt/My App/tool" --minimized', "/usr/bin/other"):
            with self.subTest(command=command):
                self.assertEqual(_w32.Win32StartupThruRegistry(command), 1)
                self.assertEqual(_w32.Win32RegQueryStringValue(HKCU, RUN, "Startup"), command)


def main(argv):
    qthost_test.run(argv)
