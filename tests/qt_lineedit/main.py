"""QLineEdit and QValidator run inside qthost: Python validators consulted by
Qt's own editing, the Qt 3 virtual slots reached from Qt's calls, the pop-up
menu factory, and real typing into a window."""
import unittest

import qthost_test
from qthost_test import error, stderr
import qtgui
from qtgui import settle
from userinput import xdotool as xdo
from qt import *

app = QApplication(["qt_lineedit"])


class Digits(QValidator):
    """Accepts digits only; fixup pads an empty or short text with zeros."""

    def validate(self, s, pos):
        t = str(s)
        if t.isdigit():
            return (QValidator.Acceptable if len(t) >= 3 else QValidator.Intermediate, pos)
        return (QValidator.Invalid if t else QValidator.Intermediate, pos)

    def fixup(self, s):
        while len(str(s)) < 3:
            s.append("0")


class Validators(unittest.TestCase):
    def test_states_and_alias(self):
        self.assertEqual((QValidator.Invalid, QValidator.Intermediate, QValidator.Acceptable), (0, 1, 2))
        self.assertEqual(QValidator.Valid, QValidator.Intermediate)

    def test_results_reaching_qt(self):
        class Fixed(QValidator):
            def validate(self, s, pos):
                return self.result
        rows = [
            # (name, Python result, text after inserting "ab", cursor, printed)
            ("acceptable moves cursor", (QValidator.Acceptable, 1), "ab", 1, ""),
            ("unranged state passes", (5, 0), "ab", 0, ""),
            ("position past the end clamped", (QValidator.Acceptable, 99), "ab", 2, ""),
            ("negative position clamped", (QValidator.Acceptable, -7), "ab", 0, ""),
            ("bare state refused", QValidator.Acceptable, "", 0, "Invalid result type from QValidator.validate()"),
            ("three items refused", (2, 1, 1), "", 0, "Invalid result type from QValidator.validate()"),
        ]
        for name, result, text, cursor, printed in rows:
            with self.subTest(name):
                v = Fixed(None)
                v.result = result
                le = QLineEdit(None)
                le.setValidator(v)
                with stderr() as err:
                    le.insert("ab")
                self.assertEqual((str(le.text()), le.cursorPosition()), (text, cursor))
                self.assertIn(printed, err.getvalue())

    def test_python_validator_blocks_and_fixup_changes_in_place(self):
        le = QLineEdit(None)
        v = Digits(le)
        le.setValidator(v)
        le.insert("1x2")
        self.assertEqual(str(le.text()), "")
        le.insert("12")
        self.assertEqual(str(le.text()), "12")
        s = QString("7")
        v.fixup(s)
        self.assertEqual(str(s), "700")
        self.assertEqual(QValidator.validate(v, QString("42"), 1), (1, 1))
        le.setValidator(None)
        le.insert("ab")
        self.assertEqual(str(le.text()), "12ab")

    def test_failing_validators_are_reported(self):
        class Raises(QValidator):
            def validate(self, s, pos):
                raise ValueError("no")
        class Recurses(QValidator):
            def validate(self, s, pos):
                return QValidator.validate(self, s, pos)
        class BadFixup(QValidator):
            def validate(self, s, pos):
                return (1, pos)
            def fixup(self, s):
                return "x"
        abstract = QValidator(None)
        with stderr() as err:
            self.assertEqual(abstract.validate("x", 0), (0, 0))
        self.assertIn("NameError: QValidator.validate() is abstract and must be overridden", err.getvalue())
        for cls, printed in ((Raises, "ValueError: no"), (Recurses, "RecursionError")):
            with self.subTest(cls.__name__):
                le = QLineEdit(None)
                v = cls(le)
                le.setValidator(v)
                with stderr() as err:
                    le.insert("a")
                self.assertEqual(str(le.text()), "")
                self.assertIn(printed, err.getvalue())
        s = QString("ab")
        with stderr() as err:
            BadFixup(None).fixup(s)
        self.assertEqual(str(s), "ab")
        self.assertEqual(error(lambda: QValidator(5)), error(lambda: QValidator(5)))
        self.assertEqual(error(lambda: QValidator("x"))[0], "TypeError")


