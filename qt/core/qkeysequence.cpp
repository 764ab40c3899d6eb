// The key sequence convertor: what an accelerator argument may be (a key
// sequence, a key name, a Qt 3 key code), and int() of a key sequence.
//
// Qt 3's sequence was its int: a key code with SHIFT, CTRL, ALT and, for a
// key given by its character, UNICODE_ACCEL; a text that names no key gave
// 0. Qt 6's sequence holds neither the UNICODE_ACCEL bit nor bits it has no
// key for, so a sequence made by a Python constructor keeps its Qt 3 value
// beside it, in a table by the native object that its release clears.
// Sequences that Qt hands out (a handler's argument) answer from their Qt 6
// combination. The table has its own lock: constructors and releases run
// without the interpreter lock.
#include "qt/core/qkeysequence.h"

#include "compat/qt3constants.h"
#include "sipclassbase.h"
#include "sipclass_QKeySequence.h"
#include "sipclass_QString.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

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

std::mutex valuesLock;
std::unordered_map<const QKeySequence*, int>& values() {
  static auto* map = new std::unordered_map<const QKeySequence*, int>();
  return *map;
}

void remember(const QKeySequence* k, int qt3Accel) {
  std::lock_guard<std::mutex> hold(valuesLock);
  values()[k] = qt3Accel;
}

/// The sequence the last conversion on this thread made and its Qt 3 value,
/// so that the copy the constructor makes of it keeps that value.
thread_local const QKeySequence* lastMade = nullptr;
thread_local int lastValue = 0;

/// Qt 3's value of a key text: "Ctrl", "Shift" and "Alt" with a key name or
/// one character (which gets UNICODE_ACCEL); anything else is 0.
int textValue(const QKeySequence& k) {
  if (k.count() != 1) return 0;
  const QKeyCombination c = k[0];
  const Qt::KeyboardModifiers known = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  const int key = int(c.key());
  if (key == Qt::Key_unknown || key == 0 || (c.keyboardModifiers() & ~known)) return 0;
  int mods = 0;
  if (c.keyboardModifiers() & Qt::ShiftModifier) mods |= q3::qt3::SHIFT;
  if (c.keyboardModifiers() & Qt::ControlModifier) mods |= q3::qt3::CTRL;
  if (c.keyboardModifiers() & Qt::AltModifier) mods |= q3::qt3::ALT;
  // Space is a key name in Qt 3; every other key below the specials is the
  // character typed.
  if (key < 0x10000 && key != Qt::Key_Space) return mods | q3::qt3::UNICODE_ACCEL | key;
  const int code = q3::accelFromQt6(key);
  return code == q3::qt3::Key_unknown ? 0 : mods | code;
}

}  // namespace

namespace qtc {

QKeySequence* newKeySequence(int qt3Accel) {
  auto* k = new QKeySequence(q3::accelToQt6(qt3Accel));
  remember(k, qt3Accel);
  return k;
}

QKeySequence* copyKeySequence(const QKeySequence& from) {
  auto* k = new QKeySequence(from);
  int value;
  bool known = false;
  if (&from == lastMade) {
    value = lastValue, known = true;
  } else {
    std::lock_guard<std::mutex> hold(valuesLock);
    auto it = values().find(&from);
    if (it != values().end()) value = it->second, known = true;
  }
  if (known) remember(k, value);
  return k;
}

void releaseKeySequence(void* p, int) {
  {
    std::lock_guard<std::mutex> hold(valuesLock);
    values().erase(static_cast<const QKeySequence*>(p));
  }
  delete static_cast<QKeySequence*>(p);
}

}  // namespace qtc

/// A QKeySequence argument: an instance (its own object), a QString (parsed
/// by Qt as a key name with modifiers) or a number (a Qt 3 key code with
/// Qt 3 modifier bits). None gives null, which the parser refuses.
int sipConvertToQKeySequence(PyObject* obj, QKeySequence** out, int* iserr) {
  const bool isSequence = sipClass_QKeySequence && PyObject_TypeCheck(obj, sipClass_QKeySequence);
  const bool isString = sipClass_QString && PyObject_TypeCheck(obj, sipClass_QString);
  if (!iserr) return isSequence || isString || isNumber(obj);
  lastMade = nullptr;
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
    const QKeySequence parsed(*text);
    const int value = textValue(parsed);
    // A text that names no key is no accelerator, as Qt 3's 0 was none.
    *out = value ? new QKeySequence(parsed) : new QKeySequence();
    lastMade = *out;
    lastValue = value;
    return 1;
  }
  int accel;
  if (!accelOf(obj, &accel)) {
    *iserr = 1;
    return 0;
  }
  *out = new QKeySequence(q3::accelToQt6(accel));
  lastMade = *out;
  lastValue = accel;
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
  {
    std::lock_guard<std::mutex> hold(valuesLock);
    auto it = values().find(seq);
    if (it != values().end()) return PyLong_FromLong(it->second);
  }
  return PyLong_FromLong(seq->isEmpty() ? 0 : q3::accelFromQt6((*seq)[0].toCombined()));
}
