"""Text edits inside qthost: typing and editing keys reaching the Qt 3 virtual
functions, selection by keys and mouse, undo and redo, the X clipboard read by
another client, find, paragraphs and indexes, formats given as Qt 3 values,
and hostile calls."""
import subprocess
import time
import unittest

import qthost_test
import qtgui
from qthost_test import error, stderr
from qtgui import pause, settle, xdo
from qt import *

app = QApplication(["qt_textedit"])


class Recording(QTextEdit):
    """Records the Qt 3 virtual calls that the user's actions make, and runs
    the base implementation."""

    def __init__(self):
        QTextEdit.__init__(self)
        self.calls = []

    def insert(self, text, indent, checkNewLine, removeSelected):
        self.calls.append(("insert", str(text), indent, checkNewLine, removeSelected))
        QTextEdit.insert(self, text, indent, checkNewLine, removeSelected)

    def doKeyboardAction(self, action):
        self.calls.append(("doKeyboardAction", action))
        QTextEdit.doKeyboardAction(self, action)

    def moveCursor(self, action, select):
        self.calls.append(("moveCursor", action, select))
        QTextEdit.moveCursor(self, action, select)

    def cut(self):
        self.calls.append(("cut",))
        QTextEdit.cut(self)

    def copy(self):
        self.calls.append(("copy",))
        QTextEdit.copy(self)

    def undo(self):
        self.calls.append(("undo",))
        QTextEdit.undo(self)

    def redo(self):
        self.calls.append(("redo",))
        QTextEdit.redo(self)


def shown(te, width=300, height=200):
    qtgui.shown(te, width, height, settle_n=10)
    win = str(int(te.winId()))
    xdo("windowactivate", "--sync", win)
    xdo("mousemove", "--window", str(int(te.viewport().winId())), "5", "5", "click", "1")
    pause()
    return win


def key(*names):
    for n in names:
        xdo("key", n)
    pause(0.2)


class Editing(unittest.TestCase):
    def test_typing_and_keys_reach_the_virtual_functions(self):
        te = Recording()
        changes = []
        slot = lambda: changes.append(str(te.text()))
        QObject.connect(te, "2textChanged()", slot)
        shown(te)
        te.calls = []
        xdo("type", "--delay", "30", "ab")
        pause()
        key("BackSpace", "Return", "x", "Up", "End", "shift+Left", "ctrl+x", "Tab")
        self.assertEqual(te.calls, [
            ("insert", "a", 0, 0, 1), ("insert", "b", 0, 0, 1),
            ("doKeyboardAction", QTextEdit.ActionBackspace),
            ("doKeyboardAction", QTextEdit.ActionReturn),
            ("insert", "x", 0, 0, 1),
            ("moveCursor", QTextEdit.MoveUp, 0),
            ("moveCursor", QTextEdit.MoveLineEnd, 0),
            ("moveCursor", QTextEdit.MoveBackward, 1),
            ("cut",),
            ("insert", "\t", 0, 0, 1),  # an editable text keeps Tab
        ])
        self.assertEqual(str(te.text()), "\t\nx")
        self.assertEqual(changes, ["a", "ab", "a", "a\n", "a\nx", "\nx", "\t\nx"])
        te.close()

    def test_override_that_skips_the_base_keeps_the_text(self):
        class NoInsert(QTextEdit):
            def insert(self, *args):
                pass
        te = NoInsert()
        shown(te)
        xdo("type", "--delay", "30", "zz")
        pause()
        self.assertEqual(str(te.text()), "")
        te.close()

    def test_selection_by_keys_and_mouse_drag(self):
        te = Recording()
        QTextEdit.setText(te, "hello world")
        win = shown(te)
        key("ctrl+Home", "shift+Right", "shift+Right", "shift+Right")
        self.assertEqual((str(te.selectedText()), te.getSelection()), ("hel", (0, 0, 0, 3)))
        selections = []
        slot = lambda: selections.append(str(te.selectedText()))
        QObject.connect(te, "2selectionChanged()", slot)
        vp = str(int(te.viewport().winId()))
        xdo("mousemove", "--window", vp, "6", "10", "mousedown", "1")
        for x in (40, 80, 200):
            xdo("mousemove", "--window", vp, str(x), "10")
        xdo("mouseup", "1")
        pause()
        self.assertEqual(str(te.selectedText()), "hello world")
        self.assertTrue(selections and selections[-1] == "hello world", selections)
        self.assertEqual(te.getSelection(), (0, 0, 0, 11))
        te.close()

    def test_undo_and_redo_by_keys(self):
        te = Recording()
        undo = []
        slot = lambda yes: undo.append(yes)
        QObject.connect(te, "2undoAvailable(bool)", slot)
        shown(te)
        xdo("type", "--delay", "30", "abc")
        pause()
        self.assertTrue(te.isUndoAvailable())
        key("ctrl+z")
        self.assertEqual(str(te.text()), "")
        self.assertTrue(te.isRedoAvailable())
        key("ctrl+y")
        self.assertEqual(str(te.text()), "abc")
        self.assertIn(("undo",), te.calls)
        self.assertIn(("redo",), te.calls)
        self.assertEqual(undo[0], 1)
        te.close()

    def test_copy_reaches_another_x_client(self):
        te = Recording()
        QTextEdit.setText(te, "first line\nsecond")
        shown(te)
        te.setSelection(0, 6, 1, 3)
        key("ctrl+c")
        self.assertIn(("copy",), te.calls)
        proc = subprocess.Popen(["xclip", "-o", "-selection", "clipboard"], stdout=subprocess.PIPE, text=True)
        end = time.monotonic() + 10
        while proc.poll() is None and time.monotonic() < end:
            app.processEvents()
            time.sleep(0.005)
        self.assertEqual(proc.stdout.read(), "line\nsec")
        te.close()


