// The user's folders as the shell knows them, from the XDG base directories.
// QTHOST_REGISTRY_DIR, when set, also holds the Startup folder, so that a test
// touches nothing of the real user's.
#pragma once

#include <string>

namespace win {

std::string userHomeDirectory();    // $HOME, else the password database's entry
std::string userConfigDirectory();  // $XDG_CONFIG_HOME, else ~/.config
std::string userDataDirectory();    // $XDG_DATA_HOME, else ~/.local/share
/// The Startup folder the user store is seeded with.
std::string startupFolder();
/// Where XDG autostart entries go: $XDG_CONFIG_HOME/autostart.
std::string autostartDirectory();

}  // namespace win
