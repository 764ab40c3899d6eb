// The host's own modules as the launcher reaches them: one table of entry
// points, found in the modules library beside the executable (loaded on the
// first import of one of its modules) or linked into the executable.
#pragma once

#include <Python.h>

#include <string>

namespace qthost {

struct ModulesEntry {
    /// The init function of the built-in module `name`: a new module, or null
    /// with the exception set.
    PyObject* (*init)(const char* name);
};

/// The table; null with `*error` set when the modules cannot be loaded.
const ModulesEntry* modulesEntry(std::string* error);

}  // namespace qthost

extern "C" const qthost::ModulesEntry qthost_modules_entry;
