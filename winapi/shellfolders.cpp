// The user's folders (see shellfolders.h).
#include "winapi/shellfolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace win {
namespace {
std::string fromEnvironment(const char* name, const char* fallbackBelowHome) {
    if (const char* v = std::getenv(name); v && *v == '/') return v;
    return userHomeDirectory() + fallbackBelowHome;
}
}  // namespace

std::string userHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string userConfigDirectory() { return fromEnvironment("XDG_CONFIG_HOME", "/.config"); }
std::string userDataDirectory() { return fromEnvironment("XDG_DATA_HOME", "/.local/share"); }

std::string startupFolder() {
    if (const char* dir = std::getenv("QTHOST_REGISTRY_DIR"); dir && *dir)
        return std::string(dir) + "/Startup";
    return userDataDirectory() + "/qthost/Start Menu/Programs/Startup";
}

std::string autostartDirectory() { return userConfigDirectory() + "/autostart"; }

}  // namespace win
