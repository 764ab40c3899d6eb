"""QDialog runs inside qthost: the modal loop and its hooks, done, accept and
reject reached from Qt's own calls (Escape, the default button), the result
code, the extension the dialog owns, and dialogs that go while they run."""
import builtins
import gc
import os
import subprocess
import unittest
import weakref

import qthost_test
from qthost_test import DELETED, error
import qtgui
import userinput
from qtgui import STRAY, Later, settle
from qt import *

app = QApplication(["qt_dialog"])


def run_modal(dialog, when_active=None, keys=(), watchdog_ms=8000):
    """exec_loop of `dialog`; once it is the active window, `when_active`
    runs and `keys` are typed for real."""
    def act():
        if when_active:
            when_active()
        if keys:
            subprocess.Popen(["xdotool", "key", "--delay", "80"] + list(keys))
    return qtgui.run_modal(dialog, act, watchdog_ms)


def run_static(call, keys=(), watchdog_ms=8000):
    """Runs a static dialog `call`; once its dialog is the active window,
    `keys` are typed for real (each item one xdotool command's arguments).
    A watchdog hides a dialog still open, which cancels it."""
    state = {"typed": False, "stray": False}
    def act():
        w = app.activeWindow()
        if w is None or not w.isVisible():
            return False
        state["typed"] = True
        # A moment for the dialog to give its first widget the focus.
        subprocess.Popen(["sh", "-c", "; ".join(["sleep 0.3"] + ["xdotool " + k for k in keys])])
        return True
    def watchdog():
        w = app.activeWindow()
        if w is not None:
            state["stray"] = True
            w.hide()
    helpers = [Later(100, act, repeat=True), Later(watchdog_ms, watchdog)]
    try:
        result = call()
    finally:
        for h in helpers:
            h.timer.stop()
    if state["stray"]:
        raise AssertionError("the dialog was still open when the watchdog ran")
    return result


class Hooks:
    def __init__(self, log, tag=""):
        self.log, self.tag = log, tag

    def __enter__(self):
        builtins.__qtcPreEventLoopHook__ = lambda: self.log.append("pre" + self.tag)
        builtins.__qtcPostEventLoopHook__ = lambda: self.log.append("post" + self.tag)
        return self

    def __exit__(self, *exc):
        del builtins.__qtcPreEventLoopHook__, builtins.__qtcPostEventLoopHook__


