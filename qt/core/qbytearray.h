// The byte strings of the binding: QByteArray (every byte kept) and QCString
// (up to the first NUL), convertible types that take a Python str or bytes
// wherever one is expected, and their str() and bytes().
#pragma once

#include "sip/sip.h"

#include <QByteArray>

#include "compat/core/q3cstring.h"

int sipConvertToQByteArray(PyObject* obj, QByteArray** out, int* iserr);
QByteArray* sipForceConvertToQByteArray(PyObject* obj, int* iserr);
int sipConvertToQCString(PyObject* obj, q3::QCString** out, int* iserr);
PyObject* sipQByteArray_str(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQByteArray_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQCString_str(PyObject*, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

/// data(): every byte, or null (None) for an array without data.
inline QByteArray byteData(const QByteArray& b) { return b.isNull() ? QByteArray() : b; }

}  // namespace qtc
