// _w32 input idle detection.
#include "w32/frame.h"

W32_PENDING(w32, InitDirectInput)
W32_PENDING(w32, TerminateDirectInput)
W32_PENDING(w32, WaitForIdle)
W32_PENDING(w32, WaitForInputActivity)
W32_PENDING(w32, SetWaitForIdleTimeout)