class ResultTest(unittest.TestCase):
    def test_result_state_and_sizes(self):
        d = QDialog()
        self.assertEqual((QDialog.Accepted, QDialog.Rejected), (1, 0))
        for code in (7, 0, -1, 2**31 - 1, -2**31):
            with self.subTest(code):
                d.setResult(code)
                self.assertEqual(d.result(), code)
        self.assertEqual(d.testWState(0), 0)
        d.resize(QSize(210, 130))
        by_size = (d.width(), d.height())
        d.resize(210, 130)
        self.assertEqual((d.width(), d.height()), by_size)
        # None fits the size form's type check; refusing it ends the search.
        self.assertEqual(error(lambda: d.resize(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        self.assertIsInstance(d.sizeHint(), QSize)
        self.assertIsNotNone(error(lambda: QDialog.keyPressEvent(d, None)))

    def test_modeless_show_and_hide(self):
        d = QDialog(None, "modeless", 0)
        d.show()
        settle()
        self.assertTrue(d.isVisible())
        d.hide()
        self.assertFalse(d.isVisible())

    def test_parent_keeps_dialog_alive(self):
        top = QWidget(None)
        class Kept(QDialog):
            pass
        d = Kept(top, "kept")
        d.tag = "still here"
        ref = weakref.ref(d)
        del d
        gc.collect()
        self.assertEqual(ref().tag, "still here")   # the parent holds the instance
        del top
        gc.collect()
        self.assertIsNone(ref())


class ExecLoopTest(unittest.TestCase):
    def test_done_from_a_timer_returns_its_code_between_the_hooks(self):
        log = []
        d = QDialog(None, "d", 1)
        timer = Later(100, lambda: (log.append("done"), QDialog.done(d, 5)))
        with Hooks(log):
            self.assertEqual(d.exec_loop(), 5)
        self.assertEqual(log, ["pre", "done", "post"])
        self.assertFalse(d.isVisible())
        self.assertEqual(d.result(), 5)
        del timer

    def test_without_hooks_and_with_a_raising_hook(self):
        d = QDialog()
        keep = Later(50, lambda: QDialog.accept(d))
        self.assertEqual(d.exec_loop(), QDialog.Accepted)
        def bad():
            raise ValueError("hook fails")
        builtins.__qtcPreEventLoopHook__ = bad
        try:
            keep = Later(50, lambda: QDialog.reject(d))
            with qthost_test.stderr() as err:
                got = d.exec_loop()
        finally:
            del builtins.__qtcPreEventLoopHook__
        self.assertEqual(got, QDialog.Rejected)
        self.assertIn("hook fails", err.getvalue())
        del keep

    def test_nested_dialogs_run_their_hooks_inside_out(self):
        log = []
        outer, inner = QDialog(), QDialog()
        def open_inner():
            log.append("A open")
            keep.append(Later(50, lambda: QDialog.done(inner, 2)))
            log.append(("B", inner.exec_loop()))
            QDialog.done(outer, 3)
        keep = [Later(50, open_inner)]
        pre_post = []
        builtins.__qtcPreEventLoopHook__ = lambda: log.append("pre")
        builtins.__qtcPostEventLoopHook__ = lambda: log.append("post")
        try:
            self.assertEqual(outer.exec_loop(), 3)
        finally:
            del builtins.__qtcPreEventLoopHook__, builtins.__qtcPostEventLoopHook__
        self.assertEqual(log, ["pre", "A open", "pre", "post", ("B", 2), "post"])

    def test_dialog_deleted_inside_its_own_loop(self):
        def drop_parent(d, held):
            held.clear()          # the Python-owned parent goes, and its child with it
            gc.collect()
        cases = [("parent deleted", drop_parent), ("closed with delete", lambda d, held: d.close(1))]
        for name, kill in cases:
            with self.subTest(name):
                held = [QWidget(None)]
                d = QDialog(held[0], "doomed", 1)
                keep = Later(50, lambda: kill(d, held))
                guard = Later(3000, lambda: d.isVisible() and QDialog.done(d, STRAY))
                self.assertEqual(d.exec_loop(), QDialog.Rejected)
                settle()
                self.assertEqual(error(lambda: d.result()), DELETED)
                self.assertEqual(error(lambda: d.exec_loop()), DELETED)
                guard.timer.stop()
                del keep


class Checked(QDialog):
    """A dialog whose accept checks its input first, as applications write them."""

    def __init__(self):
        QDialog.__init__(self, None, "checked", 1)
        self.valid = False
        self.log = []
        self.edit = QLineEdit(self)
        self.ok = QPushButton("OK", self)
        self.ok.setDefault(1)
        self.ok.move(0, 30)
        QObject.connect(self.ok, "2clicked()", self, "1accept()")
        self.resize(200, 80)

    def accept(self):
        self.log.append(("accept", self.valid))
        if self.valid:
            QDialog.accept(self)

    def reject(self):
        self.log.append("reject")
        QDialog.reject(self)


class RealInputTest(unittest.TestCase):
    def test_return_reaches_accept_through_the_default_button(self):
        d = Checked()
        later = []
        def second_return():
            d.valid = True
            subprocess.Popen(["xdotool", "key", "Return"])
        # Return while invalid: accept runs and keeps the dialog open; the
        # second Return, once the input is valid, closes it.
        got = run_modal(d, keys=["Return"], when_active=lambda: later.append(Later(700, second_return)))
        self.assertEqual((got, d.log), (QDialog.Accepted, [("accept", False), ("accept", True)]))

    def test_escape_calls_reject(self):
        d = Checked()
        self.assertEqual(run_modal(d, keys=["Escape"]), QDialog.Rejected)
        self.assertEqual(d.log, ["reject"])

    def test_click_on_the_default_button(self):
        d = Checked()
        d.valid = True
        def click():
            p = d.ok.mapToGlobal(QPoint(5, 5))
            subprocess.Popen(["xdotool", "mousemove", str(p.x()), str(p.y()), "click", "1"])
        self.assertEqual(run_modal(d, when_active=click), QDialog.Accepted)
        self.assertEqual(d.log, [("accept", True)])

    def test_done_returning_a_value_is_reported_and_leaves_the_dialog_open(self):
        class Bad(QDialog):
            calls = []
            def done(self, r):
                self.calls.append(r)
                return 0
        d = Bad()
        with qthost_test.stderr() as err:
            got = run_modal(d, keys=["Escape"], watchdog_ms=2500)
        self.assertIn("Invalid result type from QDialog.done()", err.getvalue())
        self.assertEqual(Bad.calls, [0, STRAY][:len(Bad.calls)])
        self.assertEqual(got, STRAY)     # only the watchdog's base done closed it


class Ask(QDialog):
    """A parentless dialog subclass that an application runs as a temporary:
    Ask().exec_loop() from a slot of its main window."""
    log = []

    def __init__(self):
        QDialog.__init__(self, None, "ask", 1)
        Ask.last = weakref.ref(self)
        self.setCaption("ask")
        self.ok = QPushButton("OK", self)
        self.ok.setGeometry(10, 10, 80, 30)
        self.leave = QPushButton("Leave", self)
        self.leave.setGeometry(100, 10, 80, 30)
        QObject.connect(self.ok, "2clicked()", self.clicked)
        QObject.connect(self.ok, "2clicked()", self, "1accept()")
        QObject.connect(self.leave, "2clicked()", self.leave_loop)
        self.resize(200, 60)

    def showEvent(self, e):
        self.log.append("show")

    def clicked(self):
        self.log.append("clicked")

    def leave_loop(self):
        self.log.append("leave")
        qApp.exit_loop()

    def accept(self):
        self.log.append("accept")
        QDialog.accept(self)


class Main(QMainWindow):
    """A main window whose button runs a dialog the way applications write it."""

    def __init__(self, run):
        QMainWindow.__init__(self)
        self.setCaption("qt_dialog")
        self.answers, self.run = [], run
        central = QWidget(self)
        self.button = QPushButton("Ask...", central)
        self.button.setGeometry(10, 10, 100, 30)
        self.line = QLineEdit(central)
        self.line.setGeometry(120, 10, 120, 30)
        self.setCentralWidget(central)
        QObject.connect(self.button, "2clicked()", self.ask)

    def ask(self):
        self.answers.append(self.run())


def shown_dialog():
    """The Ask window on the screen, found through Qt (with or without a window manager)."""
    found = [w for w in QApplication.topLevelWidgets() if w.isVisible() and str(w.caption()) == "ask"]
    return found[0] if found else None


def press_in_dialog(x, y, watchdog_ms=8000):
    """Once a dialog is up, clicks at (x, y) of it for real; a watchdog
    hides a dialog still open, which cancels it."""
    seen = []
    def act():
        # Clicks once the dialog has stayed at one place for a few looks (a
        # window manager may still be placing it).
        w = shown_dialog()
        if w is None:
            return False
        p = w.mapToGlobal(QPoint(x, y))
        seen.append((p.x(), p.y()))
        if len(seen) < 4 or len(set(seen[-4:])) != 1:
            return False
        subprocess.Popen(["xdotool", "mousemove", str(p.x()), str(p.y()), "sleep", "0.1", "click", "1"])
        return True
    def watchdog():
        w = shown_dialog()
        if w is not None:
            Ask.log.append("watchdog")
            w.hide()
    return [Later(100, act, repeat=True), Later(watchdog_ms, watchdog)]


def ask_from_main_window(run, x, y):
    """Clicks the main window's button for real; its slot runs `run`, whose
    dialog gets a real click at (x, y). The main window's answers."""
    Ask.log = []
    mw = qtgui.shown(Main(run), 300, 120)
    helpers = press_in_dialog(x, y)
    try:
        userinput.click(mw.button)
        qtgui.wait_for(lambda: mw.answers, timeout=12)
    finally:
        for h in helpers:
            h.timer.stop()
    mw.hide()
    return mw.answers


class TemporaryInstanceTest(unittest.TestCase):
    def test_a_temporary_dialog_runs_its_python_methods(self):
        self.assertEqual(ask_from_main_window(lambda: Ask().exec_loop(), 50, 25), [QDialog.Accepted])
        self.assertEqual(Ask.log, ["show", "clicked", "accept"])
        self.assertIsNone(Ask.last())   # gone with the call, no cycle left behind

    def test_temporary_widgets_reach_their_python_virtuals(self):
        log = []
        class Sized(QWidget):
            def sizeHint(self):
                log.append("sizeHint")
                return QSize(123, 45)
        class Shown(QWidget):
            def showEvent(self, e):
                log.append("show")
        cases = [("adjustSize asks sizeHint", lambda: Sized(None).adjustSize(), "sizeHint"),
                 ("show runs showEvent", lambda: Shown(None).show(), "show"),
                 ("through getattr", lambda: getattr(Shown(None), "show")(), "show")]
        gc.disable()
        try:
            for name, call, seen in cases:
                with self.subTest(name):
                    del log[:]
                    call()
                    self.assertIn(seen, log)
                    # Nothing but the call held the instance: it is gone without the collector.
                    self.assertEqual([o for o in gc.get_objects() if type(o) in (Sized, Shown)], [])
        finally:
            gc.enable()

    def test_a_named_instance_keeps_its_cached_method(self):
        class Shown(QWidget):
            def showEvent(self, e):
                log.append("show")
        log = []
        w = Shown(None)
        w.show()
        self.assertIn("show", vars(w))       # cached in the instance, bound to its wrapper
        w.hide()
        w.show()
        self.assertEqual(log, ["show", "show"])
        ref = weakref.ref(w)
        gc.disable()
        try:
            del w
            self.assertIsNone(ref())           # the cache keeps no cycle
        finally:
            gc.enable()


class ExitLoopTest(unittest.TestCase):
    def test_exit_loop_ends_the_dialog_loop(self):
        # The dialog's Leave button calls qApp.exit_loop(): its exec_loop returns with the
        # dialog's result (none set: 0), and the dialog stays up, as in Qt 3.
        kept = []
        def run():
            d = Ask()
            kept.append(d)
            return d.exec_loop()
        self.assertEqual(ask_from_main_window(run, 140, 25), [0])
        self.assertEqual(Ask.log, ["show", "leave"])
        self.assertTrue(kept[0].isVisible())
        kept[0].hide()

    def test_exit_loop_ends_only_the_innermost_loop(self):
        log = []
        outer, inner = QDialog(), QDialog()
        def open_inner():
            keep.append(Later(50, lambda: (log.append("exit"), qApp.exit_loop())))
            log.append(("inner", inner.exec_loop()))
            keep.append(Later(50, lambda: QDialog.done(outer, 3)))
        keep = [Later(50, open_inner), Later(3000, lambda: inner.isVisible() and QDialog.done(inner, STRAY)),
                Later(5000, lambda: outer.isVisible() and QDialog.done(outer, STRAY))]
        self.assertEqual(outer.exec_loop(), 3)
        self.assertEqual(log, ["exit", ("inner", 0)])
        inner.hide()
        for h in keep:
            h.timer.stop()

    def test_loops_run_as_before(self):
        # Hiding the dialog ends its loop; enter_loop and exit_loop inside a running
        # dialog pair up and leave the dialog's loop alone.
        d = QDialog()
        keep = [Later(50, lambda: d.hide())]
        self.assertEqual(d.exec_loop(), 0)
        self.assertFalse(d.isVisible())
        log = []
        def nested():
            keep.append(Later(50, qApp.exit_loop))
            log.append(("enter_loop", qApp.enter_loop()))
            QDialog.done(d, 4)
        keep.append(Later(50, nested))
        self.assertEqual(d.exec_loop(), 4)
        self.assertEqual(log, [("enter_loop", 0)])
        for h in keep:
            h.timer.stop()


class WithoutWindowManager(unittest.TestCase):
    def test_the_same_input_on_a_display_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)),
                                                   ["TemporaryInstanceTest", "ExitLoopTest"])
        self.assertEqual(r.returncode, 0, r.stderr)


