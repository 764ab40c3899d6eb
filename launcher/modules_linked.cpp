// The modules table of an executable that links the modules in.
#include "launcher/modules.h"

namespace qthost {

const ModulesEntry* modulesEntry(std::string*) { return &qthost_modules_entry; }

}  // namespace qthost