class Find(unittest.TestCase):
    def test_results(self):
        te = QTextEdit()
        te.setText("one two\nTwo two\nthree")
        rows = [
            # (name, arguments, result, selected text)
            ("first from the start", ("two", 0, 0), (True, 0, 7), "two"),
            ("from a position", ("two", 0, 0, 1, 0, 4), (True, 0, 7), "two"),
            ("case-insensitive, next paragraph", ("TWO", 0, 0, 1, 0, 7), (True, 1, 3), "Two"),
            ("case-sensitive", ("two", 1, 0, 1, 1, 0), (True, 1, 7), "two"),
            ("case-sensitive, none", ("TWO", 1, 0), (False, 0, 0), ""),
            ("whole words", ("thr", 0, 1), (False, 0, 0), ""),
            ("backward", ("two", 0, 0, 0, 2, 0), (True, 1, 4), "two"),
            ("past the end", ("two", 0, 0, 1, 99, 99), (False, 99, 99), ""),
        ]
        for name, args, result, selected in rows:
            with self.subTest(name):
                self.assertEqual(te.find(*args), result)
                self.assertIs(type(te.find(*args)[0]), bool)
                te.find(*args)
                self.assertEqual(str(te.selectedText()), selected)

    def test_find_next_loop_ends(self):
        te = QTextEdit()
        te.setText("ab ab\nab")
        found, p, i, hits = True, 0, 0, []
        while len(hits) < 10:
            found, p, i = te.find("ab", 0, 0, 1, p, i)
            if not found:
                break
            hits.append((p, i))
        self.assertEqual(hits, [(0, 2), (0, 5), (1, 2)])

    def test_python_find_override_and_base_tuple(self):
        class F(QTextEdit):
            def find(self, text, cs, wo, forward, para, index):
                self.seen = (str(text), cs, wo, forward, para, index)
                return QTextEdit.find(self, text, cs, wo, forward, para, index)
        te = F()
        te.setText("abc abc")
        with stderr() as err:
            self.assertEqual(te.find("abc", 0, 0, 1, 0, 1), (True, 0, 7))
        self.assertEqual(err.getvalue(), "")
        self.assertEqual(te.seen, ("abc", 0, 0, 1, 0, 1))


