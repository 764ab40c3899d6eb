// The force conversions of QSize and QRect: how a reimplemented virtual's
// Python result becomes the native value Qt receives.
#include "qt/core/qgeometry.h"

#include "sipclasses.h"

namespace {
/// The native object of an instance of `cls` (or of a Python subclass); None
/// gives null without error; anything else is refused.
void* forceConvert(PyObject* obj, PyTypeObject* cls, const char* name, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (cls && PyObject_TypeCheck(obj, cls)) return sipConvertToCpp(obj, cls, iserr);
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", name);
  *iserr = 1;
  return nullptr;
}
}  // namespace

QSize* sipForceConvertToQSize(PyObject* obj, int* iserr) {
  return static_cast<QSize*>(forceConvert(obj, sipClass_QSize, "QSize", iserr));
}

QRect* sipForceConvertToQRect(PyObject* obj, int* iserr) {
  return static_cast<QRect*>(forceConvert(obj, sipClass_QRect, "QRect", iserr));
}
