"""QApplication: the argument list Qt consumes, the loop hooks, SystemExit
from a slot, and release before its widgets; each case in its own qthost."""
import textwrap
import unittest

import qthost_test

PRELUDE = "import builtins, sys\nfrom qt import *\n"


def run_app(body):
    src = PRELUDE + "def main(argv):\n" + textwrap.indent(textwrap.dedent(body), "    ")
    return qthost_test.run_qthost(qthost_test.make_app({"main.py": src}), timeout=30)


class Application(unittest.TestCase):
    def test_arguments(self):
        rows = [(["p", "-style", "fusion", "a", "-reverse", "b"], ["p", "a", "b"]),
                (["p", "-session=x", "-stylesheet", "s"], ["p", "-stylesheet", "s"]),
                ([], [])]
        for given, left in rows:
            with self.subTest(given):
                r = run_app(f"""
                    args = {given!r}
                    keep = args
                    a = QApplication(args)
                    print(args, keep is args)
                """)
                self.assertEqual(r.stdout.strip(), f"{left!r} True", r.stderr)

    def test_constructor_errors(self):
        r = run_app("""
            print(QApplication.sendEvent(QObject(), QCustomEvent(1000)))
            for args in [("a",), [1], []]:
                try:
                    QApplication(args) if args != [] else None
                except Exception as e:
                    print(type(e).__name__, e)
        """)
        self.assertEqual(r.stdout.splitlines()[0], "False", r.stderr)  # no application yet
        self.assertIn("TypeError Argument 1 of QApplication() has an invalid type", r.stdout, r.stderr)
        self.assertIn("TypeError argument 0 of QApplication() must be a str, not int", r.stdout, r.stderr)

    def test_hooks_once_per_loop_and_exception_cleared(self):
        r = run_app("""
            calls = []
            builtins.__qtcQAppHook__ = lambda: calls.append("app")
            builtins.__qtcPreEventLoopHook__ = lambda: calls.append("pre")
            def post():
                calls.append("post")
                raise ValueError("hook")
            builtins.__qtcPostEventLoopHook__ = post
            a = QApplication(["p"])
            codes = [4, 3]
            def stop(): QApplication.exit(codes[-1])
            QObject.connect(a, "2guiThreadAwake()", stop)
            for _ in range(2):
                print(a.exec_loop())
                codes.pop()
            print(calls)
        """)
        self.assertEqual(r.stdout.split(), ["3", "4", "['app',", "'pre',", "'post',", "'pre',", "'post']"], r.stderr)
        self.assertIn("ValueError: hook", r.stderr)

    def test_sys_exit_in_a_slot(self):
        r = run_app("""
            builtins.__qtcPostEventLoopHook__ = lambda: print("post")
            a = QApplication(["p"])
            def stop(): sys.exit(7)
            QObject.connect(a, "2guiThreadAwake()", stop)
            try:
                a.exec_loop()
            except SystemExit as e:
                print("SystemExit", e.code)
                raise
        """)
        self.assertEqual(r.stdout.split(), ["post", "SystemExit", "7"], r.stderr)
        self.assertEqual(r.returncode, 7)

    def test_widgets_and_release_before_them(self):
        r = run_app("""
            a = QApplication(["p"])
            w, child = QWidget(), None
            child = QWidget(w)
            tops = QApplication.topLevelWidgets()
            print(tops == [w], tops[0] is w, w in QApplication.allWidgets(), child in QApplication.allWidgets())
            del a
            import gc; gc.collect()
            try:
                w.show()
            except RuntimeError as e:
                print(e)
        """)
        self.assertEqual(r.stdout.splitlines(), ["True True True True", "Underlying C/C++ object has been deleted"],
                         r.stderr)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_second_application_after_the_first(self):
        # The first looked for pending events (GLib then holds its sources
        # until the next look) and left a window, a timer and the clipboard.
        r = run_app("""
            import gc
            a = QApplication(["p"])
            QTimer.singleShot(0, a, "2destroyed()")  # the signal alone ends nothing
            a.processEvents()
            qApp.processEvents()
            w, t, cb = QLineEdit(None), QTimer(), QApplication.clipboard()
            w.show()
            t.start(5)
            cb.setText("first")
            a.processEvents()
            print("pending", a.hasPendingEvents())
            del a; gc.collect()
            b = QApplication(["p"])
            for _ in range(5):
                b.processEvents()
            qApp.processEvents()
            for name, call in [("window", w.show), ("clipboard", cb.text), ("timer", t.stop)]:
                try:
                    call()
                    print(name, "works")
                except RuntimeError as e:
                    print(name, e)
            stop = lambda: QApplication.exit(4)
            QTimer.singleShot(10, stop)
            print("loop", b.exec_loop())
        """)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), [
            "pending True",
            "window Underlying C/C++ object has been deleted",
            "clipboard Underlying C/C++ object has been deleted",
            "timer works",
            "loop 4",
        ], r.stderr)

    def test_let_go_inside_a_loop_running_on_it(self):
        # The last reference goes (from a slot, or with a delivered event's
        # data) or deleteLater comes due inside a dialog's loop: the loop
        # runs on, the application goes when control is back here.
        ways = {"released": "held.clear(); gc.collect()",
                "deleteLater": "QTimer.singleShot(0, held[0], '1deleteLater()')",
                "event data": "postThreadEvent(d, QCustomEvent(1001, held.pop()))"}
        for way, let_go in ways.items():
            with self.subTest(way):
                r = run_app(f"""
                    import gc
                    held = [QApplication(["p"])]
                    d = QDialog(None)
                    def drop():
                        {let_go}
                        # Armed one pass later, so that a deleteLater the
                        # let-go armed has come due first, however late the
                        # timers fire on a loaded machine.
                        QTimer.singleShot(0, lambda: QTimer.singleShot(20, finish))
                    def finish():
                        try:
                            QApplication(["p"])
                        except RuntimeError as e:
                            print("inside", e)
                        d.done(2)
                    QTimer.singleShot(0, drop)
                    print("dialog", d.exec_loop())
                    try:
                        d.show()
                    except RuntimeError as e:
                        print("after", e)
                    b = QApplication(["p"])
                    stop = lambda: QApplication.exit(5)
                    QTimer.singleShot(10, stop)
                    print("loop", b.exec_loop())
                """)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.splitlines(), [
                    "inside A QApplication object already exists",
                    "dialog 2",
                    "after Underlying C/C++ object has been deleted",
                    "loop 5",
                ], r.stderr)

    def test_application_wide_settings(self):
        r = run_app("""
            # before the application: values, and calls that do nothing
            print(type(QApplication.font()).__name__, type(QApplication.palette()).__name__)
            QApplication.restoreOverrideCursor()
            a = QApplication(["p"])
            QApplication.setFont(QFont("Sans", 23), True)
            w = QWidget()
            print("font", QApplication.font().pointSize(), QApplication.font(w).pointSize(), w.font().pointSize())
            w.setPaletteForegroundColor(QColor(1, 2, 3))
            QApplication.setPalette(w.palette(), True)
            other = QWidget()
            other.setPalette(QApplication.palette(None))
            rgb = lambda c: (c.red(), c.green(), c.blue())
            print("palette", rgb(QWidget().paletteForegroundColor()), rgb(other.paletteForegroundColor()))
            QApplication.setOverrideCursor(w.cursor())
            QApplication.setOverrideCursor(w.cursor(), True)
            QApplication.restoreOverrideCursor()
            QApplication.restoreOverrideCursor()
            effects = []
            for general in (False, True):
                QApplication.setEffectEnabled(Qt.UI_General, general)
                QApplication.setEffectEnabled(Qt.UI_AnimateMenu)
                effects.append(QApplication.isEffectEnabled(Qt.UI_AnimateMenu))
            QApplication.setEffectEnabled(6)
            print("effects", effects, QApplication.isEffectEnabled(6))
            print("translate", str(a.translate("ctx", "h\u00e9llo")), str(a.translate("ctx", "x", "why", 1)))
            for _ in range(20):
                a.processEvents()
            idle = a.hasPendingEvents()
            postThreadEvent(QObject(a), QCustomEvent(1001))
            posted = a.hasPendingEvents()
            a.processEvents()
            print("pending", idle, posted, a.hasPendingEvents())
        """)
        self.assertEqual(r.stdout.splitlines(), [
            "QFont QPalette",
            "font 23 23 23",
            "palette (1, 2, 3) (1, 2, 3)",
            "effects [False, True] False",
            "translate h\u00e9llo x",
            "pending False True False",
        ], r.stderr)


def main(argv):
    qthost_test.run(argv)
