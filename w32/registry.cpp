// _w32 registry, shortcuts and start-up registration.
#include "w32/frame.h"

W32_PENDING(w32, Win32CreateShortCut)
W32_PENDING(w32, Win32LaunchAtStartup)
W32_PENDING(w32, Win32StartupThruRegistry)
W32_PENDING(w32, Win32RegSetStringValue)
W32_PENDING(w32, Win32RegCreateKey)
W32_PENDING(w32, Win32RegDeleteKey)
W32_PENDING(w32, Win32IsKeyWritable)
W32_PENDING(w32, Win32RegQueryStringValue)