class ExtensionTest(unittest.TestCase):
    def test_extension_is_owned_and_grows_the_dialog(self):
        for orientation, grows in ((Qt.Horizontal, "width"), (Qt.Vertical, "height")):
            with self.subTest(orientation):
                d = QDialog()
                d.resize(200, 100)
                d.setOrientation(orientation)
                ext = QWidget(None)
                ext.setMinimumWidth(80)
                ext.setMinimumHeight(40)
                d.setExtension(ext)
                del ext
                gc.collect()
                ext = d.extension()
                self.assertIsNotNone(ext)
                self.assertFalse(ext.isVisible())
                before = (d.width(), d.height())
                d.showExtension(1)
                after = (d.width(), d.height())
                if grows == "width":
                    self.assertEqual(after, (before[0] + 80, before[1]))
                else:
                    self.assertEqual(after, (before[0], before[1] + 40))
                d.showExtension(0)
                self.assertEqual((d.width(), d.height()), before)
                d.setExtension(QLabel("new", None))
                self.assertEqual(error(lambda: ext.width()), DELETED)  # the old one is deleted

    def test_refused_extensions(self):
        top = QWidget(None)
        d = QDialog(top)
        for name, w in (("itself", d), ("its parent", top)):
            with self.subTest(name):
                self.assertEqual(error(lambda: d.setExtension(w))[0], "ValueError")
        d.setExtension(None)
        self.assertIsNone(d.extension())
        gone = QWidget(None)
        QDialog().setExtension(gone)     # owned by a dialog that is gone now
        gc.collect()
        for name, arg, kind in (("a deleted widget", gone, "RuntimeError"), ("no widget", 5, "TypeError"),
                                ("a layout", QVBoxLayout(), "TypeError")):
            with self.subTest(name):
                self.assertEqual(error(lambda: d.setExtension(arg))[0], kind)
        self.assertEqual(error(lambda: QDialog.setExtension(None, None))[0], "TypeError")


