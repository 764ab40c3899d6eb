// The file layer the registry's stores are opened through (see registry_store.h).
#include <sqlite3.h>
#include <sys/stat.h>

#include <mutex>

#include "winapi/registry_store.h"

namespace win::store {
namespace {

sqlite3_vfs regularVfs;

sqlite3_vfs* base(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// A FIFO, device or directory in place of a store, its log or its index is
// never opened: opening a FIFO blocks until a writer comes, and reading a
// device may block for ever. Files that do not exist yet are for the default
// layer to create.
int openRegular(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    struct stat st;
    if (name && stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        file->pMethods = nullptr;  // nothing to close
        return SQLITE_CANTOPEN;
    }
    return base(vfs)->xOpen(base(vfs), name, file, flags, outFlags);
}

// Everything else is the default layer's, called with its own object.
int deleteFile(sqlite3_vfs* v, const char* name, int syncDir) {
    return base(v)->xDelete(base(v), name, syncDir);
}
int accessFile(sqlite3_vfs* v, const char* name, int flags, int* out) {
    return base(v)->xAccess(base(v), name, flags, out);
}
int fullPathname(sqlite3_vfs* v, const char* name, int size, char* out) {
    return base(v)->xFullPathname(base(v), name, size, out);
}
void* dlOpen(sqlite3_vfs* v, const char* name) { return base(v)->xDlOpen(base(v), name); }
void dlError(sqlite3_vfs* v, int size, char* out) { base(v)->xDlError(base(v), size, out); }
void (*dlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
    return base(v)->xDlSym(base(v), handle, symbol);
}
void dlClose(sqlite3_vfs* v, void* handle) { base(v)->xDlClose(base(v), handle); }
int randomness(sqlite3_vfs* v, int size, char* out) { return base(v)->xRandomness(base(v), size, out); }
int sleepFor(sqlite3_vfs* v, int microseconds) { return base(v)->xSleep(base(v), microseconds); }
int currentTime(sqlite3_vfs* v, double* out) { return base(v)->xCurrentTime(base(v), out); }
int lastError(sqlite3_vfs* v, int size, char* out) { return base(v)->xGetLastError(base(v), size, out); }
int currentTime64(sqlite3_vfs* v, sqlite3_int64* out) { return base(v)->xCurrentTimeInt64(base(v), out); }

}  // namespace

const char* regularFilesVfs() {
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        sqlite3_vfs* original = sqlite3_vfs_find(nullptr);
        if (!original || original->iVersion < 2) return;
        regularVfs = sqlite3_vfs{};
        regularVfs.iVersion = 2;
        regularVfs.szOsFile = original->szOsFile;
        regularVfs.mxPathname = original->mxPathname;
        regularVfs.zName = "qthost-regular-files";
        regularVfs.pAppData = original;
        regularVfs.xOpen = openRegular;
        regularVfs.xDelete = deleteFile;
        regularVfs.xAccess = accessFile;
        regularVfs.xFullPathname = fullPathname;
        regularVfs.xDlOpen = dlOpen;
        regularVfs.xDlError = dlError;
        regularVfs.xDlSym = dlSym;
        regularVfs.xDlClose = dlClose;
        regularVfs.xRandomness = randomness;
        regularVfs.xSleep = sleepFor;
        regularVfs.xCurrentTime = currentTime;
        regularVfs.xGetLastError = lastError;
        regularVfs.xCurrentTimeInt64 = currentTime64;
        if (sqlite3_vfs_register(&regularVfs, 0) == SQLITE_OK) name = regularVfs.zName;
    });
    return name;
}

}  // namespace win::store
