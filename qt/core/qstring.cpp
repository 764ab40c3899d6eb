// The QString convertor and special methods: how Python text becomes a
// QString argument and how a QString becomes Python text. All run with the
// interpreter lock held.
#include "qt/core/qstring.h"

#include "sipclassbase.h"
#include "sipclass_QChar.h"
#include "sipclass_QString.h"

#include <mutex>
#include <new>
#include <vector>

/// Accepts str (copied as UTF-16 code units), bytes (read as UTF-8 up to the
/// first NUL), None (a null string) and QString instances.
int sipConvertToQString(PyObject* obj, QString** out, int* iserr) {
  if (!iserr)
    return PyUnicode_Check(obj) || PyBytes_Check(obj) ||
           (sipClass_QString && PyObject_TypeCheck(obj, sipClass_QString));
  QString* s = nullptr;
  if (obj == Py_None) {
    s = new (std::nothrow) QString();
  } else if (PyUnicode_Check(obj)) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(obj);
    const void* data = PyUnicode_DATA(obj);
    switch (PyUnicode_KIND(obj)) {
      case PyUnicode_1BYTE_KIND:
        s = new (std::nothrow) QString(QString::fromLatin1(static_cast<const char*>(data), n));
        break;
      case PyUnicode_2BYTE_KIND: s = new (std::nothrow) QString(reinterpret_cast<const QChar*>(data), n); break;
      default: s = new (std::nothrow) QString(QString::fromUcs4(static_cast<const char32_t*>(data), n)); break;
    }
    // An empty str is an empty string, never a null one.
    if (s && s->isNull()) *s = QString(QLatin1String(""));
  } else if (PyBytes_Check(obj)) {
    const char* b = PyBytes_AS_STRING(obj);
    s = new (std::nothrow) QString(QString::fromUtf8(b, static_cast<qsizetype>(strnlen(b, PyBytes_GET_SIZE(obj)))));
    if (s && s->isNull()) *s = QString(QLatin1String(""));
  } else {
    *out = static_cast<QString*>(sipConvertToCpp(obj, sipClass_QString, iserr));
    return 0;
  }
  *out = s;  // null after memory exhaustion: refused as None by M1
  return 1;
}

static QString* selfString(PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 1) {
    PyErr_SetString(PyExc_TypeError, "expected no arguments");
    return nullptr;
  }
  int err = 0;
  if (!PyObject_TypeCheck(args[0], sipClass_QString)) {
    PyErr_SetString(PyExc_TypeError, "a QString instance is required");
    return nullptr;
  }
  return static_cast<QString*>(sipConvertToCpp(args[0], sipClass_QString, &err));
}

// Reads the characters where they are: utf16() would give a null string
// storage of its own, so reading a string would change what isNull() says.
static PyObject* fromUtf16(const QString& s, qsizetype n) {
  if (n == 0) return PyUnicode_New(0, 0);
  int order = -1;  // little endian, no byte order mark
  return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(s.constData()), n * 2, "surrogatepass", &order);
}

/// str(): the text up to its first U+0000.
PyObject* sipQString_str(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QString* s = selfString(args, nargs);
  if (!s) return nullptr;
  // Cut where the decoded text has its first U+0000: a search in the str's
  // own narrow characters is cheaper than one in the UTF-16 code units.
  PyObject* u = fromUtf16(*s, s->size());
  if (!u) return nullptr;
  const Py_ssize_t n = PyUnicode_FindChar(u, 0, 0, PyUnicode_GET_LENGTH(u), 1);
  if (n == -1) return u;
  Py_SETREF(u, n < 0 ? nullptr : PyUnicode_Substring(u, 0, n));
  return u;
}

/// The whole text, embedded U+0000 included.
PyObject* sipQString_unicode(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QString* s = selfString(args, nargs);
  if (!s) return nullptr;
  return fromUtf16(*s, s->size());
}

/// bytes(): the UTF-8 encoding up to its first NUL byte.
PyObject* sipQString_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QString* s = selfString(args, nargs);
  if (!s) return nullptr;
  QByteArray u = s->toUtf8();
  return PyBytes_FromStringAndSize(u.constData(), static_cast<Py_ssize_t>(strnlen(u.constData(), u.size())));
}

/// A handler's text result: a new QString for str or bytes (the caller owns
/// it), the instance's own for a QString; None and other objects are refused.
QString* sipForceConvertToQString(PyObject* obj, int* iserr) {
  if (*iserr || !obj) return nullptr;
  if (obj != Py_None && sipConvertToQString(obj, nullptr, nullptr)) {
    QString* s = nullptr;
    sipConvertToQString(obj, &s, iserr);
    if (!s && !*iserr) {
      PyErr_NoMemory();
      *iserr = 1;
    }
    return s;
  }
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QString");
  *iserr = 1;
  return nullptr;
}

