// The modules library's table: the init functions of the four built-in
// modules by name.
#include "launcher/modules.h"

#include <cstring>

extern "C" {
PyObject* PyInit__w32();
PyObject* PyInit__w32ssl();
PyObject* PyInit_libsip();
PyObject* PyInit_libqtc();
}

namespace {

PyObject* initModule(const char* name) {
    static const struct {
        const char* name;
        PyObject* (*init)();
    } inits[] = {{"_w32", PyInit__w32},
                 {"_w32ssl", PyInit__w32ssl},
                 {"libsip", PyInit_libsip},
                 {"libqtc", PyInit_libqtc}};
    for (const auto& m : inits)
        if (std::strcmp(m.name, name) == 0) return m.init();
    PyErr_Format(PyExc_ImportError, "no built-in module named %s", name);
    return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const qthost::ModulesEntry qthost_modules_entry = {initModule};
