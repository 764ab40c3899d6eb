// For C++ tests that drive the binding from Python inside the test process:
// the interpreter started with the binding's built-in modules, and the
// pending Python error as text for a failure message.
#pragma once

#include <Python.h>

#include "sip/sip.h"

#include <string>

extern "C" PyObject* PyInit_libsip();
extern "C" PyObject* PyInit_libqtc();

/// Python for a test's namespace: the class module (from QTHOST_BINARY_DIR,
/// which the test defines), PROTECTED, the protected-access error as
/// error() reports it, and error(call), "Type: message" of what call() raises.
#define QTHOST_TEST_QT_PRELUDE                                                                     \
  "import sys\nsys.path.insert(0, '" QTHOST_BINARY_DIR                                             \
  "')\nfrom qt import *\n"                                                                         \
  "PROTECTED = 'RuntimeError: No access to protected functions or signals for object not created " \
  "from Python'\n"                                                                                 \
  "def error(call):\n"                                                                             \
  "    try:\n"                                                                                     \
  "        call()\n"                                                                               \
  "    except Exception as e:\n"                                                                   \
  "        return type(e).__name__ + ': ' + str(e)\n"

namespace qthost_test {

/// The pending Python error as "Type: message" (cleared), or "" when there is none.
inline std::string pendingError() {
  if (!PyErr_Occurred()) return "";
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  std::string out = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  if (PyObject* s = value ? PyObject_Str(value) : nullptr) {
    out += std::string(": ") + PyUnicode_AsUTF8(s);
    Py_DECREF(s);
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(tb);
  return out;
}

/// Starts the interpreter with libsip and libqtc built in; returns the
/// namespace of __main__ (borrowed), where the tests run their Python.
inline PyObject* startPython() {
  PyImport_AppendInittab("libsip", PyInit_libsip);
  PyImport_AppendInittab("libqtc", PyInit_libqtc);
  Py_InitializeEx(0);
  return PyModule_GetDict(PyImport_AddModule("__main__"));
}

/// Runs Python statements in `ns`; "" or the error they raised.
inline std::string runIn(PyObject* ns, const std::string& code) {
  PyObject* r = PyRun_String(code.c_str(), Py_file_input, ns, ns);
  if (!r) return pendingError();
  Py_DECREF(r);
  return "";
}

/// Binds `name` in `ns` to the wrapper Python gets for a native object of
/// class `cls` (its existing one, else a new one that does not own it).
/// Returns the error, or "".
inline std::string expose(PyObject* ns, const char* name, void* native, PyTypeObject* cls) {
  PyObject* w = sipMapCppToSelf(native, cls);
  if (!w) return pendingError();
  PyDict_SetItemString(ns, name, w);
  Py_DECREF(w);
  return "";
}

}  // namespace qthost_test
