// Qt 3 string semantics over Qt 6's QString and QChar, for the generated
// QString and QChar wrappers. These run with the interpreter lock released:
// a refused call throws sipError, which the wrapper raises once it has the
// lock back.
//
// Qt 3 took indexes and counts as unsigned, so a negative value was a huge
// one: reads treat it as past the end, while calls that would grow the
// string to it are refused with IndexError instead of trying to allocate
// gigabytes. Qt 6 counts negative positions from the end, which Qt 3 never
// did, so every such call is guarded here.
#pragma once

#include "sip/sip.h"

#include <QChar>
#include <QString>
#include <QSysInfo>

#include <cstring>

class QString;

int sipConvertToQString(PyObject* obj, QString** out, int* iserr);
QString* sipForceConvertToQString(PyObject* obj, int* iserr);
PyObject* sipQString_str(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQString_unicode(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQString_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQString_unicodeView(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

[[noreturn]] inline void refuse(PyObject* type, const char* message) { throw sipError{type, message}; }

// The longest string a call may ask for (256 M characters, 512 MB): a
// length or index from Python beyond it (a 32-bit limit value, most often)
// is a MemoryError rather than an allocation that exhausts the machine.
constexpr int kMaxLength = 1 << 28;

inline int grownLength(int n) {
  if (n > kMaxLength) refuse(PyExc_MemoryError, "string length too large");
  return n;
}

inline void growIndex(int i) {
  if (i < 0) refuse(PyExc_IndexError, "string index out of range");
  grownLength(i);
}

/// A field width from Python (negative: aligned left).
inline int fieldWidth(int width) {
  if (width < -kMaxLength) refuse(PyExc_MemoryError, "string length too large");
  return grownLength(width);
}

/// A number base from Python: Qt divides by it.
inline int numberBase(int base) {
  if (base < 2 || base > 36) refuse(PyExc_ValueError, "base must be between 2 and 36");
  return base;
}

/// A precision from Python: the digits a conversion writes grow with it.
inline int numberPrecision(int precision) { return grownLength(precision); }

/// The characters from `c` on that a (QChar, count) pair may read: up to the
/// end of the string for the character that unicode() handed out, else one.
qsizetype charsAvailable(const QChar* c);

inline const QChar* chars(const QChar* c, int n) {
  if (n < 0 || (!c && n > 0) || (n > 1 && n > charsAvailable(c)))
    refuse(PyExc_TypeError, "count exceeds the characters available");
  return c;
}

// The bytes of a (str, count) pair: -1 (any negative) up to the first NUL,
// never more than the str holds.
inline qsizetype byteCount(const char* s, Py_ssize_t len, int n) {
  if (!s) return 0;
  qsizetype upToNul = static_cast<qsizetype>(strnlen(s, static_cast<size_t>(len)));
  return n < 0 || n > upToNul ? upToNul : n;
}

inline QString mid(const QString& s, int i, int n) {
  if (i < 0 || i >= s.size()) return QString();
  if (n == 0) return QString(QLatin1String(""));
  return s.mid(i, n < 0 ? -1 : n);
}

inline QChar at(const QString& s, int i) { return i < 0 || i >= s.size() ? QChar() : s.at(i); }

inline QString& remove(QString& s, int i, int n) {
  if (i < 0 || i >= s.size()) return s;
  return s.remove(i, n < 0 ? s.size() - i : n);
}

inline void truncate(QString& s, int n) {
  if (n >= 0) s.truncate(n);
}

inline QString& insert(QString& s, int i, const QString& t) {
  growIndex(i);
  return s.insert(i, t);
}

inline QString& insert(QString& s, int i, const QChar* c, int n) {
  growIndex(i);
  return s.insert(i, chars(c, n), n);
}

inline QString& replace(QString& s, int i, int n, const QString& t) {
  growIndex(i);
  if (i > s.size()) return s.append(t);
  return s.replace(i, n < 0 ? s.size() - i : n, t);
}

inline QString& replace(QString& s, int i, int n, const QChar* c, int count) {
  const QChar* from = chars(c, count);
  return replace(s, i, n, QString(from, count));
}

// A null string stays null at length 0; Qt 6 would give it storage.
inline void setLength(QString& s, int n) {
  growIndex(n);
  if (n == 0 && s.isNull()) return;
  s.resize(n, QLatin1Char(' '));
}

inline void setExpand(QString& s, int i, QChar c) {
  growIndex(i);
  if (i >= s.size()) s.resize(i + 1, QLatin1Char(' '));
  s[i] = c;
}

inline QString& setUnicode(QString& s, const QChar* c, int n) {
  const QChar* from = chars(c, n);
  s = n ? QString(from, n) : QString();  // no characters: the null string
  return s;
}

inline QString& setLatin1(QString& s, const char* str, Py_ssize_t len, int n) {
  s = str ? QString::fromLatin1(str, byteCount(str, len, n)) : QString();
  return s;
}

// Qt 3's simpleText: no character needs bidirectional or complex shaping.
inline bool simpleText(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0590 || c.isMark()) return false;
  return true;
}

inline QString& compose(QString& s) {
  s = s.normalized(QString::NormalizationForm_C);
  return s;
}

// Qt 3's order of strings: null strings come after all others, so that
// empty ones sort first, then the others, then the null ones.
inline int compare(const QString& a, const QString& b) {
  if (a.isNull() || b.isNull()) [[unlikely]]
    return int(a.isNull()) - int(b.isNull());
  return a.compare(b);
}

// Qt 3's arg(): the text takes the place of the first occurrence of the
// lowest marker %1 to %9 (one digit: "%10" is %1 before a 0), or, with no
// marker, is appended after a warning.
QString arg(const QString& s, const QString& a, int fieldwidth);
inline QString arg(const QString& s, QChar a, int fieldwidth) { return arg(s, QString(a), fieldwidth); }
inline QString arg(const QString& s, char a, int fieldwidth) { return arg(s, QString(QChar(uchar(a))), fieldwidth); }
inline QString arg(const QString& s, int a, int fieldwidth, int base) {
  return arg(s, QString::number(a, numberBase(base)), fieldwidth);
}
// A precision of -1 is C's default of 6 digits, as Qt 3's formatting had it.
inline QString arg(const QString& s, double a, int fieldwidth, char fmt, int prec) {
  return arg(s, QString::number(a, fmt, prec < 0 ? 6 : numberPrecision(prec)), fieldwidth);
}

// Qt 3's white space: the separators, and the controls 9 to 13 (Qt 6 also
// counts U+0085, a control).
inline bool isSpace(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) [[likely]]
    return u == ' ' || (u >= 9 && u <= 13);
  const QChar::Category k = c.category();
  return k == QChar::Separator_Space || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

// Qt 3 prints every character but controls and unassigned code points.
inline bool isPrint(QChar c) {
  const QChar::Category k = c.category();
  return k != QChar::Other_Control && k != QChar::Other_NotAssigned;
}

// Qt 3 maps case one character at a time, and only lower to upper case and
// upper to lower case (a title-case letter stays as it is).
inline QChar upper(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) [[likely]]
    return u >= 'a' && u <= 'z' ? QChar(char16_t(u - 0x20)) : c;
  return c.category() == QChar::Letter_Lowercase ? c.toUpper() : c;
}
inline QChar lower(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) [[likely]]
    return u >= 'A' && u <= 'Z' ? QChar(char16_t(u + 0x20)) : c;
  return c.category() == QChar::Letter_Uppercase ? c.toLower() : c;
}
QString upper(const QString& s);
QString lower(const QString& s);
QString stripWhiteSpace(const QString& s);
QString simplifyWhiteSpace(const QString& s);

// Qt 3's categories start with NoCategory; Qt 6's start at Mark_NonSpacing.
inline int category(QChar c) { return static_cast<int>(c.category()) + 1; }

// Qt 6's isolate directions have no Qt 3 value; report their embedding kin.
inline int direction(QChar c) {
  switch (c.direction()) {
    case QChar::DirLRI: return QChar::DirLRE;
    case QChar::DirRLI: return QChar::DirRLE;
    case QChar::DirFSI: return QChar::DirLRE;
    case QChar::DirPDI: return QChar::DirPDF;
    default: return static_cast<int>(c.direction());
  }
}

// Qt 3: OtherJoining 0, Dual 1, Right 2, Center 3.
inline int joining(QChar c) {
  switch (c.joiningType()) {
    case QChar::Joining_Dual: return 1;
    case QChar::Joining_Right: return 2;
    case QChar::Joining_Causing: return 3;
    default: return 0;
  }
}

inline char latin1(QChar c) { return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0'; }

inline bool networkOrdered() { return QSysInfo::ByteOrder == QSysInfo::BigEndian; }

}  // namespace qtc
