"""QString and QChar: conversion of Python text, null against empty, Qt 3's
index rules, overload choice and the special methods."""
import gc
import unittest

import qthost_test
from qt import *


def state(s):
    return (s.isNull(), s.length(), str(s), s.__unicode__())


class Conversion(unittest.TestCase):
    def test_inputs(self):
        cases = [
            ("none", None, (True, 0, "", "")),
            ("no argument", (), (True, 0, "", "")),
            ("empty str", "", (False, 0, "", "")),
            ("empty bytes", b"", (False, 0, "", "")),
            ("utf-8 bytes", b"caf\xc3\xa9", (False, 4, "caf\xe9", "caf\xe9")),
            ("str", "caf\xe9", (False, 4, "caf\xe9", "caf\xe9")),
            ("latin-1 bytes go through the utf-8 decoder", b"caf\xe9", (False, 4, "caf\ufffd", "caf\ufffd")),
            ("bytes cut at nul", b"a\0b", (False, 1, "a", "a")),
            ("str keeps nul", "a\0b", (False, 3, "a", "a\0b")),
            ("non-bmp as a surrogate pair", "\U0001F600", (False, 2, "\U0001F600", "\U0001F600")),
            ("bmp text", "\u20ac1", (False, 2, "\u20ac1", "\u20ac1")),
            ("narrower text before a nul", "ab\0\u20ac", (False, 4, "ab", "ab\0\u20ac")),
            ("a lone surrogate passes", "a\ud800", (False, 2, "a\ud800", "a\ud800")),
            ("a QString", QString("q"), (False, 1, "q", "q")),
            ("the null QString", QString.null, (True, 0, "", "")),
        ]
        for name, arg, expected in cases:
            with self.subTest(name):
                s = QString() if arg == () else QString(arg)
                self.assertEqual(state(s), expected)

    def test_special_methods(self):
        s = QString("a\xe9\0z")
        self.assertEqual(str(s), "a\xe9")
        self.assertEqual(bytes(s), b"a\xc3\xa9")
        self.assertEqual(s.__unicode__(), "a\xe9\0z")
        self.assertEqual(QString().__unicode__(), "")
        self.assertEqual(f"{QString('fmt')}", "fmt")

    def test_text_results_are_new_objects(self):
        s = QString("abc")
        self.assertIsNot(s.upper(), s)
        self.assertIs(s.append("d"), s)
        self.assertIs(s.prepend(QChar("0")), s)
        self.assertIs(s.insert(0, "x"), s)
        self.assertIs(s.replace(0, 1, "y"), s)
        self.assertIs(s.remove(0, 1), s)
        self.assertEqual(str(s), "0abcd")
        self.assertEqual(s.latin1(), "0abcd")
        self.assertIsNone(QString().latin1())
        self.assertEqual(QString("").ascii(), "")


