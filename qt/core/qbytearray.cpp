// QByteArray and QCString convertors and special methods (see qbytearray.h).
#include "qt/core/qbytearray.h"

#include "sipclassbase.h"
#include "sipclass_QByteArray.h"
#include "sipclass_QCString.h"

#include <cstring>
#include <new>

namespace {

/// The bytes of a str (UTF-8, surrogateescape) or bytes object; false with
/// the error set when a str cannot be encoded.
bool bytesOf(PyObject* obj, PyObject** holder, const char** p, Py_ssize_t* n) {
  *holder = nullptr;
  if (PyBytes_Check(obj)) {
    *p = PyBytes_AS_STRING(obj);
    *n = PyBytes_GET_SIZE(obj);
    return true;
  }
  if (PyUnicode_IS_COMPACT_ASCII(obj)) {
    *p = static_cast<const char*>(PyUnicode_DATA(obj));
    *n = PyUnicode_GET_LENGTH(obj);
    return true;
  }
  *holder = PyUnicode_AsEncodedString(obj, "utf-8", "surrogateescape");
  if (!*holder) return false;
  *p = PyBytes_AS_STRING(*holder);
  *n = PyBytes_GET_SIZE(*holder);
  return true;
}

/// A new T for None (a null one) or for the bytes of a str or bytes object:
/// 1, or 0 with the error flag set. The new object is null after memory
/// exhaustion, which the parser refuses as None.
template <class T>
int newFromText(PyObject* obj, T** out, int* iserr) {
  if (obj == Py_None) {
    *out = new (std::nothrow) T();
    return 1;
  }
  PyObject* holder;
  const char* p;
  Py_ssize_t n;
  if (!bytesOf(obj, &holder, &p, &n)) {
    *iserr = 1;
    return 0;
  }
  *out = new (std::nothrow) T(p, n);
  Py_XDECREF(holder);
  return 1;
}

bool isText(PyObject* obj) { return PyUnicode_Check(obj) || PyBytes_Check(obj); }

/// The native array of `self` (the special's only argument), or null with the error set.
QByteArray* selfArray(PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 1) {
    PyErr_SetString(PyExc_TypeError, "expected no arguments");
    return nullptr;
  }
  int err = 0;
  auto* b = static_cast<QByteArray*>(sipConvertToCpp(args[0], sipClass_QByteArray, &err));
  return err ? nullptr : b;
}

}  // namespace

/// A QByteArray argument: an instance (its own object, QCString included),
/// a str or bytes (a new array of all its bytes, NUL bytes kept) or None (a
/// null array).
int sipConvertToQByteArray(PyObject* obj, QByteArray** out, int* iserr) {
  if (!iserr) return isText(obj) || (sipClass_QByteArray && PyObject_TypeCheck(obj, sipClass_QByteArray));
  if (obj != Py_None && !isText(obj)) {
    *out = static_cast<QByteArray*>(sipConvertToCpp(obj, sipClass_QByteArray, iserr));
    return 0;
  }
  return newFromText(obj, out, iserr);
}

QByteArray* sipForceConvertToQByteArray(PyObject* obj, int* iserr) {
  if (*iserr || !obj) return nullptr;
  if (sipConvertToQByteArray(obj, nullptr, nullptr)) {
    QByteArray* b = nullptr;
    sipConvertToQByteArray(obj, &b, iserr);
    return b;
  }
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QByteArray");
  *iserr = 1;
  return nullptr;
}

/// A QCString argument: an instance (its own object), a str or bytes (its
/// bytes up to the first NUL) or None (a null string).
int sipConvertToQCString(PyObject* obj, q3::QCString** out, int* iserr) {
  if (!iserr) return isText(obj) || (sipClass_QCString && PyObject_TypeCheck(obj, sipClass_QCString));
  if (obj != Py_None && !isText(obj)) {
    *out = static_cast<q3::QCString*>(sipConvertToCpp(obj, sipClass_QCString, iserr));
    return 0;
  }
  return newFromText(obj, out, iserr);
}

PyObject* sipQByteArray_str(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QByteArray* b = selfArray(args, nargs);
  if (!b) return nullptr;
  return sipBuildStr(b->constData(), b->size());
}

PyObject* sipQByteArray_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QByteArray* b = selfArray(args, nargs);
  if (!b) return nullptr;
  return PyBytes_FromStringAndSize(b->constData(), b->size());
}

PyObject* sipQCString_str(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  QByteArray* b = selfArray(args, nargs);
  if (!b) return nullptr;
  return sipBuildStr(b->constData(), qsizetype(strnlen(b->constData(), size_t(b->size()))));
}
