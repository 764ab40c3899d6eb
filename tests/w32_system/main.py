"""_w32 system, shell and console functions."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

import _w32
import qthost_test
from qthost_test import make_app, run_qthost, wait_until

EPOCH_DIFFERENCE = 11644473600  # seconds from 1601-01-01 to 1970-01-01


def filetime(low, high):
    return ((high & 0xFFFFFFFF) << 32) | (low & 0xFFFFFFFF)


class System(unittest.TestCase):
    def test_version_module_and_temp_path(self):
        self.assertEqual(_w32.GetVersionEx(), (5, 1, 2600, 2, "Service Pack 3"))
        self.assertEqual(_w32.Win32GetModuleHandle(), "_00004000_p_void")
        self.assertEqual(_w32.Win32GetTempPath(), os.path.join(os.environ.get("TMPDIR") or "/tmp", ""))

    def test_temp_path_follows_tmpdir(self):
        app = make_app({"main.py": "import _w32\ndef main(argv):\n    print(repr(_w32.Win32GetTempPath()))\n"})
        for name, value, expected in [("set", "/var/tmp", "'/var/tmp/'"), ("trailing slash", "/srv/", "'/srv/'"),
                                      ("too long", "/" + "t" * 300, "None")]:
            with self.subTest(name):
                self.assertEqual(run_qthost(app, env={"TMPDIR": value}).stdout.strip(), expected)

    def test_file_times(self):
        path = os.path.join(tempfile.mkdtemp(), "f")
        with open(path, "w") as f:
            f.write("x")
        os.utime(path, ns=(1_600_000_000_123_456_700, 1_500_000_000_987_654_300))
        halves = _w32.Win32GetFileTime(path)
        self.assertEqual(len(halves), 6)
        self.assertTrue(all(-2 ** 31 <= h < 2 ** 31 for h in halves), "signed 32-bit halves")
        created, accessed, written = (filetime(*halves[i:i + 2]) for i in (0, 2, 4))
        self.assertEqual(accessed, (1_600_000_000 + EPOCH_DIFFERENCE) * 10 ** 7 + 1_234_567)
        self.assertEqual(written, (1_500_000_000 + EPOCH_DIFFERENCE) * 10 ** 7 + 9_876_543)
        self.assertAlmostEqual(created / 10 ** 7 - EPOCH_DIFFERENCE, time.time(), delta=60)
        for missing in ("/nonexistent/file", os.path.dirname(path), ""):
            with self.subTest(missing=missing):
                self.assertIsNone(_w32.Win32GetFileTime(missing))

    def test_read_pipe(self):
        r, w = os.pipe()
        os.write(w, b"first\0second")
        self.assertEqual(_w32.Win32ReadPipe(r), b"first", "cut at the first zero byte")
        os.write(w, b"x" * 300)
        self.assertEqual(len(_w32.Win32ReadPipe(r)), 259)
        os.close(w)
        self.assertEqual(_w32.Win32ReadPipe(r), b"x" * 41)
        self.assertIsNone(_w32.Win32ReadPipe(r), "a closed pipe fails")
        os.close(r)
        self.assertIsNone(_w32.Win32ReadPipe(r), "a closed descriptor fails")
        self.assertEqual(_w32.GetLastError(), 6)

    def test_last_error_is_the_last_layer_call(self):
        self.assertIsNone(_w32.Win32GetFileTime("/nonexistent"))
        self.assertEqual(_w32.GetLastError(), 2)
        x = [i * i for i in range(1000)]  # interpreter work in between changes nothing
        self.assertEqual((_w32.GetLastError(), len(x)), (2, 1000))
        self.assertEqual(_w32.Win32RegQueryStringValue(9, "k", "v"), None)
        self.assertEqual(_w32.GetLastError(), 6)

    def test_ui_language_from_the_locale(self):
        app = make_app({"main.py": "import _w32\ndef main(argv):\n    print(_w32.Win32GetUserDefaultUILanguage())\n"})
        for locale, expected in [("de_DE.UTF-8", 0x0407), ("zh_CN.UTF-8", 0x0804), ("C", 0x0409),
                                 ("fr_CA@euro", 0x0C0C)]:
            with self.subTest(locale):
                out = run_qthost(app, env={"LC_ALL": locale, "LC_MESSAGES": None, "LANG": None}).stdout
                self.assertEqual(int(out), expected)

    def test_exit_process(self):
        app = make_app({"main.py": (
            "import _w32, atexit\n"
            "atexit.register(lambda: print('finalised'))\n"
            "def main(argv):\n"
            "    print('before', end='')\n"
            "    _w32.ExitProcess(int(argv[1]))\n"
            "    print('after')\n")})
        for code in (0, 7, 255):
            with self.subTest(code=code):
                proc = run_qthost(app, [str(code)])
                self.assertEqual((proc.returncode, proc.stdout), (code, "before"), "no finalisation, output kept")


class ShellExecute(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qthost-shell-")
        self.script = os.path.join(self.dir, "record")
        with open(self.script, "w") as f:
            f.write("#!/usr/bin/python3\nimport os, sys, json\n"
                    "json.dump([os.getcwd(), sys.argv[1:]], open(os.environ['RECORD_TO'], 'w'))\n")
        os.chmod(self.script, 0o755)
        self.out = os.path.join(self.dir, "out.json")
        os.environ["RECORD_TO"] = self.out

    def recorded(self):
        import json
        self.assertTrue(wait_until(lambda: os.path.exists(self.out) and os.path.getsize(self.out)))
        time.sleep(0.1)
        with open(self.out) as f:
            return json.load(f)

    def test_program_with_windows_argument_rules(self):
        params = r'plain "two words" a\"b "c\\" d;$(rm -rf x) `x` *'
        self.assertEqual(_w32.ShellExecute(0, "open", self.script, params, "/tmp", 1), 42)
        self.assertEqual(self.recorded(), ["/tmp", ["plain", "two words", 'a"b', "c\\", "d;$(rm", "-rf", "x)",
                                                    "`x`", "*"]])

    def test_unicode_and_relative_to_the_directory(self):
        self.assertEqual(_w32.ShellExecuteUnicode(0, "", "record", "ünï", self.dir, 1), 42)
        self.assertEqual(self.recorded(), [self.dir, ["ünï"]])

    def test_failure_codes(self):
        cases = [
            ("missing file", (0, "open", "/nonexistent/program", "", "", 1), 2),
            ("missing bare name", (0, "open", "no-such-program-qthost", "", "", 1), 2),
            ("missing directory", (0, "open", self.script, "", "/nonexistent", 1), 3),
            ("unknown verb", (0, "frobnicate", self.script, "", "", 1), 31),
            ("empty file", (0, "open", "", "", "", 1), 2),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(_w32.ShellExecute(*args), expected)
        self.assertFalse(os.path.exists(self.out))

    def test_document_goes_to_its_handler(self):
        data = tempfile.mkdtemp(prefix="qthost-xdg-")
        apps = os.path.join(data, "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "qthost-record.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Record\nExec={self.script} %f\n"
                    "MimeType=text/plain;\n")
        with open(os.path.join(apps, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=qthost-record.desktop\n")
        doc = os.path.join(self.dir, "note.txt")
        with open(doc, "w") as f:
            f.write("hello\n")
        env = dict(os.environ, XDG_DATA_HOME=data, XDG_DATA_DIRS=data + ":/usr/share",
                   XDG_CONFIG_HOME=data, XDG_CURRENT_DESKTOP="X-Generic")
        app = make_app({"main.py": f"import _w32\ndef main(argv):\n    print(_w32.ShellExecute(0, 'open', {doc!r}, '', '', 1))\n"})
        proc = run_qthost(app, env=env)
        self.assertEqual(proc.stdout.strip(), "42", proc.stderr)
        self.assertEqual(self.recorded()[1], [doc])


class Console(unittest.TestCase):
    def run_detached(self, source, **kwargs):
        app = make_app({"main.py": source})
        return subprocess.run([qthost_test.QTHOST], cwd=app, capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL, **kwargs)

    def test_new_console_when_there_is_none(self):
        source = ("import _w32, os, sys, time\n"
                  "def main(argv):\n"
                  "    print('to the pipe', flush=True)\n"
                  "    r = _w32.Win32AllocConsole()\n"
                  "    found = None\n"
                  "    for _ in range(200):\n"
                  "        found = found or _w32.Win32FindWindowByCaption('Console')\n"
                  "        time.sleep(0.05 * (found is None))\n"
                  "    sys.stderr.write('to the console\\n')\n"
                  "    print(r, os.isatty(1), os.isatty(2), file=open(argv[1], 'w'))\n"
                  "    print(_w32.Win32AllocConsole(), found is not None, file=open(argv[1], 'a'))\n")
        result = os.path.join(tempfile.mkdtemp(), "result")
        app = make_app({"main.py": source})
        proc = subprocess.run([qthost_test.QTHOST, result], cwd=app, capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout, "to the pipe\n", "output before the call is not lost")
        with open(result) as f:
            self.assertEqual(f.read().split(), ["1", "True", "True", "0", "True"])
        # The console's terminal closes on its own once the program has gone;
        # wait for it, so its window does not disturb the next test's.
        wait_until(lambda: subprocess.run(["pgrep", "-f", "xterm -T Console"], capture_output=True).returncode != 0, 10)

    def test_refused_with_a_terminal(self):
        import pty
        app = make_app({"main.py": "import _w32\ndef main(argv):\n    print('result', _w32.Win32AllocConsole())\n"})
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(app)
            os.execv(qthost_test.QTHOST, [qthost_test.QTHOST])
        out = b""
        while True:
            try:
                chunk = os.read(fd, 1024)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        os.waitpid(pid, 0)
        self.assertIn(b"result 0", out)


def main(argv):
    qthost_test.run(argv)
