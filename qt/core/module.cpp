// Module libqtc: created on first import.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {
PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "libqtc", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" PyObject* PyInit_libqtc() { return PyModule_Create(&moduleDef); }
