// errno → Win32 error codes.
#include "winapi/errno_win32.h"

#include <cerrno>

namespace win {

DWORD errnoToWin32(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOSPC: return 112;  // ERROR_DISK_FULL
        case EPIPE: return 109;   // ERROR_BROKEN_PIPE
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOEXEC: return 193;  // ERROR_BAD_EXE_FORMAT
        default: return 31;        // ERROR_GEN_FAILURE
    }
}

}  // namespace win
