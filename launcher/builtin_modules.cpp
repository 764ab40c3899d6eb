// The executable's own built-in modules, added to the interpreter's table.
// Each entry only asks the modules table for the module's real init
// function, so the modules (and the toolkit under them) are loaded by the
// first import that needs one.
#include "launcher/builtin_modules.h"

#include <Python.h>

#include "launcher/modules.h"

namespace qthost {
namespace {

PyObject* initByName(const char* name) {
    std::string error;
    const ModulesEntry* entry = modulesEntry(&error);
    if (!entry) {
        PyErr_Format(PyExc_ImportError, "cannot load the host's modules for %s: %s", name, error.c_str());
        return nullptr;
    }
    return entry->init(name);
}

PyObject* initW32() { return initByName("_w32"); }
PyObject* initW32ssl() { return initByName("_w32ssl"); }
PyObject* initSip() { return initByName("libsip"); }
PyObject* initQtc() { return initByName("libqtc"); }

}  // namespace

bool registerBuiltinModules() {
    return PyImport_AppendInittab("_w32", initW32) == 0 &&
           PyImport_AppendInittab("_w32ssl", initW32ssl) == 0 &&
           PyImport_AppendInittab("libsip", initSip) == 0 && PyImport_AppendInittab("libqtc", initQtc) == 0;
}

}  // namespace qthost
