"""QStringList, QCString, QByteArray, the QString forms over them, and the
colour and query functions of the module."""
import gc
import unittest

import qthost_test
from qt import *


class StringList(unittest.TestCase):
    def test_elements(self):
        l = QStringList("one")
        self.assertEqual(len(l), 1)
        self.assertEqual(str(l[0]), "one")
        self.assertIsInstance(l[0], QString)
        self.assertRaises(IndexError, lambda: l[-1])
        self.assertRaises(IndexError, lambda: l[1])
        self.assertEqual([str(s) for s in l], ["one"])
        self.assertIn("one", l)
        self.assertIn(QString("one"), l)
        self.assertNotIn("two", l)
        self.assertNotIn(None, l)

    def test_element_is_the_lists_own(self):
        l = QStringList("b")
        copy = QStringList(l)
        l[0].append("x")
        self.assertEqual(str(l[0]), "bx")
        self.assertEqual(str(copy[0]), "b")

    def test_stale_elements_raise(self):
        cases = [("clear", lambda l: l.clear()), ("sort", lambda l: l.sort()), ("death", None)]
        for name, change in cases:
            with self.subTest(name):
                l = QStringList("z")
                e = l[0]
                if change:
                    change(l)
                else:
                    del l
                    gc.collect()
                self.assertRaises(RuntimeError, e.length)

    def test_bad_arguments(self):
        l = QStringList()
        self.assertRaises(TypeError, lambda: l["0"])
        self.assertRaises(TypeError, lambda: 5 in l)
        self.assertRaises(IndexError, lambda: l[2 ** 31 - 1])


class Bytes(unittest.TestCase):
    def test_table(self):
        cases = [
            ("cstring stops at nul", QCString, "a\0b", "a"),
            ("bytearray keeps nul", QByteArray, "a\0b", "a\0b"),
            ("bytes object", QByteArray, b"x\0\xffy", "x\0\udcffy"),
            ("cstring of bytes", QCString, b"ab\0c", "ab"),
            ("null array", QByteArray, None, ""),
            ("null cstring", QCString, None, ""),
        ]
        for name, cls, arg, text in cases:
            with self.subTest(name):
                self.assertEqual(str(cls(arg)), text)
        self.assertEqual(bytes(QByteArray(b"x\0\xffy")), b"x\0\xffy")
        self.assertIsNone(QByteArray(None).data())
        self.assertEqual(QByteArray("a\0b").data(), "a\0b")
        self.assertEqual(str(QCString()), "")
        self.assertRaises(TypeError, QByteArray)
        self.assertRaises(TypeError, QByteArray, 5)
        self.assertRaises(TypeError, QCString, 5)

    def test_qstring_forms(self):
        text = "gr\xfc\xdf \u20ac \U0001F600"
        s = QString(text)
        self.assertEqual(str(s.utf8()), text)
        self.assertEqual(bytes(s.utf8()), text.encode("utf-8"))
        self.assertEqual(str(QString.fromUtf8(bytes(s.utf8()))), text)
        self.assertEqual(str(QString.fromLocal8Bit(bytes(s.local8Bit()))), text)
        self.assertEqual(str(QString(QByteArray(b"caf\xc3\xa9\0x"))), "caf\xe9")
        self.assertEqual(str(QString(QCString("abc"))), "abc")
        self.assertEqual(str(QString(QKeySequence(Qt.CTRL + Qt.Key_Q))), "Ctrl+Q")

    def test_key_sequence(self):
        # Qt 3.0.5: "'Ctrl+O' gives CTRL+UNICODE_ACCEL+'O'"; "The strings
        # 'Ctrl', 'Shift' and 'Alt' are recognized"; a text that is no key
        # sequence gives 0, as QAccel::stringToKey "returns 0"; the int
        # constructor takes "the keycode key" as it is, and int() "returns
        # the keycode as an integer".
        U = Qt.UNICODE_ACCEL
        rows = [
            ("a letter with Ctrl", QString("Ctrl+O"), Qt.CTRL | U | ord("O")),
            ("a lower-case letter", QString("Ctrl+q"), Qt.CTRL | U | ord("Q")),
            ("a digit with Shift and Alt", QString("Shift+Alt+1"), Qt.SHIFT | Qt.ALT | U | ord("1")),
            ("a character alone", QString("x"), U | ord("X")),
            ("a key name", QString("Alt+F1"), Qt.ALT | Qt.Key_F1),
            ("Return by name", QString("Ctrl+Return"), Qt.CTRL | Qt.Key_Return),
            ("Space by name", QString("Ctrl+Space"), Qt.CTRL | Qt.Key_Space),
            ("a name that is no key", QString("Ctrl+Garbage"), 0),
            ("an empty text", QString(""), 0),
            ("a null string", QString(), 0),
            ("Meta is no Qt 3 modifier", QString("Meta+X"), 0),
            ("two keys", QString("Ctrl+X, Ctrl+C"), 0),
            ("an int as given", Qt.CTRL + Qt.Key_O, Qt.CTRL | Qt.Key_O),
            ("UNICODE_ACCEL as given", U + ord("a"), U | ord("a")),
            ("a float, truncated", 65.9, 65),
            ("zero", 0, 0),
            ("-1", -1, -1),
            ("the 32-bit limit", 2**31 - 1, 2**31 - 1),
            ("a copy of a text's sequence", QKeySequence(QString("Ctrl+O")), Qt.CTRL | U | ord("O")),
            ("a copy of a code's sequence", QKeySequence(U + ord("a")), U | ord("a")),
            ("a copy of a copy", QKeySequence(QKeySequence(QString("Alt+x"))), Qt.ALT | U | ord("X")),
        ]
        for name, arg, value in rows:
            with self.subTest(name):
                self.assertEqual(int(QKeySequence(arg)), value)
        self.assertEqual(int(QKeySequence(Qt.ALT + Qt.Key_F1)), 0x800000 | 0x1030)
        # A text that is no key is no accelerator: it reads back as no text.
        self.assertEqual(str(QString(QKeySequence(QString("Ctrl+Garbage")))), "")
        self.assertEqual(str(QString(QKeySequence(QString("Ctrl+O")))), "Ctrl+O")
        self.assertRaises(TypeError, QKeySequence, "Ctrl+Q")


