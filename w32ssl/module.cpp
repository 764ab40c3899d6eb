// Module _w32ssl: created on first import.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {
PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "_w32ssl", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" PyObject* PyInit__w32ssl() { return PyModule_Create(&moduleDef); }