class MessageBoxTest(unittest.TestCase):
    def test_buttons_answer_with_their_codes(self):
        M = QMessageBox
        cases = [
            ("Return presses the default", (M.Yes | M.Default, M.No | M.Escape, 0), ["Return"], M.Yes),
            ("Escape presses the escape button", (M.Yes | M.Default, M.No | M.Escape, 0), ["Escape"], M.No),
            ("a mnemonic presses its button", (M.Yes | M.Default, M.No, 0), ["alt+n"], M.No),
            ("Escape without an escape button rejects", (M.Ok, 0, 0), ["Escape"], 0),
            ("the third button", (M.Abort, M.Retry, M.Ignore | M.Escape), ["Escape"], M.Ignore),
            ("no buttons gives OK", (0, 0, 0), ["Return"], M.Ok),
        ]
        for name, buttons, keys, expected in cases:
            with self.subTest(name):
                box = QMessageBox("Question", "Go on?", QMessageBox.Warning, *buttons)
                self.assertEqual(run_modal(box, keys=keys), expected)

    def test_done_override_sees_qt3_codes(self):
        class Box(QMessageBox):
            seen = []
            def done(self, r):
                self.seen.append(r)
                QMessageBox.done(self, r)
        box = Box("c", "t", QMessageBox.NoIcon, QMessageBox.Ok, QMessageBox.Cancel | QMessageBox.Escape, 0)
        self.assertEqual(run_modal(box, keys=["Escape"]), QMessageBox.Cancel)
        self.assertEqual(Box.seen, [QMessageBox.Cancel])

    def test_texts_icons_and_refusals(self):
        box = QMessageBox("cap", "text", QMessageBox.Information, QMessageBox.Yes, QMessageBox.No, 0)
        self.assertEqual(str(box.caption()), "cap")
        self.assertEqual(str(box.buttonText(QMessageBox.Yes)), "&Yes")
        box.setButtonText(QMessageBox.Yes, "S\u00ed")
        self.assertEqual(str(box.buttonText(QMessageBox.Yes | QMessageBox.Default)), "S\u00ed")
        self.assertEqual(str(box.buttonText(QMessageBox.Abort)), "")
        box.setText("\u00fcber")
        self.assertEqual(str(box.text()), "\u00fcber")
        box.setText(None)
        self.assertTrue(box.text().isEmpty())
        box.setIcon(QMessageBox.Critical)
        box.setIcon(QMessageBox.standardIcon(QMessageBox.Warning))
        box.setTextFormat(Qt.RichText)
        a, b = QMessageBox.standardIcon(QMessageBox.Information), QMessageBox.standardIcon(QMessageBox.Information)
        self.assertIsNot(a, b)
        self.assertFalse(a.isNull())
        self.assertTrue(QMessageBox.standardIcon(QMessageBox.NoIcon).isNull())
        self.assertEqual(error(lambda: box.setIcon("x"))[0], "TypeError")
        self.assertIsNotNone(error(lambda: box.setIconPixmap(None)))
        self.assertEqual(error(lambda: QMessageBox("c", "t", 0, 1, 0))[0], "TypeError")
        self.assertEqual(box.result(), 0)


