// The key sequence convertor: what an accelerator argument may be (a key
// sequence, a key name, a Qt 3 key code), and int() of a key sequence.
#include "qt/core/qkeysequence.h"

#include "compat/qt3constants.h"
#include "sipclassbase.h"
#include "sipclass_QKeySequence.h"
#include "sipclass_QString.h"

#include <cmath>

namespace {

/// Whether Python's int conversion takes `o` without an error: ints, floats
/// (truncated) and objects with __index__ or __int__, never text.
bool isNumber(PyObject* o) {
  if (PyLong_Check(o) || PyFloat_Check(o)) return true;
  if (PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o)) return false;
  PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
  return nb && (nb->nb_index || nb->nb_int);
}

/// The Qt 3 accelerator value of a number; false with the error set.
bool accelOf(PyObject* o, int* out) {
  long v;
  if (PyFloat_Check(o)) {
    const double d = PyFloat_AS_DOUBLE(o);
    if (!(d > -2147483649.0 && d < 2147483648.0)) {
      PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
      return false;
    }
    v = static_cast<long>(d);
  } else {
    PyObject* n = PyNumber_Long(o);
    if (!n) return false;
    int overflow;
    v = PyLong_AsLongAndOverflow(n, &overflow);
    Py_DECREF(n);
    if (v == -1 && PyErr_Occurred()) return false;
    if (overflow || v < INT32_MIN || v > UINT32_MAX) {
      PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
      return false;
    }
  }
  *out = static_cast<int>(static_cast<uint32_t>(v));
  return true;
}

}  // namespace

/// A QKeySequence argument: an instance (its own object), a QString (parsed
/// by Qt as a key name with modifiers) or a number (a Qt 3 key code with
/// Qt 3 modifier bits). None gives null, which the parser refuses.
int sipConvertToQKeySequence(PyObject* obj, QKeySequence** out, int* iserr) {
  const bool isSequence = sipClass_QKeySequence && PyObject_TypeCheck(obj, sipClass_QKeySequence);
  const bool isString = sipClass_QString && PyObject_TypeCheck(obj, sipClass_QString);
  if (!iserr) return isSequence || isString || isNumber(obj);
  if (obj == Py_None) {
    *out = nullptr;
    return 0;
  }
  if (isSequence) {
    *out = static_cast<QKeySequence*>(sipConvertToCpp(obj, sipClass_QKeySequence, iserr));
    return 0;
  }
  if (isString) {
    auto* text = static_cast<QString*>(sipConvertToCpp(obj, sipClass_QString, iserr));
    if (*iserr) return 0;
    *out = new QKeySequence(*text);
    return 1;
  }
  int accel;
  if (!accelOf(obj, &accel)) {
    *iserr = 1;
    return 0;
  }
  *out = new QKeySequence(q3::accelToQt6(accel));
  return 1;
}

PyObject* sipQKeySequence_int(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 1 || !PyObject_TypeCheck(args[0], sipClass_QKeySequence)) {
    PyErr_SetString(PyExc_TypeError, "a QKeySequence instance is required");
    return nullptr;
  }
  int err = 0;
  auto* seq = static_cast<QKeySequence*>(sipConvertToCpp(args[0], sipClass_QKeySequence, &err));
  if (!seq) return nullptr;
  return PyLong_FromLong(seq->isEmpty() ? 0 : q3::accelFromQt6((*seq)[0].toCombined()));
}
