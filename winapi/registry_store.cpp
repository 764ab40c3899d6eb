// The registry's store locations (see registry_store.h).
#include "winapi/registry_store.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "winapi/shellfolders.h"

namespace win {
namespace store {

int predefinedRoot(HKEY key) {
    switch (reinterpret_cast<std::uintptr_t>(key)) {
        case 0x80000002u: return kMachine;
        case 0x80000001u: return kUser;
        case 0x80000000u: return kClasses;
        case 0x80000005u: return kConfig;
        default: return -1;
    }
}

std::string storeDirectory(int root) {
    if (const char* dir = std::getenv("QTHOST_REGISTRY_DIR"); dir && *dir) return dir;
    if (root == kUser || root == kClasses) return userConfigDirectory() + "/qthost";
    return "/var/lib/qthost/registry";
}

std::string storeFile(int root) {
    static const char* const names[kRootCount] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                                  "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG"};
    return storeDirectory(root) + "/" + names[root] + ".sqlite";
}

}  // namespace store

bool RegStoreExists(HKEY root) {
    const int r = store::predefinedRoot(root);
    return r >= 0 && access(store::storeFile(r).c_str(), F_OK) == 0;
}

std::string RegStorePath(HKEY root) {
    const int r = store::predefinedRoot(root);
    return r >= 0 ? store::storeFile(r) : std::string();
}

}  // namespace win