class FontAndColourTest(unittest.TestCase):
    def test_get_font(self):
        start = QFont("Serif", 21)
        cases = [
            ("accepted", lambda: QFontDialog.getFont(start), ["key Return"], (21, True)),
            ("cancelled gives the initial font", lambda: QFontDialog.getFont(start, None, "fonts"), ["key Escape"], (21, False)),
            ("no initial font", lambda: QFontDialog.getFont(), ["key Return"], (None, True)),
            ("a parent as first argument", lambda: QFontDialog.getFont(QWidget(None)), ["key Escape"], (None, False)),
        ]
        for name, call, keys, (size, ok) in cases:
            with self.subTest(name):
                font, accepted = run_static(call, keys)
                self.assertIsInstance(font, QFont)
                self.assertIs(accepted, ok)
                if size is not None:
                    self.assertEqual(font.pointSize(), size)

    def test_get_color(self):
        red = QColor(255, 0, 0)
        chosen = run_static(lambda: QColorDialog.getColor(red), ["key Return"])
        self.assertEqual((chosen.isValid(), chosen.red(), chosen.green()), (True, 255, 0))
        self.assertFalse(run_static(lambda: QColorDialog.getColor(), ["key Escape"]).isValid())
        white = run_static(lambda: QColorDialog.getColor(), ["key Return"])
        self.assertEqual((white.red(), white.green(), white.blue()), (255, 255, 255))
        self.assertEqual(error(lambda: QColorDialog.getColor(None))[0], "RuntimeError")

    def test_custom_colours_are_32_bit_words(self):
        self.assertEqual(QColorDialog.customCount(), 16)
        for given, read in ((-16777216, -16777216), (0x7fffffff, 0x7fffffff), (0, 0),
                            (0xff00ff00, 0xff00ff00 - 2**32), (-1, -1)):
            with self.subTest(hex(given)):
                QColorDialog.setCustomColor(15, given)
                self.assertEqual(QColorDialog.customColor(15), read)
                QColorDialog.setCustomColor(15, QColorDialog.customColor(15))
                self.assertEqual(QColorDialog.customColor(15), read)
        for name, call in (("index 16", lambda: QColorDialog.customColor(16)),
                           ("index -1", lambda: QColorDialog.setCustomColor(-1, 0)),
                           ("beyond 32 bits", lambda: QColorDialog.setCustomColor(0, 2**32)),
                           ("below 32 bits", lambda: QColorDialog.setCustomColor(0, -2**31 - 1))):
            with self.subTest(name):
                self.assertEqual(error(call)[0], "ValueError")

    def test_no_instances_from_python(self):
        for cls in (QFontDialog, QColorDialog):
            with self.subTest(cls.__name__):
                self.assertEqual(error(lambda: cls())[0], "TypeError")


