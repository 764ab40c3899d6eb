// For C++ tests that drive the binding from Python inside the test process:
// the interpreter started with the binding's built-in modules, and the
// pending Python error as text for a failure message.
#pragma once

#include <Python.h>

#include <string>

extern "C" PyObject* PyInit_libsip();
extern "C" PyObject* PyInit_libqtc();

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

}  // namespace qthost_test
