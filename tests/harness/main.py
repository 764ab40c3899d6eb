"""The harness around the suite: CI's default stores (filled, compared by
what they hold, put back as they were, however the run ends) and the
private display's window manager, which keeps to a home of its own."""
import hashlib
import os
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import unittest

import qthost_test

SOURCE = qthost_test.SOURCE_DIR
STORES = os.path.join(SOURCE, ".ci", "default-stores")


def state(paths):
    """Every file and folder under `paths`, SQLite's logs included: its type,
    mode and, for a file, a hash of its bytes; None for a path that is absent."""
    out = {}
    for top in paths:
        if not os.path.lexists(top):
            out[top] = None
            continue
        for folder, dirs, files in os.walk(top):
            for name in [""] + dirs + files:
                path = os.path.join(folder, name) if name else folder
                st = os.lstat(path)
                digest = None
                if stat.S_ISREG(st.st_mode):
                    with open(path, "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()
                out[path] = (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), digest)
    return out


class Stores(unittest.TestCase):
    """The stores here are the test home's, where the QTHOST_* folders put them."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="stores-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.env = dict(os.environ, QTHOST_BUILD_DIR=qthost_test.BINARY_DIR,
                        QTHOST_DEFAULT_STORES_SAVE=os.path.join(self.work, "saved"))
        self.env.pop("DISPLAY", None)
        config, data = os.environ["XDG_CONFIG_HOME"], os.environ["XDG_DATA_HOME"]
        self.roots = [os.path.join(config, "qthost"), os.path.join(config, "autostart"),
                      os.path.join(data, "qthost"), os.environ["QTHOST_REGISTRY_DIR"],
                      os.environ["QTHOST_CERTSTORE_DIR"], os.environ["QTHOST_MACHINE_DATA_DIR"]]
        for root in self.roots:
            shutil.rmtree(root, ignore_errors=True)
        # What the machine held before: a value in the user's registry, a
        # file of another program beside the stores, a read-only file.
        app = qthost_test.make_app({"main.py": (
            "import _w32\n"
            "def main(argv):\n"
            "    if not (_w32.Win32RegCreateKey(1, 'Software\\\\Before') and\n"
            "            _w32.Win32RegSetStringValue(1, 'Software\\\\Before', 'v', 'kept')):\n"
            "        raise SystemExit(1)\n")})
        p = qthost_test.run_qthost(app)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        os.makedirs(os.path.join(config, "autostart"), exist_ok=True)
        with open(os.path.join(config, "autostart", "other.desktop"), "wb") as f:
            f.write(b"[Desktop Entry]\nExec=other\n")
        os.makedirs(os.path.join(data, "qthost"), exist_ok=True)
        kept = os.path.join(data, "qthost", "kept")
        with open(kept, "wb") as f:
            f.write(b"\x00\x01 bytes")
        os.chmod(kept, 0o440)
        self.registry = os.path.join(os.environ["QTHOST_REGISTRY_DIR"], "HKEY_CURRENT_USER.sqlite")
        if not os.path.exists(self.registry):
            self.registry = os.path.join(config, "qthost", "HKEY_CURRENT_USER.sqlite")

    def stores(self, *args, check=True):
        p = subprocess.run([STORES, *args], env=self.env, capture_output=True, text=True, timeout=120)
        if check:
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return p.stdout

    def test_restore_puts_every_store_back(self):
        before = state(self.roots)
        self.assertIsNone(before[os.environ["QTHOST_CERTSTORE_DIR"]])
        self.stores("fill")
        self.assertNotEqual(state(self.roots), before)
        # A second fill keeps what was saved first.
        self.stores("fill")
        self.stores("restore")
        self.assertEqual(state(self.roots), before)
        self.assertFalse(os.path.exists(self.env["QTHOST_DEFAULT_STORES_SAVE"]))

    def ci_run(self, suite):
        """Runs .ci/run in a copy of the tree whose set-up, format check and
        suite are `suite`, a shell script (the default stores are the real ones)."""
        tree = os.path.join(self.work, "tree")
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(os.path.join(tree, ".ci"))
        os.makedirs(os.path.join(tree, "scripts"))
        for name in ("run", "default-stores"):
            shutil.copy2(os.path.join(SOURCE, ".ci", name), os.path.join(tree, ".ci", name))
        for name, body in (("setup", "exit 0"), ("format", "exit 0"), ("test", suite)):
            path = os.path.join(tree, "scripts", name)
            with open(path, "w") as f:
                f.write("#!/usr/bin/env bash\n" + body + "\n")
            os.chmod(path, 0o755)
        return subprocess.run(["bash", os.path.join(tree, ".ci", "run")], env=self.env, capture_output=True,
                              text=True, timeout=180, start_new_session=True)

    def test_ci_run_restores_however_it_ends(self):
        cases = [
            ("the suite passes", "exit 0", 0),
            ("the suite fails", "exit 1", 1),
            ("the run is interrupted", "kill -INT $PPID; sleep 5", 130),
            ("the run is stopped", "kill -TERM $PPID; sleep 5", 143),
        ]
        before = state(self.roots)
        for name, suite, status in cases:
            with self.subTest(name):
                p = self.ci_run(suite)
                self.assertEqual(p.returncode, status, p.stdout + p.stderr)
                self.assertIn("default-stores: settings filled", p.stdout)
                self.assertEqual(state(self.roots), before)

    def test_snapshot_compares_what_the_stores_hold(self):
        self.stores("fill")
        self.addCleanup(self.stores, "restore")
        first = self.stores("snapshot")
        self.assertIn("'Software\\\\Before' 'v'", first)

        db = sqlite3.connect(self.registry)
        key, original = db.execute("SELECT vals.key, data FROM vals JOIN keys ON vals.key = keys.id"
                                   " WHERE keys.name = 'Before' AND vals.name = 'v'").fetchone()
        db.close()

        def rewrite_same(db):
            # Pages that are written and freed again leave the file longer.
            db.executemany("INSERT INTO vals VALUES(-5, ?, ?, 3, zeroblob(500))", [(str(i), str(i)) for i in range(50)])
            db.commit()
            db.execute("DELETE FROM vals WHERE key = -5")
            db.commit()

        def change(db):
            db.execute("UPDATE vals SET data = x'00' WHERE key = ? AND name = 'v'", (key,))
            db.commit()

        cases = [
            # (what happens to the user's registry store, the same snapshot)
            ("rewritten with the same keys and values", rewrite_same, False, True),
            ("open, with its log beside it", lambda db: db.execute("SELECT * FROM vals").fetchall(), True, True),
            ("a value changed", change, False, False),
            ("a value changed in the log alone", change, True, False),
        ]
        for name, act, keep_open, same in cases:
            with self.subTest(name):
                before = open(self.registry, "rb").read()
                db = sqlite3.connect(self.registry)
                try:
                    if keep_open:
                        # As a running program holds it: a store is left in
                        # rollback mode at exit and put in WAL mode when opened.
                        db.execute("PRAGMA journal_mode = WAL")
                        db.execute("PRAGMA wal_autocheckpoint = 0")
                    act(db)
                    if not keep_open:
                        db.close()
                    self.assertEqual(self.stores("snapshot") == first, same)
                    if keep_open:
                        self.assertTrue(os.path.exists(self.registry + "-wal"))
                finally:
                    db.close()
                if same and not keep_open:
                    self.assertNotEqual(open(self.registry, "rb").read(), before)
                if not same:
                    db = sqlite3.connect(self.registry)
                    db.execute("UPDATE vals SET data = ? WHERE key = ? AND name = 'v'", (original, key))
                    db.commit()
                    db.close()
                    self.assertEqual(self.stores("snapshot"), first)
        # Any other file is compared by its bytes.
        kept = os.path.join(os.environ["XDG_DATA_HOME"], "qthost", "kept")
        os.chmod(kept, 0o640)
        with open(kept, "ab") as f:
            f.write(b"!")
        self.assertNotEqual(self.stores("snapshot"), first)


class Display(unittest.TestCase):
    def test_window_manager_keeps_to_its_own_home(self):
        work = tempfile.mkdtemp(prefix="display-")
        self.addCleanup(shutil.rmtree, work, True)
        home, build = os.path.join(work, "home"), os.path.join(work, "build")
        # The user's own configuration would give the desktop 7 workspaces.
        os.makedirs(os.path.join(home, ".config", "openbox"))
        with open("/etc/xdg/openbox/rc.xml") as f:
            rc = f.read()
        start = rc.index("<desktops>")
        rc = rc[:start] + rc[start:].replace("<number>4</number>", "<number>7</number>", 1)
        with open(os.path.join(home, ".config", "openbox", "rc.xml"), "w") as f:
            f.write(rc)
        before = state([home])
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "DISPLAY"}
        env.update(HOME=home, QTHOST_BUILD_DIR=build)
        script = ("for d in $QTHOST_DISPLAYS; do for _ in $(seq 200); do"
                  " DISPLAY=$d xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q = && break; sleep 0.1; done;"
                  " DISPLAY=$d xprop -root _NET_NUMBER_OF_DESKTOPS; done")
        p = subprocess.run([os.path.join(SOURCE, "scripts", "with-display"), "--displays", "2", "sh", "-c", script],
                           env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout.split("\n")[:2], ["_NET_NUMBER_OF_DESKTOPS(CARDINAL) = 4"] * 2)
        self.assertEqual(state([home]), before)
        self.assertEqual(len(os.listdir(os.path.join(build, "display-home"))), 2)


def main(argv):
    qthost_test.run(argv, sys.modules[__name__])


if __name__ == "__main__":
    main(sys.argv)
