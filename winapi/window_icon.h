// The large icon of an icon file, as the window's _NET_WM_ICON wants it.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/base.h"

namespace win {

struct BigIcon {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // row-major, non-premultiplied ARGB
};

/// The largest image of an .ico file (the system's large icon); FALSE with
/// ERROR_FILE_NOT_FOUND or ERROR_BAD_FORMAT when there is none.
BOOL LoadBigIcon(const char* path, BigIcon* icon);

}  // namespace win
