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

    def test_unicode_is_the_strings_own_buffer(self):
        s = QString("java")
        before = QString(s)
        first = s.unicode()
        first.setCell(b"J")
        self.assertEqual((s.__unicode__(), before.__unicode__()), ("Java", "java"))
        self.assertIs(s.unicode(), first)
        self.assertEqual(QString(first, 4).__unicode__(), "Java")
        self.assertEqual(QString().setUnicode(first, 2).__unicode__(), "Ja")
        self.assertEqual(QString("<>").insert(1, first, 3).__unicode__(), "<Jav>")
        for name, call in [("QString", lambda: QString(first, 5)), ("insert", lambda: s.insert(0, first, 5)),
                           ("replace", lambda: s.replace(0, 1, first, 5)), ("setUnicode", lambda: s.setUnicode(first, 5))]:
            with self.subTest(name):
                self.assertRaises(TypeError, call)
        self.assertEqual(s.__unicode__(), "Java")
        # Once the string changes, the character stays with the text it had.
        s.append("!" * 100)
        first.setCell(b"K")
        self.assertEqual((str(s.left(4)), first.unicode()), ("Java", ord("K")))
        self.assertIsNot(s.unicode(), first)
        del s
        gc.collect()
        self.assertEqual(QString(first, 4).__unicode__(), "Kava")
        self.assertIsNone(QString().unicode())
        self.assertIsNone(QString("").unicode())


