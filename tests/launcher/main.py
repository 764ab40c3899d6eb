"""Start-up, search path and exit codes of the launcher, run against the built qthost."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

import qthost_test
from qthost_test import make_app, run_qthost

REPORT = """
import sys
def main(argv):
    '''doc'''
    print(repr(argv))
    print(sys.flags.optimize, main.__doc__ is None, 'site' in sys.modules)
    print(repr(sys.path))
"""


def report(app_dir, args=(), env=None):
    proc = run_qthost(app_dir, args, env)
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.splitlines()
    return eval(lines[0]), lines[1].split(), eval(lines[2])


class Arguments(unittest.TestCase):
    def test_argv(self):
        app = make_app({"main.py": REPORT})
        cases = [
            ("no arguments", [], ["-c"]),
            ("interpreter-like options", ["-O", "-c", "-S"], ["-c", "-O", "-c", "-S"]),
            ("plain and spaced", ["a b", "", "ü"], ["-c", "a b", "", "ü"]),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(report(app, args)[0], expected)


class Configuration(unittest.TestCase):
    def test_optimisation_and_site(self):
        app = make_app({"main.py": REPORT})
        cases = [
            ("unset", None, ["1", "False", "False"]),
            ("raised to 2", "2", ["2", "True", "False"]),
            ("never lowered", "0", ["1", "False", "False"]),
        ]
        for name, value, expected in cases:
            with self.subTest(name):
                self.assertEqual(report(app, env={"PYTHONOPTIMIZE": value})[1], expected)

    def test_asserts_dropped(self):
        app = make_app({"main.py": "def main(argv):\n    assert False, 'kept'\n"})
        self.assertEqual(run_qthost(app).returncode, 0)


# What python3 -S -O shows of the standard library's frozen modules.
FROZEN = """
import os  # before genericpath, which python3 cannot import first either
import abc, codecs, genericpath, inspect, io, stat, sys
def main(argv):
    for m in (os, os.path, codecs, io, stat, abc, genericpath):
        print(m.__name__, getattr(m, "__file__", None))
    print(sys._stdlib_dir, os.path.dirname(os.__file__))
    print(inspect.getsourcefile(os), inspect.getsourcefile(codecs))
"""

# What the variables of the interpreter's front end would change.
FRONT_END = """
import faulthandler, os, subprocess, sys, tracemalloc
def main(argv):
    f = sys.flags
    print(type(sys.stdout.buffer).__name__, sys.stdout.write_through, sys.stdout.encoding, sys.warnoptions,
          faulthandler.is_enabled(), tracemalloc.is_tracing(), f.dev_mode, f.inspect, f.safe_path, f.utf8_mode,
          f.int_max_str_digits, f.ignore_environment, subprocess._args_from_interpreter_flags())
    print(sys.flags.debug, sys.flags.verbose, sys.flags.hash_randomization, hash("text"), sys.dont_write_bytecode,
          sys.pycache_prefix)
    print(os.environ.get(argv[1]) if len(argv) > 1 else None)
