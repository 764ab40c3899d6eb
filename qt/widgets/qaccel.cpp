// QAccel's item connections (see the header).
#include "qt/widgets/qaccel.h"

#include <string>

#include "sip/proxy.h"

namespace qtc {
namespace {

/// Turns the error a connection left pending into one the method raises.
[[noreturn]] void rethrow() {
  thread_local std::string message;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyObject* text = value ? PyObject_Str(value) : nullptr;
  const char* s = text ? PyUnicode_AsUTF8(text) : nullptr;
  message = s ? s : "connection failed";
  PyErr_Clear();
  Py_XDECREF(text);
  PyObject* kind = type ? type : PyExc_RuntimeError;
  Py_XDECREF(value);
  Py_XDECREF(tb);
  Py_XDECREF(type);  // the exception classes are the interpreter's, alive for good
  throw sipError{kind, message.c_str()};
}

}  // namespace

bool connectAccelItem(q3::QAccel* a, int id, PyObject* receiver, const char* member, bool connect) {
  QObject* item = a->itemSignal(id);
  if (!item) return false;
  PyObject* tx = sipMapCppToSelf(item, sipObjectClass());
  if (!tx) rethrow();
  PyObject* r = connect ? sipConnectRx(tx, "2activated(int)", receiver, member)
                        : sipDisconnectRx(tx, "2activated(int)", receiver, member);
  Py_DECREF(tx);
  if (!r) rethrow();
  const bool ok = r == Py_True;
  Py_DECREF(r);
  return ok;
}

bool connectAccelItem(q3::QAccel* a, int id, QObject* receiver, const char* member, bool connect) {
  if (!receiver) return false;
  PyObject* rx = sipMapCppToSelf(receiver, sipObjectClass());
  if (!rx) rethrow();
  bool ok = false;
  try {
    ok = connectAccelItem(a, id, rx, member, connect);
  } catch (...) {
    Py_DECREF(rx);
    throw;
  }
  Py_DECREF(rx);
  return ok;
}

}  // namespace qtc