class Methods(unittest.TestCase):
    def test_indexes(self):
        cases = [
            ("left(-1)", lambda s: s.left(-1), "abcdef"),
            ("right(-1)", lambda s: s.right(-1), "abcdef"),
            ("mid(2)", lambda s: s.mid(2), "cdef"),
            ("mid(2, 2)", lambda s: s.mid(2, 2), "cd"),
            ("remove(-1, 1)", lambda s: s.remove(-1, 1), "abcdef"),
            ("remove(4, -1)", lambda s: s.remove(4, -1), "abcd"),
            ("insert(8, 'x')", lambda s: s.insert(8, "x"), "abcdef  x"),
            ("replace(8, 1, 'x')", lambda s: s.replace(8, 1, "x"), "abcdefx"),
            ("fill('z')", lambda s: s.fill(QChar("z")), "zzzzzz"),
            ("fill('z', 2)", lambda s: s.fill(QChar("z"), 2), "zz"),
            ("leftJustify(8)", lambda s: s.leftJustify(8), "abcdef  "),
            ("rightJustify(8, '*')", lambda s: s.rightJustify(8, QChar("*")), "**abcdef"),
            ("leftJustify(3, ., truncate)", lambda s: s.leftJustify(3, QChar("."), True), "abc"),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(QString("abcdef")).__unicode__(), expected)
        for name, call in [("mid(-1)", lambda s: s.mid(-1)), ("mid(6)", lambda s: s.mid(6)),
                           ("at(6)", lambda s: s.at(6)), ("at(-1)", lambda s: s.at(-1))]:
            with self.subTest(name):
                self.assertTrue(call(QString("abcdef")).isNull())
        s = QString("abcdef")
        s.truncate(-1)
        self.assertEqual(str(s), "abcdef")
        s.truncate(2)
        self.assertEqual(str(s), "ab")

    def test_growing_calls_refuse_negative_sizes(self):
        cases = [
            ("insert(-1, str)", lambda s: s.insert(-1, "x"), "IndexError"),
            ("insert(-1, char)", lambda s: s.insert(-1, b"x"), "IndexError"),
            ("replace(-1, 1, str)", lambda s: s.replace(-1, 1, "x"), "IndexError"),
            ("setLength(-1)", lambda s: s.setLength(-1), "IndexError"),
            ("setExpand(-1, c)", lambda s: s.setExpand(-1, QChar("x")), "IndexError"),
            ("insert(0, QChar, 5)", lambda s: s.insert(0, QChar("x"), 5), "TypeError"),
            ("setUnicode(None, 3)", lambda s: s.setUnicode(None, 3), "TypeError"),
            ("QString(QChar, 2)", lambda s: QString(QChar("x"), 2), "TypeError"),
            ("QString(QChar, -1)", lambda s: QString(QChar("x"), -1), "TypeError"),
        ]
        for name, call, exc in cases:
            with self.subTest(name):
                with self.assertRaises(Exception) as cm:
                    call(QString("ab"))
                self.assertEqual(type(cm.exception).__name__, exc)

    def test_new_characters_are_blanks(self):
        s = QString("ab")
        s.setLength(5)
        self.assertEqual(s.__unicode__(), "ab   ")
        s.setExpand(7, QChar("z"))
        self.assertEqual(s.__unicode__(), "ab     z")
        self.assertEqual(QString.fromLatin1(b"ab", 50).__unicode__(), "ab")
        self.assertEqual(QString.fromLatin1(b"ab\0cd").__unicode__(), "ab")
        self.assertEqual(QString.fromLatin1(b"\xe9").__unicode__(), "\xe9")
        self.assertEqual(QString.fromUtf8(b"\xc3\xa9xyz", 2).__unicode__(), "\xe9")
        self.assertEqual(QString().setLatin1(b"abc", 2).__unicode__(), "ab")
        self.assertEqual(QString("xy").setUnicode(QChar("q"), 1).__unicode__(), "q")

    def test_overloads(self):
        cases = [
            ("append a byte as latin-1", lambda: QString("a").append(b"\xe9"), "a\xe9"),
            ("append utf-8 text", lambda: QString("a").append(b"\xc3\xa9"), "a\xe9"),
            ("append str", lambda: QString("a").append("\xe9"), "a\xe9"),
            ("arg int", lambda: QString("%1").arg(5), "5"),
            ("arg width", lambda: QString("%1").arg(5, 4), "   5"),
            ("arg left aligned", lambda: QString("%1").arg(5, -4), "5   "),
            ("arg base 16", lambda: QString("%1").arg(255, 0, 16), "ff"),
            ("arg double", lambda: QString("%1").arg(2.5), "2.5"),
            ("arg text", lambda: QString("%1!").arg("hi"), "hi!"),
            ("arg QChar", lambda: QString("%1").arg(QChar("c")), "c"),
            ("section", lambda: QString("a,b,c").section(",", 1), "b,c"),
            ("section last", lambda: QString("a,b,c").section(",", -1), "c"),
            ("section QChar", lambda: QString("a,b,c").section(QChar(","), 1, 1), "b"),
            ("number", lambda: QString.number(42), "42"),
            ("number base 2", lambda: QString.number(5, 2), "101"),
            ("number double", lambda: QString.number(1.5), "1.5"),
            ("setNum", lambda: QString().setNum(7), "7"),
            ("simplifyWhiteSpace", lambda: QString("  a \t b ").simplifyWhiteSpace(), "a b"),
            ("stripWhiteSpace", lambda: QString("  a b ").stripWhiteSpace(), "a b"),
            ("lower and upper", lambda: QString("aB").lower().append(QString("aB").upper()), "abAB"),
            ("copy", lambda: QString("c").copy(), "c"),
            ("compose", lambda: QString("e\u0301").compose() or QString(), ""),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call().__unicode__(), expected)
        s = QString("e\u0301")
        s.compose()
        self.assertEqual(s.__unicode__(), "\xe9")

    def test_search_and_compare(self):
        cases = [
            ("contains str", QString("aXa").contains("a"), 2),
            ("contains insensitive", QString("aXA").contains("a", False), 2),
            ("contains utf-8 text", QString("\xe9t\xe9").contains("\xe9"), 2),
            ("contains QChar", QString("aXa").contains(QChar("X")), 1),
            ("find", QString("abcabc").find("c"), 2),
            ("find from", QString("abcabc").find("c", 3), 5),
            ("find QChar", QString("abc").find(QChar("b")), 1),
            ("find missing", QString("abc").find("z"), -1),
            ("findRev", QString("abcabc").findRev("a"), 3),
            ("compare", QString("a").compare("b") < 0, True),
            ("compare equal", QString("a").compare(QString("a")), 0),
            ("static compare", QString.compare("b", "a") > 0, True),
            ("localeAwareCompare", QString.localeAwareCompare("a", "a"), 0),
            ("startsWith", QString("abc").startsWith("ab"), True),
            ("endsWith", QString("abc").endsWith("x"), False),
            ("isEmpty of empty", QString("").isEmpty(), True),
            ("isEmpty of null", QString().isEmpty(), True),
            ("simpleText", QString("abc").simpleText(), True),
            ("not simpleText", QString("\u05d0").simpleText(), False),
            ("isRightToLeft", QString("\u05d0").isRightToLeft(), True),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_unicode_returns_a_copy(self):
        s = QString("\xe9x")
        c = s.unicode()
        s.setLength(0)
        del s
        gc.collect()
        self.assertEqual(c.unicode(), 0xe9)
        self.assertIsNone(QString().unicode())


class Characters(unittest.TestCase):
    def test_construction(self):
        cases = [
            ("none", (), 0),
            ("a byte", (b"\xe9",), 0xe9),
            ("cell and row", ("\x61", "\x01"), 0x161),
            ("a copy", (QChar(0x263a),), 0x263a),
            ("low 16 bits", (0x12345,), 0x2345),
            ("one ascii character", ("a",), 0x61),
        ]
        for name, args, code in cases:
            with self.subTest(name):
                self.assertEqual(QChar(*args).unicode(), code)
        for name, args in [("a non-ascii str", ("\xe9",)), ("two characters", ("ab",)), ("a QString", (QString("a"),))]:
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    QChar(*args)

    def test_properties(self):
        cases = [
            ("category of A", QChar("A").category(), 15),
            ("category of a mark", QChar(0x301).category(), 1),
            ("category of a digit", QChar("5").category(), 4),
            ("direction", QChar(0x2066).direction() in range(19), True),
            ("direction of hebrew", QChar(0x5d0).direction(), 1),
            ("joining dual", QChar(0x628).joining(), 1),
            ("joining center", QChar(0x200D).joining(), 3),
            ("decomposition tag", QChar(0xC9).decompositionTag(), 1),
            ("decomposition", QChar(0xC9).decomposition().__unicode__(), "E\u0301"),
            ("combiningClass", QChar(0x301).combiningClass(), "\xe6"),
            ("latin1 beyond", QChar(0x100).latin1(), "\0"),
            ("latin1", QChar(0xe9).latin1(), "\xe9"),
            ("cell and row", (QChar(0x1234).cell(), QChar(0x1234).row()), ("\x34", "\x12")),
            ("digitValue", QChar("7").digitValue(), 7),
            ("mirrored", (QChar("(").mirrored(), QChar("(").mirroredChar().unicode()), (True, ord(")"))),
            ("lower", QChar("A").lower().unicode(), ord("a")),
            ("upper", QChar("a").upper().unicode(), ord("A")),
            ("predicates", [QChar("1").isDigit(), QChar("a").isLetter(), QChar(" ").isSpace(),
                            QChar("!").isPunct(), QChar("+").isSymbol(), QChar().isNull()], [True] * 6),
            ("networkOrdered", QChar.networkOrdered(), False),
            ("enum", (QChar.Letter_Uppercase, QChar.DirBN, QChar.Fraction, QChar.Center,
                      QChar.Combining_IotaSubscript), (15, 18, 17, 3, 240)),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)

    def test_decomposition_survives_collection(self):
        d = QChar(0xC9).decomposition()
        gc.collect()
        self.assertEqual(d.__unicode__(), "E\u0301")

    def test_set_cell_and_row(self):
        c = QChar()
        c.setCell(b"\x34")
        c.setRow("\x12")
        self.assertEqual(c.unicode(), 0x1234)


def main(argv):
    qthost_test.run(argv)