class Text(unittest.TestCase):
    def test_paragraphs_and_indexes(self):
        te = QTextEdit()
        te.setText("hello\nworld!")
        self.assertEqual((te.paragraphs(), te.length(), te.paragraphLength(0), te.paragraphLength(1)), (2, 12, 5, 6))
        self.assertEqual((str(te.text(0)), str(te.text(1)), str(te.text(2))), ("hello", "world!", ""))
        self.assertEqual(te.paragraphLength(5), -1)
        te.setCursorPosition(1, 3)
        self.assertEqual(te.getCursorPosition(), (1, 3))
        te.insertAt("X", 0, 1)
        te.insertParagraph("new", 1)
        self.assertEqual(str(te.text()), "hXello\nnew\nworld!")
        te.append("end")
        self.assertEqual(te.paragraphs(), 4)
        getattr(te, "del")()
        self.assertEqual(str(te.text(2)), "word!")
        self.assertFalse(hasattr(te, "delChar"))
        self.assertEqual(te.getSelection(), (-1, -1, -1, -1))
        te.setSelection(0, 1, 2, 2)
        self.assertEqual(str(te.selectedText()), "Xello\nnew\nwo")
        te.insert("Q")
        self.assertEqual(str(te.text()), "hQrd!\nend")
        for p, i in ((-1, -1), (2**31 - 1, 2**31 - 1), (-2**31, 5)):
            te.setCursorPosition(p, i)
            te.setSelection(p, i, p, i, 1)

    def test_formats_are_qt3_values(self):
        te = QTextEdit()
        rows = [
            ("plain", Qt.PlainText, "<b>x</b>", Qt.PlainText, "<b>x</b>"),
            ("rich", Qt.RichText, "<b>x</b>", Qt.RichText, None),
            ("auto, rich", Qt.AutoText, "<b>x</b>", Qt.AutoText, None),
            ("auto, plain", Qt.AutoText, "a < b", Qt.AutoText, "a < b"),
            ("no such format (not Markdown)", 3, "# x", Qt.AutoText, "# x"),
            ("negative", -1, "*y*", Qt.AutoText, "*y*"),
        ]
        for name, fmt, text, read, plain in rows:
            with self.subTest(name):
                te.setTextFormat(fmt)
                te.setText(text)
                self.assertEqual(te.textFormat(), read)
                if plain is None:
                    self.assertIn("<", str(te.text()))
                    self.assertEqual(te.length(), 1)
                else:
                    self.assertEqual(str(te.text()), plain)

    def test_character_format_and_signals(self):
        te = QTextEdit()
        fonts = []
        slot = lambda f: fonts.append(f.bold())
        QObject.connect(te, "2currentFontChanged(const QFont&)", slot)
        te.setBold(1)
        te.setItalic(1)
        te.setUnderline(1)
        te.setPointSize(17)
        te.setColor(QColor(255, 0, 0))
        te.setFamily("Monospace")
        self.assertEqual((te.bold(), te.italic(), te.underline(), te.pointSize()), (1, 1, 1, 17))
        self.assertEqual((te.color().red(), te.color().green()), (255, 0))
        self.assertEqual(te.font().pointSize(), 17)
        self.assertTrue(fonts and fonts[0] == 1)
        te.insert("x")
        te.selectAll()
        self.assertEqual(te.bold(), 1)
        for v in (QTextEdit.AlignSuperScript, 99, -5):
            te.setVerticalAlignment(v)
        for a in (Qt.AlignRight, Qt.AlignCenter, Qt.AlignTop, 0x7fffffff, -1):
            te.setAlignment(a)
        for m in (QTextEdit.NoWrap, QTextEdit.FixedColumnWidth, 42, -1, QTextEdit.WidgetWidth):
            te.setWordWrap(m)
        for p in (QTextEdit.Anywhere, 7, QTextEdit.AtWordBoundary):
            te.setWrapPolicy(p)
        te.resetFormat()
        self.assertEqual(str(te.text()), "x")

    def test_signals_connected_later_tell_only_later_changes(self):
        te = QTextEdit()
        te.setText("one\ntwo\nthree")
        te.setCursorPosition(2, 1)
        te.setBold(1)
        te.setAlignment(Qt.AlignRight)
        told = []
        font_slot = lambda font: told.append(("bold", font.bold()))
        alignment_slot = lambda alignment: told.append(("alignment", alignment))
        QObject.connect(te, "2currentFontChanged(const QFont&)", font_slot)
        QObject.connect(te, "2currentAlignmentChanged(int)", alignment_slot)
        te.append("four")  # moves neither the cursor nor its formats
        self.assertEqual(told, [])
        te.setCursorPosition(0, 2)
        self.assertEqual(told, [("bold", False), ("alignment", Qt.AlignAuto)])

    def test_undo_depth_zero_keeps_no_steps(self):
        te = QTextEdit()
        te.setUndoDepth(0)
        te.insert("abc")
        self.assertFalse(te.isUndoAvailable())
        te.undo()
        self.assertEqual(str(te.text()), "abc")
        te.setUndoDepth(10)
        te.insert("d")
        self.assertTrue(te.isUndoAvailable())
        te.undo()
        self.assertEqual(str(te.text()), "abc")

    def test_read_only_refuses_edits(self):
        te = QTextEdit()
        te.setText("keep")
        te.setReadOnly(1)
        te.selectAll()
        for op in ("cut", "paste", "del", "undo"):
            getattr(te, op)()
        te.doKeyboardAction(QTextEdit.ActionBackspace)
        self.assertEqual(str(te.text()), "keep")

    def test_set_text_virtual_dispatch(self):
        class S(QTextEdit):
            def setText(self, text, context):
                self.got = (str(text), context.isNull())
        te = S()
        QTextEdit.setText(te, "one")
        self.assertEqual(te.got, ("one", 1))
        self.assertEqual(str(te.text()), "")
        QTextEdit.setText(te, "two", "ctx")
        self.assertEqual((str(te.text()), str(te.context())), ("two", "ctx"))

        class Short(QTextEdit):
            def setText(self, text):
                pass
        s = Short()
        with stderr() as err:
            QTextEdit.setText(s, "x")
        self.assertIn("TypeError", err.getvalue())
        self.assertEqual(str(s.text()), "")


