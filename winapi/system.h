// Version, temporary path, file times, pipe reads, module handle and process exit.
#pragma once

#include <string>

#include "winapi/base.h"

namespace win {

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

/// The emulated Windows version: 5.1.2600 "Service Pack 3" on NT unless the
/// machine store's "Software\Microsoft\Windows NT\CurrentVersion" says
/// otherwise (values CurrentVersion "major.minor", CurrentBuildNumber, CSDVersion).
BOOL GetVersionExA(OSVERSIONINFOA* info);

/// $TMPDIR (or /tmp) with a trailing "/"; the length, or the size needed when
/// it does not fit (buffer untouched), 0 on failure.
DWORD GetTempPathA(DWORD size, char* buffer);

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
/// The creation (birth, else change), last access and last write times of an
/// existing file; directories are refused with ERROR_ACCESS_DENIED.
BOOL GetFileTimeA(const char* path, FILETIME* creation, FILETIME* access, FILETIME* write);

/// Reads from a file descriptor; end of file on a pipe is ERROR_BROKEN_PIPE.
BOOL ReadFile(int fd, void* buffer, DWORD size, DWORD* read);

using HMODULE = DWORD;
/// The executable's pseudo module handle (0x00400000) for a null name.
HMODULE GetModuleHandleA(const char* name);

/// Flushes the C streams and ends the process at once with the code.
[[noreturn]] void ExitProcess(UINT code);

}  // namespace win