namespace qtc {

QString arg(const QString& s, const QString& a, int fieldwidth) {
  qsizetype at = -1;
  char16_t lowest = u'9' + 1;
  const QChar* p = s.constData();
  for (qsizetype i = 0, n = s.size() - 1; i < n; ++i) {
    const char16_t d = p[i + 1].unicode();
    if (p[i] == u'%' && d >= u'1' && d < lowest) {
      lowest = d;
      at = i;
      if (d == u'1') break;
    }
  }
  const QString text = fieldwidth < 0 ? a.leftJustified(-qsizetype(fieldwidth)) : a.rightJustified(fieldwidth);
  if (at < 0) {
    qWarning("QString::arg(): Argument missing: %s, %s", s.toLocal8Bit().constData(), a.toLocal8Bit().constData());
    return s + text;
  }
  QString r = s;
  return r.replace(at, 2, text);
}

// The case maps keep the string itself (and its null state) when nothing
// changes, as most calls on text that is already in that case find.
template <QChar (*map)(QChar)>
static QString mapped(const QString& s) {
  const QChar* p = s.constData();
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n && map(p[i]) == p[i]) ++i;
  if (i == n) return s;
  QString r = s;
  QChar* q = r.data();
  for (; i < n; ++i) q[i] = map(q[i]);
  return r;
}

QString upper(const QString& s) { return mapped<static_cast<QChar (*)(QChar)>(upper)>(s); }
QString lower(const QString& s) { return mapped<static_cast<QChar (*)(QChar)>(lower)>(s); }

QString stripWhiteSpace(const QString& s) {
  if (s.isEmpty()) return s;
  qsizetype b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  if (b == 0 && e == s.size()) return s;
  return b == e ? QString(QLatin1String("")) : s.mid(b, e - b);
}

QString simplifyWhiteSpace(const QString& s) {
  if (s.isEmpty()) return s;
  QString r(QLatin1String(""));
  r.reserve(s.size());
  bool gap = false;
  for (QChar c : s) {
    if (isSpace(c)) {
      gap = !r.isEmpty();
      continue;
    }
    if (gap) r.append(QLatin1Char(' '));
    gap = false;
    r.append(c);
  }
  return r;
}

namespace {

// Overview: the characters that unicode() hands to Python, each the first
// character of a string's buffer, written through where it lies.
// Implementation: the view's owner is a second string sharing that buffer,
// so the buffer lives as long as the view; a later change of the first
// string detaches it (copy on write) and leaves the view on the old text.
// Each view is listed here with its buffer's length until its instance
// goes (a weak reference's callback removes it), so that a (QChar, count)
// call may read the whole string from it.
// Concurrency: the list is read by calls that released the interpreter
// lock, so it has a mutex of its own.
struct View {
  const QChar* first;
  qsizetype size;
  PyObject* weak;  // owned
};

std::mutex viewsLock;
std::vector<View> views;

PyObject* forgetView(PyObject*, PyObject* weak) {
  PyObject* dead = nullptr;
  {
    std::lock_guard<std::mutex> g(viewsLock);
    for (auto it = views.begin(); it != views.end(); ++it)
      if (it->weak == weak) {
        dead = it->weak;
        views.erase(it);
        break;
      }
  }
  Py_XDECREF(dead);
  Py_RETURN_NONE;
}

PyMethodDef forgetDef = {"forgetView", forgetView, METH_O, nullptr};

PyObject* viewOf(QString& s) {
  static PyObject* forget = PyCFunction_New(&forgetDef, nullptr);
  if (!forget) return nullptr;
  {
    std::lock_guard<std::mutex> g(viewsLock);
    for (const View& v : views)
      if (v.first == s.constData()) {
        PyObject* o = PyWeakref_GetObject(v.weak);
        if (o && o != Py_None) return Py_NewRef(o);
      }
  }
  s.data();  // the string's own buffer, shared with no other string
  QString* shared = new (std::nothrow) QString(s);
  if (!shared) return PyErr_NoMemory();
  PyObject* pin = sipWrapNew(shared, sipClass_QString);
  if (!pin) return nullptr;
  QChar* first = const_cast<QChar*>(s.constData());
  PyObject* view = sipWrapMember(first, sipClass_QChar, nullptr, &pin);
  Py_DECREF(pin);
  if (!view) return nullptr;
  PyObject* weak = PyWeakref_NewRef(view, forget);
  if (!weak) {
    Py_DECREF(view);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(viewsLock);
  views.push_back({first, s.size(), weak});
  return view;
}

}  // namespace

qsizetype charsAvailable(const QChar* c) {
  std::lock_guard<std::mutex> g(viewsLock);
  for (const View& v : views)
    if (v.first == c) return v.size;
  return 1;
}

}  // namespace qtc

/// unicode(): the string's first character where it lies (None when empty).
PyObject* sipQString_unicodeView(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QString* s;
  if (!sipParseSelf(&rec, self, args, nargs, sipClass_QString, &s)) return sipNoMethod(&rec, "QString", "unicode");
  if (s->isEmpty()) Py_RETURN_NONE;
  return qtc::viewOf(*s);
}
