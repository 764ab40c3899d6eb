// The registry's store locations (see registry_store.h).
#include "winapi/registry_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "winapi/shellfolders.h"

namespace win {
namespace store {

int predefinedRoot(HKEY key) {
    switch (reinterpret_cast<std::uintptr_t>(key)) {
        case 0x80000002u: return kMachine;
        case 0x80000001u: return kUser;
        case 0x80000000u: return kClasses;
        case 0x80000005u: return kConfig;
        default: return -1;
    }
}

std::string storeDirectory(int root) {
    if (const char* dir = std::getenv("QTHOST_REGISTRY_DIR"); dir && *dir) return dir;
    if (root == kUser || root == kClasses) return userConfigDirectory() + "/qthost";
    return "/var/lib/qthost/registry";
}

std::string storeFile(int root) {
    static const char* const names[kRootCount] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                                  "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG"};
    return storeDirectory(root) + "/" + names[root] + ".sqlite";
}

namespace {

/// `file` as an SQLite URI with the parameter `query`.
std::string fileUri(const std::string& file, const char* query) {
    std::string out = "file:";
    for (const unsigned char c : file) {
        if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "?" + query;
}

/// Whether a store's log holds nothing: then the file alone holds every committed value.
bool logEmptyOrGone(const std::string& file) {
    struct stat st;
    if (stat((file + "-wal").c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

int openOnce(const std::string& name, int flags, sqlite3** db) {
    int rc = sqlite3_open_v2(name.c_str(), db, SQLITE_OPEN_READONLY | flags, regularFilesVfs());
    // The file is read lazily: the first read is what finds a store unreadable.
    if (rc == SQLITE_OK) rc = sqlite3_exec(*db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? rc : *db ? sqlite3_extended_errcode(*db) : SQLITE_NOMEM;
}

}  // namespace

int openForReading(const std::string& file, int flags, sqlite3** db, bool* asItStands) {
    *asItStands = false;
    const int rc = openOnce(file, flags, db);
    const int code = rc & 0xff;
    if ((code != SQLITE_READONLY && code != SQLITE_CANTOPEN) || !logEmptyOrGone(file)) return rc;
    sqlite3_close(*db);
    *db = nullptr;
    const int again = openOnce(fileUri(file, "immutable=1"), flags | SQLITE_OPEN_URI, db);
    *asItStands = again == SQLITE_OK;
    return again;
}

bool sideFilesBack(const std::string& file) {
    return access((file + "-wal").c_str(), F_OK) == 0 && access((file + "-shm").c_str(), F_OK) == 0;
}

}  // namespace store

bool RegStoreExists(HKEY root) {
    const int r = store::predefinedRoot(root);
    return r >= 0 && access(store::storeFile(r).c_str(), F_OK) == 0;
}

std::string RegStorePath(HKEY root) {
    const int r = store::predefinedRoot(root);
    return r >= 0 ? store::storeFile(r) : std::string();
}

}  // namespace win