"""


class StandardLibrary(unittest.TestCase):
    def test_frozen_modules_as_in_python3(self):
        proc = run_qthost(make_app({"main.py": FROZEN}))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        python3 = subprocess.run(["/usr/bin/python3", "-S", "-O", "-c", FROZEN + "main([])"],
                                 capture_output=True, text=True, env={"PATH": os.environ["PATH"]})
        self.assertEqual(proc.stdout, python3.stdout)
        self.assertNotIn("None", proc.stdout)


FRONT_END_NAMES = ("PYTHONUNBUFFERED PYTHONWARNINGS PYTHONFAULTHANDLER PYTHONTRACEMALLOC PYTHONDEVMODE PYTHONINSPECT "
                   "PYTHONSAFEPATH PYTHONUTF8 PYTHONIOENCODING PYTHONINTMAXSTRDIGITS PYTHONDEBUG PYTHONVERBOSE "
                   "PYTHONHASHSEED PYTHONDONTWRITEBYTECODE").split()


class Environment(unittest.TestCase):
    def run_report(self, env, name=None):
        """The report's lines, run with `env` on top of an environment without
        any of the variables (the one the suite was started from may have them)."""
        proc = run_qthost(make_app({"main.py": FRONT_END}), [name] if name else [],
                          dict(dict.fromkeys(FRONT_END_NAMES), **env))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.splitlines()

    def test_front_end_variables_have_no_effect(self):
        plain, _, _ = self.run_report({})
        utf8 = "0" if plain.split()[9] == "1" else "1"  # sys.flags.utf8_mode turned the other way
        cases = [
            ("PYTHONUNBUFFERED", "1"), ("PYTHONWARNINGS", "error"), ("PYTHONFAULTHANDLER", "1"),
            ("PYTHONTRACEMALLOC", "5"), ("PYTHONDEVMODE", "1"), ("PYTHONINSPECT", "1"), ("PYTHONSAFEPATH", "1"),
            ("PYTHONUTF8", utf8), ("PYTHONIOENCODING", "latin-1"), ("PYTHONINTMAXSTRDIGITS", "640"),
        ]
        for name, value in cases:
            with self.subTest(name):
                # No effect, and the program still reads the variable.
                lines = self.run_report({name: value}, name)
                self.assertEqual([lines[0], lines[2]], [plain, value])
        self.assertIn(" 0 ['-O', '-S']", plain)  # read its environment, as child interpreters are told

    def test_honoured_variables(self):
        seeded = self.run_report({"PYTHONHASHSEED": "0"})[1].split()[3]
        cache = str(os.environ.get("PYTHONPYCACHEPREFIX"))  # the suite's own
        cases = [
            # debug, verbose, hash randomisation, a hash (None: any), no writing, cache folder
            ("plain", {}, ["0", "0", "1", None, "False", cache]),
            ("debug and verbose raised", {"PYTHONDEBUG": "1", "PYTHONVERBOSE": "2"},
             ["1", "2", "1", None, "False", cache]),
            ("fixed hash seed", {"PYTHONHASHSEED": "0"}, ["0", "0", "0", seeded, "False", cache]),
            ("refused hash seed", {"PYTHONHASHSEED": "-1"}, ["0", "0", "1", None, "False", cache]),
            ("compiled modules", {"PYTHONDONTWRITEBYTECODE": "1", "PYTHONPYCACHEPREFIX": "/nowhere"},
             ["0", "0", "1", None, "True", "/nowhere"]),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                got = self.run_report(env)[1].split()
                self.assertEqual(got, [g if e is None else e for g, e in zip(got, expected)])


# What an interpreter shows of its flags and its environment: the main one's
# line, then a subinterpreter's.
INTERPRETERS = r"""
import _xxsubinterpreters, os
SHOW = '''
import asyncio, os, subprocess, sys
loop = asyncio.new_event_loop()
shown = (tuple(sys.flags), subprocess._args_from_interpreter_flags(), loop.get_debug())
os.write(FD, repr(shown).encode() + b"\\n")
loop.close()
'''
def main(argv):
    read, write = os.pipe()
    exec(SHOW, {"FD": write})
    sub = _xxsubinterpreters.create()
    _xxsubinterpreters.run_string(sub, SHOW, {"FD": write})
    _xxsubinterpreters.destroy(sub)
    os.close(write)
    print(os.read(read, 65536).decode(), end="")
