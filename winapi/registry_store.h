// Where the registry's stores live and the file layer they are opened
// through: the part of the registry that the executable needs to read a
// store before it loads the modules that own them.
#pragma once

#include <string>

#include "winapi/registry.h"

namespace win::store {

enum Root { kMachine, kUser, kClasses, kConfig, kRootCount };

/// The store index of a predefined root key, or -1 for any other key.
int predefinedRoot(HKEY key);
/// The directory of a root's store: $QTHOST_REGISTRY_DIR when set, else the
/// user's configuration directory for the per-user roots and a system
/// directory for the others.
std::string storeDirectory(int root);
std::string storeFile(int root);

/// The name of the SQLite file layer that opens regular files only (the
/// default layer's behaviour otherwise), for sqlite3_open_v2; null if it
/// could not be registered.
const char* regularFilesVfs();

}  // namespace win::store