class Hostile(unittest.TestCase):
    def test_errors_not_crashes(self):
        te = QTextEdit()
        cases = [
            ("None colour", lambda: te.setColor(None), "RuntimeError"),
            ("None attributes colour", lambda: te.setSelectionAttributes(1, None, 0), "RuntimeError"),
            ("None font", lambda: te.setCurrentFont(None), "RuntimeError"),
            ("None paper", lambda: te.setPaper(None), "RuntimeError"),
            ("wrong type", lambda: te.setText(5), "TypeError"),
            ("no arguments to find", lambda: te.find(), "TypeError"),
            ("protected None event", lambda: te.keyPressEvent(None), "RuntimeError"),
            ("protected None painter", lambda: te.drawContents(None, 0, 0, 1, 1), "RuntimeError"),
            ("signal argument", lambda: te.emit("2currentFontChanged(const QFont&)", ()), "TypeError"),
        ]
        for name, call, kind in cases:
            with self.subTest(name):
                self.assertEqual(error(call)[0], kind)
        te.setText(None)
        te.insert(None)
        te.find(None, 0, 0)
        te.setSelectionAttributes(-1, QColor(1, 2, 3), 1)
        te.setSelection(0, 0, 0, 0, -7)
        te.getSelection(2**31 - 1)
        te.setUndoDepth(-1)
        te.setPointSize(-2**31)
        te.insert("x" * 10)
        for lo, hi in ((-2**31, 2**31 - 1), (2**31 - 1, -2**31), (-2**31, -2**31)):
            te.setGeometry(lo, hi, lo, hi)
            te.setGeometry(hi, lo, hi, lo)
            te.viewportSize(lo, hi)
            te.resizeContents(lo, hi)
            te.setContentsPos(hi, lo)

    def test_deleted_native(self):
        w = QWidget()
        te = QTextEdit(w)
        del w
        self.assertEqual(error(lambda: te.text())[0], "RuntimeError")

    def test_editor_deleted_while_its_menu_is_open(self):
        holder = [QWidget()]
        te = QTextEdit(holder[0])
        te.setText("menu")
        holder[0].resize(200, 200)
        holder[0].show()
        qthost_test.wait_until(lambda: app.processEvents() or te.isVisible(), 10)
        settle(10)
        gone = []
        slot = lambda: (holder.clear(), gone.append(1))
        QTimer.singleShot(600, slot)
        closed = []
        QTimer.singleShot(3000, lambda: closed.append(1))  # the menu must have ended by then
        escape = subprocess.Popen(["sh", "-c", "sleep 4; xdotool key Escape"])  # else the test would hang
        self.addCleanup(escape.wait)
        xdo("mousemove", "--window", str(int(te.viewport().winId())), "30", "30", "click", "3")
        pause(1.0)
        self.assertEqual((gone, closed), ([1], []))
        self.assertEqual(error(lambda: te.text())[0], "RuntimeError")

    def test_destroy_and_clear_wstate_keep_the_view_working(self):
        te = Recording()
        te.setText("still here")
        shown(te)
        te.showMaximized()
        settle(10)
        te.destroy()
        self.assertFalse(te.isVisible())
        te.clearWState(-1)
        te.showMaximized()  # reached the window destroy had taken
        settle(10)
        self.assertTrue(te.isVisible())
        te.destroy(0, 0)
        te.show()
        settle(10)
        te.append("more")
        te.repaint()
        settle(10)
        self.assertEqual(str(te.text()), "still here\nmore")
        te.close()


