// The modules table of qthost itself: the modules library beside the
// executable, loaded once, when the application first imports one of its
// modules. An application that imports none of them starts without loading
// the toolkit.
#include "launcher/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace qthost {
namespace {

std::string libraryPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string dir = n > 0 ? std::string(buf, size_t(n)) : std::string();
    const auto slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/libqthost_modules.so";
}

}  // namespace

const ModulesEntry* modulesEntry(std::string* error) {
    static const ModulesEntry* entry = nullptr;
    static std::string failure;
    if (!entry && failure.empty()) {
        const std::string path = libraryPath();
        if (void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            entry = static_cast<const ModulesEntry*>(dlsym(lib, "qthost_modules_entry"));
            if (!entry) failure = path + ": no module table";
        } else {
            const char* why = dlerror();
            failure = why ? why : path;
        }
    }
    if (!entry && error) *error = failure;
    return entry;
}

}  // namespace qthost
