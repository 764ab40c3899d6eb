// Registry reads shared by the _w32 functions of several areas.
#pragma once

#include <optional>
#include <string>

#include "winapi/registry.h"

namespace w32 {

/// The predefined key of a root index (0 HKLM, 1 HKCU, 2 HKCR, 3 HKCC); false
/// with ERROR_INVALID_HANDLE as the last error for any other index.
bool rootKey(int index, win::HKEY* key);

/// The raw data of a value, at most `limit` bytes; nullopt when the key or
/// value is missing or the data is longer.
std::optional<std::string> queryValue(win::HKEY root, const std::string& path, const std::string& name,
                                      std::size_t limit);

}  // namespace w32
