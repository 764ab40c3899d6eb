// The registry's search path entries as the launcher asks for them: the
// store is read (through the modules) only when one exists.
#include "launcher/launcher.h"
#include "launcher/modules.h"

#include "winapi/registry.h"

namespace qthost {

std::vector<std::string> registryPythonPath() {
    std::vector<std::string> paths;
    if (!win::RegStoreExists(win::HKEY_CURRENT_USER) && !win::RegStoreExists(win::HKEY_LOCAL_MACHINE)) return paths;
    if (const ModulesEntry* entry = modulesEntry(nullptr)) entry->registryPythonPath(&paths);
    return paths;
}

}  // namespace qthost