class LineEdit(unittest.TestCase):
    def test_constructors_and_methods(self):
        parent = QWidget(None)
        le = QLineEdit("abc", parent)
        self.assertEqual((str(le.text()), le.parent() is parent), ("abc", True))
        le.cursorForward(False, 3)
        self.assertEqual(le.cursorPosition(), 3)
        le.home(True)
        self.assertEqual(str(le.selectedText()), "abc")
        le.delChar()
        self.assertEqual(str(le.text()), "")
        self.assertEqual(error(lambda: le.cursorForward())[0], "TypeError")
        self.assertEqual(error(lambda: getattr(le, "del")), ("AttributeError", "del"))
        le.setEdited(1)
        self.assertTrue(le.edited())
        self.assertEqual(le.frameStyle(), QFrame.LineEditPanel | QFrame.Sunken)
        le.setMaxLength(2)
        le.setText("abcdef")
        self.assertEqual(str(le.text()), "ab")
        for value in (-2**31, 2**31 - 1):
            le.setCursorPosition(value)
            le.setSelection(value, value)
            le.setMaxLength(value)
            le.setEchoMode(value)
        self.assertIsNotNone(error(lambda: le.setCursorPosition(2**31)))

    def test_cursor_moves_of_any_count_stop_at_the_ends(self):
        win = QWidget()
        le = QLineEdit("hello world", win)
        QLineEdit("other", win).move(0, 40)
        qtgui.shown(win, 200, 100)
        M, m = 2**31 - 1, -2**31
        # (move, mark, steps): cursor position and selected text after it,
        # starting from position 5 with nothing selected.
        cases = [
            ("forward", False, 3, 8, ""),
            ("backward", True, 2, 3, "lo"),
            ("forward", False, -2, 3, ""),
            ("forward", True, M, 11, " world"),
            ("forward", False, m, 0, ""),
            ("backward", True, M, 0, "hello"),
            ("backward", False, m, 11, ""),
            ("backward", True, -1000, 11, " world"),
        ]
        for move, mark, steps, pos, selected in cases:
            with self.subTest(move=move, mark=mark, steps=steps):
                le.deselect()
                le.setCursorPosition(5)
                getattr(le, "cursor" + move.capitalize())(mark, steps)
                self.assertEqual((le.cursorPosition(), str(le.selectedText())), (pos, selected))

    def test_virtual_slots_reached_from_qt(self):
        class Logged(QLineEdit):
            def setText(self, t):
                self.log.append(("setText", str(t)))
                QLineEdit.setText(self, t)
            def selectAll(self):
                self.log.append(("selectAll",))
            def paste(self):
                self.log.append(("paste",))
        src, dst = QLineEdit(None), Logged(None)
        dst.log = []
        QObject.connect(src, "2textChanged(const QString&)", dst, "1setText(const QString&)")
        src.setText("x")
        self.assertEqual((dst.log, str(dst.text())), ([("setText", "x")], "x"))
        dst.log = []
        ctrl = 0x0200  # Qt 3's ControlButton
        for key in (Qt.Key_A, Qt.Key_V):
            QLineEdit.keyPressEvent(dst, QKeyEvent(QEvent.KeyPress, key, 0, ctrl))
        # Ctrl+A is the start of the line in Qt 3, not select all.
        self.assertEqual((dst.log, dst.cursorPosition()), ([("paste",)], 0))

    def test_popup_menu_factory(self):
        class Menu(QLineEdit):
            def createPopupMenu(self):
                self.asked += 1
                return self.answer
        rows = [("none", None, ""), ("string", "s", "Invalid result type from QLineEdit.createPopupMenu()"),
                ("raises", property(), "TypeError")]
        for name, answer, printed in rows:
            with self.subTest(name):
                le = Menu(None)
                le.asked, le.answer = 0, answer
                with stderr() as err:
                    QLineEdit.contextMenuEvent(le, QContextMenuEvent(QContextMenuEvent.Mouse, QPoint(1, 1), 0))
                    settle()
                self.assertEqual(le.asked, 1)
                self.assertIn(printed, err.getvalue())
        plain = QLineEdit(None)
        self.assertEqual(error(lambda: QLineEdit.keyPressEvent(plain, None))[0], "RuntimeError")


