// The executable's own built-in modules, added to the interpreter's table.
#include "launcher/builtin_modules.h"

#include <Python.h>

extern "C" {
PyObject* PyInit__w32();
PyObject* PyInit__w32ssl();
PyObject* PyInit_libsip();
PyObject* PyInit_libqtc();
}

namespace qthost {

bool registerBuiltinModules() {
    return PyImport_AppendInittab("_w32", PyInit__w32) == 0 &&
           PyImport_AppendInittab("_w32ssl", PyInit__w32ssl) == 0 &&
           PyImport_AppendInittab("libsip", PyInit_libsip) == 0 &&
           PyImport_AppendInittab("libqtc", PyInit_libqtc) == 0;
}

}  // namespace qthost
