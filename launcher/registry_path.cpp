// PythonPath values of the interpreter's registry keys, per-user first.
#include "launcher/launcher.h"

namespace qthost {

std::vector<std::string> registryPythonPath() {
    // The registry store has no PythonPath values to offer until it exists.
    return {};
}

}  // namespace qthost