class Typing(unittest.TestCase):
    def shown(self, le):
        qtgui.shown(le, 200, 30, settle_n=10)
        win = str(int(le.winId()))
        xdo("windowactivate", "--sync", win)
        xdo("mousemove", "--window", win, "20", "15", "click", "1")
        settle(20)
        return win

    def type(self, text):
        xdo("type", "--delay", "20", text)
        qtgui.after_input(0.5)

    def test_typed_text_arrives_in_order(self):
        le = QLineEdit(None)
        seen = []
        slot = lambda t: seen.append(str(t))
        QObject.connect(le, "2textChanged(const QString&)", slot)
        self.shown(le)
        self.type("hey")
        self.assertEqual((str(le.text()), seen), ("hey", ["h", "he", "hey"]))
        le.close()

    def test_validator_blocks_letters_and_return_runs_fixup(self):
        le = QLineEdit(None)
        le.setValidator(Digits(le))
        returned = []
        slot = lambda: returned.append(str(le.text()))
        QObject.connect(le, "2returnPressed()", slot)
        self.shown(le)
        self.type("1a2b")
        self.assertEqual(str(le.text()), "12")
        xdo("key", "Return")
        qthost_test.wait_until(lambda: app.processEvents() or returned, 5)
        self.assertEqual((str(le.text()), returned), ("120", ["120"]))
        le.close()

    def test_max_length_and_password(self):
        le = QLineEdit(None)
        le.setMaxLength(4)
        le.setEchoMode(QLineEdit.Password)
        win = self.shown(le)
        self.type("secret")
        self.assertEqual(str(le.text()), "secr")
        path = qthost_test.screenshot("lineedit-password", win)
        width, height, data = qthost_test.window_image(win)
        le.setEchoMode(QLineEdit.Normal)
        settle(10)
        plain = qthost_test.window_image(win)
        self.assertNotEqual(data, plain[2], path)
        le.close()


class Qt3Keys(unittest.TestCase):
    """Qt 3's key table of the line edit, pressed for real on a line edit
    beside a text edit in a main window with menus and a tool bar."""

    # (keys, cursor before them, read-only): text, cursor and selection
    # after them, from "hello world".
    ROWS = [
        (("ctrl+a",), 5, False, "hello world", 0, ""),
        (("ctrl+shift+a",), 5, False, "hello world", 0, "hello"),
        (("ctrl+e",), 5, False, "hello world", 11, ""),
        (("ctrl+shift+e",), 5, False, "hello world", 11, " world"),
        (("ctrl+b",), 5, False, "hello world", 4, ""),
        (("ctrl+shift+b",), 5, False, "hello world", 4, "o"),
        (("ctrl+f",), 5, False, "hello world", 6, ""),
        (("ctrl+shift+f",), 5, False, "hello world", 6, " "),
        (("ctrl+d",), 5, False, "helloworld", 5, ""),
        (("ctrl+h",), 5, False, "hell world", 4, ""),
        (("ctrl+k",), 5, False, "hello", 5, ""),
        (("ctrl+k",), 11, False, "hello world", 11, ""),
        (("ctrl+d", "ctrl+z"), 5, False, "hello world", 5, ""),
        (("ctrl+d", "ctrl+z", "ctrl+y"), 5, False, "helloworld", 5, ""),
        (("shift+Home", "ctrl+x"), 5, False, " world", 0, ""),
        (("shift+Home", "ctrl+c", "End", "ctrl+v"), 5, False, "hello worldhello", 16, ""),
        (("Left",), 5, False, "hello world", 4, ""),
        (("shift+Right",), 5, False, "hello world", 6, " "),
        (("Home",), 5, False, "hello world", 0, ""),
        (("shift+End",), 5, False, "hello world", 11, " world"),
        (("BackSpace",), 5, False, "hell world", 4, ""),
        (("Delete",), 5, False, "helloworld", 5, ""),
        (("ctrl+BackSpace",), 5, False, " world", 0, ""),
        # Read-only: the moves work, the edits do nothing.
        (("ctrl+a",), 5, True, "hello world", 0, ""),
        (("ctrl+f",), 5, True, "hello world", 6, ""),
        (("ctrl+d", "ctrl+h", "ctrl+k", "ctrl+x"), 5, True, "hello world", 5, ""),
    ]

    def test_each_key_acts_as_in_qt3(self):
        win = qtgui.EditorWindow("qt_lineedit keys")
        le = win.line

        def prepare(start, read_only):
            le.setReadOnly(False)
            le.setText("hello world")
            le.setReadOnly(read_only)
            le.setCursorPosition(start)
        state = lambda: (str(le.text()), le.cursorPosition(), str(le.selectedText()))
        win.press_rows(self, le, [(keys, (start, ro), after) for keys, start, ro, *after in self.ROWS], prepare, state)
        # None of the keys reached the menus or the tool bar.
        self.assertEqual(win.opened, [])
        win.close()


WithoutWindowManager = qthost_test.without_window_manager(__file__, "Qt3Keys")


def main(argv):
    qthost_test.run(argv)