class FileDialogTest(unittest.TestCase):
    def setUp(self):
        import tempfile, os
        self.dir = tempfile.mkdtemp(prefix="qthost-files-")
        for name in ("a.txt", "b.png"):
            open(os.path.join(self.dir, name), "w").close()
        self.join = lambda n: os.path.join(self.dir, n)

    def test_typed_names_and_cancel(self):
        F = QFileDialog
        filters = "Text (*.txt);;All (*)"
        cases = [
            ("open a typed file", lambda: F.getOpenFileName(self.dir, filters), ["type a.txt", "key Return"],
             self.join("a.txt")),
            ("save a new file", lambda: F.getSaveFileName(self.dir, filters), ["type new.txt", "key Return"],
             self.join("new.txt")),
            ("a start naming a file selects it", lambda: F.getOpenFileName(self.join("b.png"), "All (*)"),
             ["key Return"], self.join("b.png")),
            ("a directory", lambda: F.getExistingDirectory(self.dir, None, "dirs", "Pick", 0, 0), ["key Return"],
             self.dir),
        ]
        for name, call, keys, expected in cases:
            with self.subTest(name):
                got = run_static(call, keys)
                self.assertIsInstance(got, QString)
                self.assertEqual(str(got), expected)
        from_list = run_static(lambda: F.getOpenFileName(self.dir, "All (*)"),
                               ["type b", "sleep 0.5", "key Down", "key Return", "sleep 0.3", "key Return"])
        self.assertEqual(str(from_list), self.join("b.png"))
        cancelled = run_static(lambda: F.getOpenFileName(self.dir), ["key Escape"])
        self.assertTrue(cancelled.isNull())
        many = run_static(lambda: F.getOpenFileNames(self.dir, "All (*)"), ['type \'"a.txt" "b.png"\'', "key Return"])
        self.assertEqual(sorted(str(s) for s in many), [self.join("a.txt"), self.join("b.png")])
        self.assertEqual(len(run_static(lambda: F.getOpenFileNames(self.dir), ["key Escape"])), 0)

    def test_selected_filter_comes_back_only_into_an_owned_string(self):
        filters = "Text (*.txt);;All (*)"
        chosen = QString("All (*)")
        got = run_static(lambda: QFileDialog.getOpenFileName(self.dir, filters, None, None, None, chosen),
                         ["type b.png", "key Return"])
        self.assertEqual(str(got), self.join("b.png"))
        self.assertEqual(str(chosen), "All (*)")
        first = QString("")
        run_static(lambda: QFileDialog.getOpenFileName(self.dir, filters, None, None, None, first),
                   ["type a.txt", "key Return"])
        self.assertEqual(str(first), "Text (*.txt)")
        run_static(lambda: QFileDialog.getOpenFileName(self.dir, filters, None, None, None, QString.null),
                   ["type a.txt", "key Return"])
        self.assertTrue(QString.null.isNull())
        text = "All (*)"
        run_static(lambda: QFileDialog.getOpenFileName(self.dir, filters, None, None, None, text),
                   ["type a.txt", "key Return"])
        self.assertEqual(error(lambda: QFileDialog.getOpenFileName(self.dir, filters, None, None, None, 5))[0],
                         "TypeError")

    def test_instances(self):
        d = QFileDialog()
        self.assertEqual(error(lambda: QFileDialog(None))[0], "TypeError")
        self.assertFalse(d.eventFilter(d, QEvent(QEvent.User)))
        d.setResult(3)
        self.assertEqual(d.result(), 3)


def main(argv):
    qthost_test.run(argv)
