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
        self.assertEqual(int(QKeySequence(QString("Ctrl+Q"))), Qt.CTRL | Qt.Key_Q)
        self.assertEqual(int(QKeySequence(Qt.ALT + Qt.Key_F1)), 0x800000 | 0x1030)
        self.assertEqual(int(QKeySequence(65.9)), 65)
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


def main(argv):
    qthost_test.run(argv)
