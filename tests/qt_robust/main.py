"""Python code that once crashed the process, one file per family of faults:
each case is a small application run by the built qthost, which must end with
the status and the Python error the case names, never a signal, a Qt abort or
a sanitizer report (robust.py runs them)."""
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


def main(argv):
    qthost_test.run(argv)