class Colours(unittest.TestCase):
    def test_table(self):
        cases = [
            ("white", qRgb, (255, 255, 255), -1),
            ("opaque black", qRgba, (0, 0, 0, 255), -16777216),
            ("low byte only", qRgb, (256, 0, 0), -16777216),
            ("negative parts", qRgba, (-1, -1, -1, -1), -1),
            ("limits", qRgba, (2 ** 31 - 1, -2 ** 31, 0, 127), 0x7fff0000),
            ("alpha of a word", qAlpha, (-16777216,), 255),
            ("alpha of 0xff000000", qAlpha, (0xff000000,), 255),
            ("red of 0xffffffff", qRed, (0xffffffff,), 255),
            ("red", qRed, (0x00ab0000,), 0xab),
            ("green of -1", qGreen, (-1,), 255),
            ("blue", qBlue, (0x12345678,), 0x78),
            ("gray white", qGray, (255, 255, 255), 255),
            ("gray of a word", qGray, (qRgb(255, 255, 255),), 255),
            ("gray negative", qGray, (-32, 0, 0), -11),
            ("gray truncates to zero", qGray, (-1, 0, 0), 0),
            ("gray at the limits", qGray, (2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1), 2 ** 31 - 1),
        ]
        for name, f, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(f(*args), expected)

    def test_refused(self):
        for call in (lambda: qRgb(1, 2), lambda: qRed("1"), lambda: qGray(None), lambda: qRgb(2 ** 40, 0, 0),
                     lambda: qRed(2 ** 32), lambda: qAlpha(-2 ** 31 - 1)):
            self.assertRaises((TypeError, OverflowError), call)

    def test_queries(self):
        self.assertEqual(qVersion(), "3.0.5")
        formats = getQImageInputFormatList()
        self.assertIsInstance(formats, QStringList)
        names = [str(f) for f in formats]
        self.assertIn("PNG", names)
        self.assertIn("JPEG", names)
        self.assertNotIn("JPG", names)
        self.assertIsNone(qAppName())



