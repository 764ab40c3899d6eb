// _w32 random bytes and data protection.
#include "w32/frame.h"

W32_PENDING(w32, InitializeCryptoProtectData)
W32_PENDING(w32, Win32CryptGenRandom)
W32_PENDING(w32, Win32CryptGenNonZeroRandom)
W32_PENDING(w32, Win32CryptProtectData)
W32_PENDING(w32, Win32CryptUnprotectData)