class Qt3Results(unittest.TestCase):
    """Rows named after the sentence of Qt 3.0.5's QString page they check."""

    def test_arg(self):
        cases = [
            ("no %i pattern: the text is appended at the end", QString("Total:").arg("5"), "Total:5"),
            ("no pattern, a number", QString("n=").arg(5), "n=5"),
            ("no pattern, a field width", QString("T").arg("5", 3), "T  5"),
            ("no pattern in a null string", QString().arg("x"), "x"),
            ("i is one digit: %10 is %1 before 0", QString("%10").arg("x"), "x0"),
            ("%0 is no marker", QString("%0 %1").arg("x"), "%0 x"),
            ("the lowest marker, not the first", QString("%2 %1").arg("a"), "%2 a"),
            ("only the lowest occurrence", QString("%1 %1").arg("a"), "a %1"),
            ("the lowest of several", QString("%3 %2 %2").arg("a"), "%3 a %2"),
            ("chained, as in the page's full name", QString("'%1', '%2'").arg("Joe").arg("Bloggs"), "'Joe', 'Bloggs'"),
            ("a lone % at the end", QString("100%").arg("x"), "100%x"),
            ("63 in base 16 is 3f", QString("Decimal 63 is %1 in hexadecimal").arg(63, 0, 16),
             "Decimal 63 is 3f in hexadecimal"),
            ("a negative field width aligns left", QString("[%1]").arg("ab", -4), "[ab  ]"),
            ("a char is Latin-1", QString("%1").arg(b"\xe9"), "\xe9"),
            ("a double with the default precision", QString("%1").arg(1.0 / 3), "0.333333"),
            ("a double, 'f' with precision 2", QString("%1").arg(2.5, 0, "f", 2), "2.50"),
            ("a double, width 6", QString("%1").arg(0.5, 6), "   0.5"),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got.__unicode__(), expected)

    def test_null_and_empty(self):
        def null_after(make, change):
            s = make()
            change(s)
            return (s.isNull(), s.__unicode__())

        cases = [
            ("setLength(0): a null string remains null", QString, lambda s: s.setLength(0), (True, "")),
            ("setLength(0): otherwise the string becomes empty", lambda: QString("abc"), lambda s: s.setLength(0),
             (False, "")),
            ("setLength(0) of an empty string", lambda: QString(""), lambda s: s.setLength(0), (False, "")),
            ("setLength(2) of a null string", QString, lambda s: s.setLength(2), (False, "  ")),
            ("setUnicode: if len is zero the string becomes null", lambda: QString("ab"),
             lambda s: s.setUnicode(None, 0), (True, "")),
            ("setUnicode of a character, len zero", lambda: QString("ab"), lambda s: s.setUnicode(QChar("q"), 0),
             (True, "")),
            ("truncate: otherwise nothing happens", QString, lambda s: s.truncate(0), (True, "")),
            ("truncate at 0 empties", lambda: QString("apple"), lambda s: s.truncate(0), (False, "")),
            ("truncate(3)", lambda: QString("apple"), lambda s: s.truncate(3), (False, "app")),
            ("fill: a negative len keeps the length", lambda: QString("ab"), lambda s: s.fill(QChar("x")),
             (False, "xx")),
            ("fill('g', 5) of a null string", QString, lambda s: s.fill(QChar("g"), 5), (False, "ggggg")),
        ]
        for name, make, change, expected in cases:
            with self.subTest(name):
                self.assertEqual(null_after(make, change), expected)
        results = [
            ("QString(): a null string", QString(), (True, "")),
            ("mid: null if the index is out of range", QString("abc").mid(3), (True, "")),
            ("mid: null for an empty string", QString("").mid(0), (True, "")),
            ("mid of no characters", QString("abc").mid(1, 0), (False, "")),
            ("left of a null string", QString().left(2), (True, "")),
            ("left(0)", QString("abc").left(0), (False, "")),
            ("right of a null string", QString().right(2), (True, "")),
            ("stripWhiteSpace of a null string", QString().stripWhiteSpace(), (True, "")),
            ("stripWhiteSpace of white space alone", QString(" \t ").stripWhiteSpace(), (False, "")),
            ("simplifyWhiteSpace of an empty string", QString("").simplifyWhiteSpace(), (False, "")),
            ("upper of a null string", QString().upper(), (True, "")),
        ]
        for name, got, expected in results:
            with self.subTest(name):
                self.assertEqual((got.isNull(), got.__unicode__()), expected)

    def test_compare(self):
        # "When sorting, empty strings come first, followed by non-empty
        # strings, followed by null strings."
        def sign(n):
            return (n > 0) - (n < 0)

        null, empty = QString(), QString("")
        cases = [
            ("null after a non-empty string", null, "a", 1),
            ("null after an empty string", null, empty, 1),
            ("empty before null", empty, null, -1),
            ("empty before non-empty", empty, "a", -1),
            ("null equals null", null, None, 0),
            ("empty equals empty", empty, "", 0),
            ("def after abc", QString("def"), "abc", 1),
            ("abc before def", QString("abc"), "def", -1),
            ("by Unicode value: Z before a", QString("Z"), "a", -1),
        ]
        for name, a, b, expected in cases:
            with self.subTest(name):
                self.assertEqual(sign(a.compare(b)), expected)
                self.assertEqual(sign(QString.compare(a, b)), expected)

    def test_case_is_mapped_per_character(self):
        cases = [
            ("ß has no one-character upper case", lambda: QString("stra\xdfe").upper(), "STRA\xdfE"),
            ("title case stays", lambda: QString("\u01c5").upper(), "\u01c5"),
            ("title case stays in lower", lambda: QString("\u01c5").lower(), "\u01c5"),
            ("ŉ keeps its length", lambda: QString("\u0149").upper(), "\u0149"),
            ("a surrogate pair is two characters", lambda: QString("\U00010428").upper(), "\U00010428"),
            ("mixed", lambda: QString("Gr\xfc\xdfe").lower(), "gr\xfc\xdfe"),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                got = call()
                self.assertEqual(got.__unicode__(), expected)
                self.assertEqual(got.length(), len(expected.encode("utf-16-le")) // 2)
        s = QString("stra\xdfe x")
        self.assertEqual(s.upper().find("X"), s.find("x"))

    def test_white_space(self):
        cases = [
            ("strip: white space from the start and the end", QString("  white space ").stripWhiteSpace(),
             "white space"),
            ("U+0085 is a control, not white space", QString("\x85a\x85").stripWhiteSpace(), "\x85a\x85"),
            ("separators are white space", QString("\u2028a\u3000\xa0").stripWhiteSpace(), "a"),
            ("the controls 9 to 13", QString("\t\n\x0b\x0c\ra\r").stripWhiteSpace(), "a"),
            ("simplify: each internal sequence is one space",
             QString("  lots\t of\nwhite    space ").simplifyWhiteSpace(), "lots of white space"),
            ("simplify keeps U+0085", QString("a\x85 b").simplifyWhiteSpace(), "a\x85 b"),
            ("simplify replaces separators", QString("a\u2029\u2003b").simplifyWhiteSpace(), "a b"),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got.__unicode__(), expected)

    def test_members(self):
        path = QString("/usr/local/bin/myapp")
        data = QString("forename**middlename**surname**phone")
        cases = [
            ("contains('t', FALSE) of Trolltech and Qt is 3", QString("Trolltech and Qt").contains("t", False), 3),
            ("contains counts overlapping strings", QString("bananas").contains("ana"), 2),
            ("contains of a null string", QString().contains("a"), 0),
            ("find: index -1 starts at the last character", QString("bananas").find("s", -1), 6),
            ("find: -2 at the next to last", QString("bananas").find("a", -2), 5),
            ("find: -1 if not found", QString("bananas").find("x"), -1),
            ("find in a null string", QString().find("a"), -1),
            ("find case-insensitive", QString("ABC").find("b", 0, False), 1),
            ("findRev('a') of bananas is 5", QString("bananas").findRev("a"), 5),
            ("findRev(\"ana\") of bananas is 3", QString("bananas").findRev("ana"), 3),
            ("findRev from index 4", QString("bananas").findRev("a", 4), 3),
            ("at: 0 beyond the length", QString("abc").at(3).unicode(), 0),
            ("at(4) of abcdefgh is e", QString("abcdefgh").at(4).unicode(), ord("e")),
            ("fromLatin1: the first len characters", QString.fromLatin1(b"123456789", 5).__unicode__(), "12345"),
            ("insert before index", QString("I like fish").insert(2, "don't ").__unicode__(), "I don't like fish"),
            ("insert beyond the end pads with spaces", QString("ab").insert(4, "x").__unicode__(), "ab  x"),
            ("left(4) of Pineapple", QString("Pineapple").left(4).__unicode__(), "Pine"),
            ("left beyond the length: the entire string", QString("ab").left(9).__unicode__(), "ab"),
            ("right(5) of Pineapple", QString("Pineapple").right(5).__unicode__(), "apple"),
            ("mid(5, 4) of Five pineapples", QString("Five pineapples").mid(5, 4).__unicode__(), "pine"),
            ("leftJustify(8, '.') of apple", QString("apple").leftJustify(8, QChar(".")).__unicode__(), "apple..."),
            ("leftJustify does not truncate", QString("Pineapple").leftJustify(5, QChar(".")).__unicode__(),
             "Pineapple"),
            ("leftJustify truncates when asked", QString("Pineapple").leftJustify(5, QChar("."), True).__unicode__(),
             "Pinea"),
            ("rightJustify(8, '.') of apple", QString("apple").rightJustify(8, QChar(".")).__unicode__(),
             "...apple"),
            ("remove(1, 4) of Montreal", QString("Montreal").remove(1, 4).__unicode__(), "Meal"),
            ("remove beyond the end: nothing happens", QString("ab").remove(5, 1).__unicode__(), "ab"),
            ("remove past the end truncates at index", QString("abcd").remove(1, 9).__unicode__(), "a"),
            ("replace(4, 3, NO) of Say yes!", QString("Say yes!").replace(4, 3, "NO").__unicode__(), "Say NO!"),
            ("section(',', 2, 2)", QString("forename,middlename,surname,phone").section(",", 2, 2).__unicode__(),
             "surname"),
            ("section('/', 3, 4)", path.section("/", 3, 4).__unicode__(), "bin/myapp"),
            ("section skipping empty sections", path.section("/", 3, 3, QString.SectionSkipEmpty).__unicode__(),
             "myapp"),
            ("section(\"**\", 2, 2)", data.section("**", 2, 2).__unicode__(), "surname"),
            ("section(\"**\", -3, -2)", data.section("**", -3, -2).__unicode__(), "middlename**surname"),
            ("section out of range", QString("a,b").section(",", 5).isEmpty(), True),
            ("number(255, 16)", QString.number(255, 16).__unicode__(), "ff"),
            ("number of a negative", QString.number(-5).__unicode__(), "-5"),
            ("number: 6 digits by default", QString.number(1.0 / 3).__unicode__(), "0.333333"),
            ("setNum(2.5, 'f', 2)", QString().setNum(2.5, "f", 2).__unicode__(), "2.50"),
            ("startsWith", QString("Bananas").startsWith("Ban"), True),
            ("endsWith", QString("Bananas").endsWith("anas"), True),
            ("length of a null string", QString().length(), 0),
            ("isEmpty: a null string is empty", (QString().isEmpty(), QString().isNull()), (True, True)),
            ("isEmpty of \"\"", (QString("").isEmpty(), QString("").isNull()), (True, False)),
            ("latin1 of a null string", QString().latin1(), None),
        ]
        for name, got, expected in cases:
            with self.subTest(name):
                self.assertEqual(got, expected)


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

    def test_qt3_results(self):
        """Rows named after the sentence of Qt 3.0.5's QChar page they check."""
        def code(c):
            return c.unicode()

        cases = [
            ("isSpace: separator categories", [QChar(c).isSpace() for c in (0x20, 0xa0, 0x2028, 0x2029, 0x3000)],
             [True] * 5),
            ("isSpace: the controls 9 to 13", [QChar(c).isSpace() for c in range(9, 14)], [True] * 5),
            ("isSpace: U+0085 is a control", QChar(0x85).isSpace(), False),
            ("isSpace of a letter and of 8 and 14", [QChar(c).isSpace() for c in (0x61, 8, 14)], [False] * 3),
            ("isPrint: not Cc or Cn; a format character prints", QChar(0x200b).isPrint(), True),
            ("isPrint: the soft hyphen (Cf)", QChar(0xad).isPrint(), True),
            ("isPrint: private use (Co)", QChar(0xe000).isPrint(), True),
            ("isPrint: a surrogate (Cs)", QChar(0xd800).isPrint(), True),
            ("isPrint: a control (Cc)", QChar(7).isPrint(), False),
            ("isPrint: not assigned (Cn)", QChar(0x378).isPrint(), False),
            ("isPrint of a letter and a space", (QChar("a").isPrint(), QChar(" ").isPrint()), (True, True)),
            ("upper: the uppercase equivalent of a lowercase letter", code(QChar("a").upper()), ord("A")),
            ("upper: otherwise the character itself", code(QChar("A").upper()), ord("A")),
            ("upper of a title-case letter", code(QChar(0x1c5).upper()), 0x1c5),
            ("lower of a title-case letter", code(QChar(0x1c5).lower()), 0x1c5),
            ("upper of ß", code(QChar(0xdf).upper()), 0xdf),
            ("lower of a digit", code(QChar("1").lower()), ord("1")),
            ("isNull: the character 0x0000", (QChar().isNull(), QChar(" ").isNull()), (True, False)),
            ("digitValue: -1 if not a digit", QChar("a").digitValue(), -1),
            ("isDigit of superscript two", QChar(0xb2).isDigit(), False),
            ("isNumber of superscript two", QChar(0xb2).isNumber(), True),
            ("isLetterOrNumber", (QChar("a").isLetterOrNumber(), QChar("-").isLetterOrNumber()), (True, False)),
            ("isMark of a combining accent", QChar(0x301).isMark(), True),
            ("isPunct", (QChar(",").isPunct(), QChar("a").isPunct()), (True, False)),
            ("isSymbol of the euro sign", QChar(0x20ac).isSymbol(), True),
            ("isLetter of an ideograph", QChar(0x4e00).isLetter(), True),
            ("category of an unassigned character", QChar(0x378).category(), QChar.Other_NotAssigned),
            ("category of U+0085", QChar(0x85).category(), QChar.Other_Control),
            ("category of a line separator", QChar(0x2028).category(), QChar.Separator_Line),
            ("mirroredChar: the character itself when not mirrored", code(QChar("a").mirroredChar()), ord("a")),
            ("latin1: 0 when it cannot be represented", QChar(0x20ac).latin1(), "\0"),
            ("row and cell", (QChar(0xabcd).row(), QChar(0xabcd).cell()), ("\xab", "\xcd")),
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