class Qt3Results(unittest.TestCase):
    """Rows named after the sentence or declaration of Qt 3.0.5 they check."""

    def test_namespace_values(self):
        cases = [
            ("MouseButtonMask = 0x00ff", Qt.MouseButtonMask, 0xff),
            ("KeyButtonMask = 0x0fff", Qt.KeyButtonMask, 0xfff),
            ("state & KeyButtonMask keeps the buttons", (Qt.LeftButton | Qt.ShiftButton | Qt.Keypad) & Qt.KeyButtonMask,
             Qt.LeftButton | Qt.ShiftButton),
            ("state & MouseButtonMask keeps the buttons alone",
             (Qt.RightButton | Qt.MidButton | Qt.ControlButton) & Qt.MouseButtonMask, Qt.RightButton | Qt.MidButton),
            ("the masks through a class derived from Qt", (QWidget.MouseButtonMask, QKeySequence.KeyButtonMask),
             (0xff, 0xfff)),
            ("the buttons", (Qt.NoButton, Qt.LeftButton, Qt.RightButton, Qt.MidButton), (0, 1, 2, 4)),
            ("the key states", (Qt.ShiftButton, Qt.ControlButton, Qt.AltButton, Qt.Keypad), (0x100, 0x200, 0x400, 0x4000)),
            ("the vertical alignments", (Qt.AlignTop, Qt.AlignBottom, Qt.AlignVCenter, Qt.AlignVertical_Mask),
             (0x10, 0x20, 0x40, 0x70)),
            ("AlignCenter = AlignVCenter | AlignHCenter", Qt.AlignCenter, Qt.AlignVCenter | Qt.AlignHCenter),
            ("the text flags", (Qt.SingleLine, Qt.DontClip, Qt.ExpandTabs, Qt.ShowPrefix, Qt.WordBreak,
                                Qt.BreakAnywhere, Qt.DontPrint, Qt.NoAccel),
             (0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000)),
            ("the cursor keys", (Qt.Key_Home, Qt.Key_End, Qt.Key_Left, Qt.Key_Up, Qt.Key_Right, Qt.Key_Down),
             (0x1010, 0x1011, 0x1012, 0x1013, 0x1014, 0x1015)),
            ("the modifier keys", (Qt.Key_Shift, Qt.Key_Control, Qt.Key_Meta, Qt.Key_Alt), (0x1020, 0x1021, 0x1022, 0x1023)),
            ("the editing keys", (Qt.Key_Tab, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Insert, Qt.Key_Delete),
             (0x1001, 0x1004, 0x1005, 0x1006, 0x1007)),
            ("Key_Space is its Latin-1 code", Qt.Key_Space, 0x20),
            ("the pen joins", (Qt.MiterJoin, Qt.BevelJoin, Qt.RoundJoin, Qt.MPenJoinStyle), (0, 0x40, 0x80, 0xc0)),
            ("the text formats and date formats", (Qt.PlainText, Qt.RichText, Qt.AutoText, Qt.TextDate, Qt.ISODate,
                                                   Qt.LocalDate), (0, 1, 2, 0, 1, 2)),
            ("orientation and arrows", (Qt.Horizontal, Qt.Vertical, Qt.UpArrow, Qt.RightArrow), (0, 1, 0, 3)),
            ("the string comparison flags", (Qt.CaseSensitive, Qt.BeginsWith, Qt.EndsWith, Qt.Contains),
             (1, 2, 4, 8)),
            ("the size types", (QSizePolicy.Fixed, QSizePolicy.Minimum, QSizePolicy.Ignored,
                                QSizePolicy.MinimumExpanding, QSizePolicy.Maximum, QSizePolicy.Preferred,
                                QSizePolicy.Expanding), (0, 1, 2, 3, 4, 5, 7)),
            ("the expansion directions", (QSizePolicy.NoDirection, QSizePolicy.Horizontally, QSizePolicy.Vertically,
                                          QSizePolicy.BothDirections), (0, 1, 2, 3)),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_module_functions(self):
        cases = [
            ("qRgb: alpha is 0xff", qRgb(1, 2, 3) & 0xffffffff, 0xff010203),
            ("qRgba packs alpha in the top byte", qRgba(1, 2, 3, 4) & 0xffffffff, 0x04010203),
            ("qRed, qGreen, qBlue, qAlpha", (qRed(0x80402010), qGreen(0x80402010), qBlue(0x80402010),
                                             qAlpha(0x80402010)), (0x40, 0x20, 0x10, 0x80)),
            ("qGray: (r*11 + g*16 + b*5)/32", (qGray(255, 0, 0), qGray(0, 255, 0), qGray(0, 0, 255)), (87, 127, 39)),
            ("qGray of a colour value", qGray(qRgb(100, 100, 100)), 100),
            ("qVersion: the version string", qVersion(), "3.0.5"),
            ("qWinVersion: a WV_ value", qWinVersion() in (Qt.WV_32s, Qt.WV_95, Qt.WV_98, Qt.WV_Me, Qt.WV_NT,
                                                          Qt.WV_2000, Qt.WV_XP), True),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_strings_lists_and_bytes(self):
        l, nulls = QStringList("b"), QStringList(QString())
        cases = [
            ("QStringList(): an empty list", len(QStringList()), 0),
            ("QStringList(QString): a list of one element", (len(l), str(l[0])), (1, "b")),
            ("a null string element", nulls[0].isNull(), True),
            ("contains the null string", None in nulls, True),
            ("clear leaves it empty", (l.clear(), len(l))[1], 0),
            ("sort of one element", (QStringList("x").sort(), True)[1], True),
            ("QCString(): a null string", str(QCString()), ""),
            ("QCString stops at the first NUL", str(QCString(b"ab\0cd")), "ab"),
            ("QByteArray keeps NUL bytes", QByteArray(b"ab\0cd").data(), "ab\0cd"),
            ("QString(QByteArray) reads a classic C string", str(QString(QByteArray(b"ab\0cd"))), "ab"),
            ("QString of a null QCString", QString(QCString()).isEmpty(), True),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_style_sheet(self):
        # "Creates a style sheet with parent parent and name name."
        parent = QObject()
        self.assertIsNone(QStyleSheet().parent())
        self.assertIs(QStyleSheet(parent, "sheet").parent(), parent)
        self.assertIsInstance(type("Sheet", (QStyleSheet,), {})(None, "s"), QStyleSheet)
        self.assertRaises(TypeError, QStyleSheet, 5)

def main(argv):
    qthost_test.run(argv)
