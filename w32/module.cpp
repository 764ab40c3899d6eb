// Module _w32: created on first import.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {
PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "_w32", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" PyObject* PyInit__w32() { return PyModule_Create(&moduleDef); }
