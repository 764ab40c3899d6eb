// errno values as the Win32 error codes the layer's services report.
#pragma once

#include "winapi/base.h"

namespace win {

DWORD errnoToWin32(int error);

}  // namespace win