"""


class Subinterpreters(unittest.TestCase):
    def test_a_subinterpreter_shows_the_main_ones_flags(self):
        for name, debug in (("plain", None), ("asyncio debugging", "1")):
            with self.subTest(name):
                proc = run_qthost(make_app({"main.py": INTERPRETERS}), env={"PYTHONASYNCIODEBUG": debug})
                self.assertEqual(proc.returncode, 0, proc.stderr)
                main, sub = [eval(line) for line in proc.stdout.splitlines()]
                self.assertEqual(sub, main)
                flags, child_options, loop_debug = sub
                self.assertEqual(flags[7], 0)  # ignore_environment, as under python3
                self.assertNotIn("-E", child_options)
                self.assertEqual(loop_debug, debug is not None)


class SearchPath(unittest.TestCase):
    def test_order(self):
        app = make_app({"main.py": REPORT})
        extra = tempfile.mkdtemp()
        path = report(app, env={"PYTHONPATH": extra + ":rel"})[2]
        exe_dir = os.path.dirname(os.path.realpath(qthost_test.QTHOST))
        self.assertEqual(path[:4], [os.path.realpath(app), extra, os.path.join(os.path.realpath(app), "rel"),
                                    os.path.join(exe_dir, "qthost.zip")])
        self.assertEqual(path[-1], exe_dir)
        stdlib = [p for p in path if os.path.isfile(os.path.join(p, "os.py"))]
        self.assertEqual(len(stdlib), 1)
        self.assertLess(path.index(stdlib[0]), len(path) - 1)

    def test_main_in_current_directory_wins(self):
        app = make_app({"main.py": "def main(argv):\n    print('here')\n"})
        other = make_app({"main.py": "def main(argv):\n    print('elsewhere')\n"})
        proc = run_qthost(app, env={"PYTHONPATH": other})
        self.assertEqual(proc.stdout.strip(), "here")

    def test_archive_named_after_executable(self):
        host_dir = tempfile.mkdtemp()
        exe = os.path.join(host_dir, "apphost")
        try:
            os.link(qthost_test.QTHOST, exe)
        except OSError:
            shutil.copy2(qthost_test.QTHOST, exe)
        with zipfile.ZipFile(os.path.join(host_dir, "apphost.zip"), "w") as z:
            z.writestr("zipped.py", "VALUE = 'from the archive'\n")
        app = make_app({"main.py": "import zipped\ndef main(argv):\n    print(zipped.VALUE)\n"})
        proc = run_qthost(app, executable=exe)
        self.assertEqual((proc.returncode, proc.stdout.strip()), (0, "from the archive"), proc.stderr)


def snapshot(folder):
    """{relative path: bytes} of every file below folder (None for a folder)."""
    files = {}
    for top, dirs, names in os.walk(folder):
        for d in dirs:
            files[os.path.relpath(os.path.join(top, d), folder)] = None
        for n in names:
            with open(os.path.join(top, n), "rb") as f:
                files[os.path.relpath(os.path.join(top, n), folder)] = f.read()
    return files


class RegistryPath(unittest.TestCase):
    def test_python_path_values_per_user_then_per_machine(self):
        folder = tempfile.mkdtemp(prefix="qthost-reg-")
        env = {"QTHOST_REGISTRY_DIR": folder}
        key = r"Software\Python\PythonCore\\PythonPath"  # the version component is empty
        # Subkeys come in the registry's order (case-folded names), before the
        # key's own value; names match whatever their case.
        writer = make_app({"main.py": (
            "import _w32\n"
            "def main(argv):\n"
            f"    key = {key!r}\n"
            "    for root, sub, value in [(1, '', '/u/one;/u/two'), (1, '\\\\b', '/u/b;;'),\n"
            "                             (1, '\\\\A', '/u/a'), (0, '', '/m/one')]:\n"
            "        path = (key if root else key.upper()) + sub\n"
            "        if not (_w32.Win32RegCreateKey(root, path) and\n"
            "                _w32.Win32RegSetStringValue(root, path, '', value)):\n"
            "            raise SystemExit('not written')\n")})
        proc = run_qthost(writer, env=env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        path = report(make_app({"main.py": REPORT}), env=env)[2]
        start = path.index("/u/a")
        self.assertEqual(path[start - 1][-4:], ".zip")
        self.assertEqual(path[start:start + 5], ["/u/a", "/u/b", "/u/one", "/u/two", "/m/one"])

        # Reading them loads neither the modules library nor the toolkit, and
        # leaves the stores as they were, byte for byte, with no files added.
        before = snapshot(folder)
        maps = run_qthost(make_app({"main.py": "def main(argv):\n    print(open('/proc/self/maps').read())\n"}),
                          env=env)
        self.assertEqual(maps.returncode, 0, maps.stderr)
        self.assertNotIn("libqthost_modules", maps.stdout)
        self.assertNotIn("libQt6", maps.stdout)
        self.assertEqual(snapshot(folder), before)

    def test_unreadable_stores_add_nothing(self):
        app = make_app({"main.py": REPORT})
        plain = report(app, env={"QTHOST_REGISTRY_DIR": tempfile.mkdtemp()})[2]
        for name, content in [("not a database", b"not SQLite at all"), ("empty file", b"")]:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="qthost-reg-")
                with open(os.path.join(folder, "HKEY_CURRENT_USER.sqlite"), "wb") as f:
                    f.write(content)
                self.assertEqual(report(app, env={"QTHOST_REGISTRY_DIR": folder})[2], plain)

    def test_no_store_is_created_by_starting(self):
        folder = tempfile.mkdtemp(prefix="qthost-reg-")
        report(make_app({"main.py": REPORT}), env={"QTHOST_REGISTRY_DIR": folder})
        self.assertEqual(os.listdir(folder), [])


class ExitCodes(unittest.TestCase):
    def test_outcomes(self):
        cases = [
            ("normal return", "def main(argv):\n    pass\n", 0, ""),
            ("sys.exit(3)", "import sys\ndef main(argv):\n    sys.exit(3)\n", 3, ""),
            ("sys.exit(None)", "import sys\ndef main(argv):\n    sys.exit(None)\n", 0, ""),
            ("sys.exit(text)", "import sys\ndef main(argv):\n    sys.exit('bye now')\n", 1, "bye now"),
            ("uncaught exception", "def main(argv):\n    raise ValueError('boom')\n", 1,
             "ValueError: boom"),
            ("no main function", "x = 1\n", 1, "AttributeError"),
            ("syntax error", "def main(argv:\n", 1, "SyntaxError"),
            ("not UTF-8", b"x = '\xff'\ndef main(argv):\n    pass\n", 1, "SyntaxError"),
        ]
        for name, source, code, stderr in cases:
            with self.subTest(name):
                proc = run_qthost(make_app({"main.py": source}))
                self.assertEqual(proc.returncode, code, proc.stderr)
                self.assertIn(stderr, proc.stderr)
                if code == 1 and "exception" in name:
                    self.assertIn("Traceback", proc.stderr)

    def test_missing_main(self):
        proc = run_qthost(tempfile.mkdtemp())
        self.assertEqual(proc.returncode, 1)
        self.assertIn("No module named 'main'", proc.stderr)

    @unittest.skipIf(os.geteuid() == 0, "root reads files whatever their mode")
    def test_unreadable_main(self):
        app = make_app({"main.py": "def main(argv):\n    pass\n"})
        os.chmod(os.path.join(app, "main.py"), 0)
        proc = run_qthost(app)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("PermissionError", proc.stderr)

    def test_finalisation_runs_exit_handlers_once(self):
        source = ("import atexit, sys\n"
                  "atexit.register(lambda: print('finalised'))\n"
                  "def main(argv):\n    sys.exit(int(argv[1]))\n")
        for status in ("0", "5"):
            with self.subTest(status=status):
                proc = run_qthost(make_app({"main.py": source}), [status])
                self.assertEqual((proc.returncode, proc.stdout), (int(status), "finalised\n"))


class ObjectMemory(unittest.TestCase):
    # Fills of small objects, each freed before the next: the page faults
    # and the mapped size the first, the second (the same size) and the
    # third (far more than is kept) cost, then what the third left mapped.
    FILLS = ("import resource\n"
             "def faults():\n"
             "    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt\n"
             "def mapped():\n"
             "    with open('/proc/self/statm') as f:\n"
             "        return int(f.read().split()[0]) * resource.getpagesize() >> 20\n"
             "def fill(n):\n"
             "    before, size = faults(), mapped()\n"
             "    objects = None\n"
             "    for i in range(n):\n"
             "        objects = (i, objects)\n"
             "    print(faults() - before, mapped() - size)\n"
             "    del objects\n"
             "def main(argv):\n"
             "    fill(300000)\n"
             "    fill(300000)\n"
             "    size = mapped()\n"
             "    fill(2000000)\n"
             "    print(mapped() - size, 0)\n")

    def test_freed_arenas_are_reused_and_the_excess_given_back(self):
        proc = run_qthost(make_app({"main.py": self.FILLS}))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        rows = [tuple(map(int, line.split())) for line in proc.stdout.splitlines()]
        (first, _), (second, _), (_, grown), (left, _) = rows
        self.assertGreater(first, 2000)  # some 30 MiB of new pages
        self.assertLess(second, first // 10)
        self.assertGreater(grown, 150)
        self.assertLessEqual(left, 64 + 8)


def main(argv):
    qthost_test.run(argv)


class ModulesLoadedOnImport(unittest.TestCase):
    MAPS = ("def loaded():\n"
            "    with open('/proc/self/maps') as f:\n"
            "        return 'libQt6Core' in f.read()\n"
            "def main(argv):\n"
            "    print(loaded())\n"
            "    import %s\n"
            "    print(loaded())\n")

    def test_toolkit_loaded_by_the_first_import_of_a_host_module(self):
        for module in ("qt", "_w32", "_w32ssl", "libsip"):
            with self.subTest(module):
                proc = run_qthost(make_app({"main.py": self.MAPS % module}))
                self.assertEqual((proc.returncode, proc.stdout.split()), (0, ["False", "True"]), proc.stderr)

    def test_missing_modules_library_is_an_import_error(self):
        lone = tempfile.mkdtemp(prefix="qthost-lone-")
        shutil.copy(qthost_test.QTHOST, lone)
        source = ("def main(argv):\n"
                  "    for name in ('_w32', 'libqtc'):\n"
                  "        try:\n"
                  "            __import__(name)\n"
                  "        except ImportError as e:\n"
                  "            print(e)\n")
        proc = run_qthost(make_app({"main.py": source}), executable=os.path.join(lone, "qthost"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        lines = proc.stdout.splitlines()
        self.assertEqual(len(lines), 2, proc.stdout)
        for name, line in zip(("_w32", "libqtc"), lines):
            self.assertIn("cannot load the host's modules for " + name, line)
            self.assertIn("libqthost_modules.so", line)
