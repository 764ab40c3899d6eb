// The QString convertor and special methods: how Python text becomes a
// QString argument and how a QString becomes Python text. All run with the
// interpreter lock held.
#include "qt/core/qstring.h"

#include "sipclassbase.h"
#include "sipclass_QString.h"

#include <new>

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
