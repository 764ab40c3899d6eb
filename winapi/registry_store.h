// Where the registry's stores live: the part of the registry that needs no
// database, so that the executable can look for a store before it loads the
// modules that open one.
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

}  // namespace win::store
