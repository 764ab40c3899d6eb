"""Python code that once crashed the process, one file per family of faults:
each case is a small application run by the built qthost, which must end with
the status and the Python error the case names, never a signal, a Qt abort or
a sanitizer report (robust.py runs them)."""
import sys
import unittest

import qthost_test
from behaviour import Behaviour  # noqa: F401
from calls import CrashClasses  # noqa: F401
from containers import Containers  # noqa: F401
from deletion import Deletion  # noqa: F401
from events import Events  # noqa: F401
from exit import ExitWithGlobals  # noqa: F401
from painting import Painting  # noqa: F401
from relays import Relays  # noqa: F401
from showhide import ShowAndHide  # noqa: F401

# The suite runs as several ctest tests side by side (CMakeLists.txt), so that
# none of them is a run's long pole: "--part NAME" runs the families of one
# part, "--part rest" every family that no part names.
PARTS = {
    "containers": ["Containers"],
    "events": ["Events", "ShowAndHide"],
}


def families():
    module = sys.modules[__name__]
    return [name for name, value in vars(module).items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase) and value.__module__ != "robust"]


def main(argv):
    if len(argv) > 2 and argv[1] == "--part":
        named = [n for names in PARTS.values() for n in names]
        if argv[2] != "rest" and argv[2] not in PARTS:
            sys.exit("no part %r: %s or rest" % (argv[2], ", ".join(PARTS)))
        chosen = PARTS.get(argv[2]) or [n for n in families() if n not in named]
        argv = argv[:1] + chosen + argv[3:]
    qthost_test.run(argv)