class Qt3Keys(unittest.TestCase):
    """Qt 3's key table of the text edit, pressed for real on a text edit
    beside a line edit in a main window with menus and a tool bar."""

    # (keys, cursor before them, read-only): text, cursor and selected text
    # after them, from "hello world" over "second line".
    T = "hello world\nhello again"
    ROWS = [
        (("ctrl+a",), (0, 5), False, T, (0, 0), ""),
        (("ctrl+shift+a",), (0, 5), False, T, (0, 0), "hello"),
        (("ctrl+e",), (0, 5), False, T, (0, 11), ""),
        (("ctrl+shift+e",), (0, 5), False, T, (0, 11), " world"),
        (("ctrl+b",), (0, 5), False, T, (0, 4), ""),
        (("ctrl+shift+b",), (0, 5), False, T, (0, 4), "o"),
        (("ctrl+f",), (0, 5), False, T, (0, 6), ""),
        (("ctrl+shift+f",), (0, 5), False, T, (0, 6), " "),
        (("ctrl+n",), (0, 3), False, T, (1, 3), ""),
        (("ctrl+p",), (1, 3), False, T, (0, 3), ""),
        (("ctrl+shift+n",), (0, 3), False, T, (1, 3), "lo world\nhel"),
        (("ctrl+d",), (0, 5), False, "helloworld\nhello again", (0, 5), ""),
        (("ctrl+h",), (0, 5), False, "hell world\nhello again", (0, 4), ""),
        (("ctrl+h",), (1, 0), False, "hello worldhello again", (0, 11), ""),
        (("ctrl+k",), (0, 5), False, "hello\nhello again", (0, 5), ""),
        (("ctrl+k",), (0, 11), False, "hello worldhello again", (0, 11), ""),
        # Where undo leaves the cursor is the undo's own business.
        (("ctrl+d", "ctrl+z"), (0, 5), False, T, None, ""),
        (("ctrl+d", "ctrl+z", "ctrl+y"), (0, 5), False, "helloworld\nhello again", None, ""),
        (("shift+Home", "ctrl+x"), (0, 5), False, " world\nhello again", (0, 0), ""),
        (("shift+Home", "ctrl+c", "ctrl+End", "ctrl+v"), (0, 5), False, T + "hello", (1, 16), ""),
        (("Down",), (0, 3), False, T, (1, 3), ""),
        (("ctrl+Right",), (0, 0), False, T, (0, 6), ""),
        (("ctrl+Home",), (1, 3), False, T, (0, 0), ""),
        (("ctrl+End",), (0, 3), False, T, (1, 11), ""),
        (("End",), (1, 3), False, T, (1, 11), ""),
        (("Delete",), (0, 5), False, "helloworld\nhello again", (0, 5), ""),
        # Read-only: the Ctrl keys neither move nor edit.
        (("ctrl+d", "ctrl+h", "ctrl+k", "ctrl+b", "ctrl+n"), (0, 5), True, T, (0, 5), ""),
    ]

    def test_each_key_acts_as_in_qt3(self):
        win = qtgui.EditorWindow("qt_textedit keys")
        te = win.text
        te.setTextFormat(Qt.PlainText)

        def prepare(start, read_only):
            te.setReadOnly(False)
            te.setText(self.T)
            te.setReadOnly(read_only)
            te.setCursorPosition(*start)
        state = lambda: (str(te.text()), te.getCursorPosition(), str(te.selectedText()))
        win.press_rows(self, te, [(keys, (start, ro), after) for keys, start, ro, *after in self.ROWS], prepare, state)
        self.assertEqual(win.opened, [])
        win.close()


WithoutWindowManager = qthost_test.without_window_manager(__file__, "Qt3Keys")


def main(argv):
    qthost_test.run(argv)
