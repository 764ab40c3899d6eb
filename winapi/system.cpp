// Version, temporary path, file times, pipe reads and process exit (see system.h).
#include "winapi/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winapi/errno_win32.h"
#include "winapi/registry.h"

namespace win {
namespace {

std::string machineValue(const char* name) {
    HKEY key;
    if (!RegStoreExists(HKEY_LOCAL_MACHINE) ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                      &key))
        return {};
    char data[256] = {};
    DWORD type = 0, size = sizeof data - 1;
    std::string out;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
        out.assign(data, strnlen(data, size));
    RegCloseKey(key);
    return out;
}

FILETIME toFileTime(const statx_timestamp& t) {
    const std::uint64_t v = (std::uint64_t(t.tv_sec + 11644473600LL)) * 10000000ull + t.tv_nsec / 100;
    return {DWORD(v), DWORD(v >> 32)};
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "Service Pack 3");
    unsigned major, minor;
    if (std::sscanf(machineValue("CurrentVersion").c_str(), "%u.%u", &major, &minor) == 2)
        info->dwMajorVersion = major, info->dwMinorVersion = minor;
    if (const std::string build = machineValue("CurrentBuildNumber"); !build.empty())
        info->dwBuildNumber = DWORD(std::strtoul(build.c_str(), nullptr, 10));
    if (const std::string csd = machineValue("CSDVersion"); !csd.empty())
        std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", csd.c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetTempPathA(DWORD size, char* buffer) {
    std::string path;
    const char* tmp = std::getenv("TMPDIR");
    path = tmp && *tmp ? tmp : "/tmp";
    if (path.back() != '/') path += '/';
    SetLastError(ERROR_SUCCESS);
    if (path.size() + 1 > size) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

BOOL GetFileTimeA(const char* path, FILETIME* creation, FILETIME* access, FILETIME* write) {
    struct statx st {};
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        SetLastError(errnoToWin32(errno));
        return FALSE;
    }
    if (S_ISDIR(st.stx_mode)) {  // opening a directory needs backup semantics, which this open has not
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::access(path, R_OK) != 0) {
        SetLastError(errnoToWin32(errno));
        return FALSE;
    }
    if (creation) *creation = toFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
    if (access) *access = toFileTime(st.stx_atime);
    if (write) *write = toFileTime(st.stx_mtime);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ReadFile(int fd, void* buffer, DWORD size, DWORD* read) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastError(errnoToWin32(errno));
        return FALSE;
    }
    struct stat st {};
    if (n == 0 && size > 0 && fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        SetLastError(109);  // ERROR_BROKEN_PIPE: the writing end is closed
        return FALSE;
    }
    if (read) *read = DWORD(n);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HMODULE GetModuleHandleA(const char* name) {
    if (name) {
        SetLastError(126);  // ERROR_MOD_NOT_FOUND: only the executable is known
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return 0x00400000;
}

void ExitProcess(UINT code) {
    std::fflush(nullptr);
    RegCloseStores();  // the store files complete, as after any other exit
    _exit(int(code));
}

}  // namespace win
