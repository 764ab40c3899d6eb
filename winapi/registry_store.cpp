// The registry's stores: their location and their opening life (see registry_store.h).
#include "winapi/registry_store.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

// ---- the opening life --------------------------------------------------------

namespace {

FileId fileId(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? FileId{st.st_dev, st.st_ino} : FileId{};
}

const char* const kLogSuffixes[] = {"-wal", "-shm"};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool prepareStatements(Store& s) {
    sqlite3* db = s.db;
    return s.findKey.prepare(db, kFindKey) && s.keyExists.prepare(db, "SELECT 1 FROM keys WHERE id=?1") &&
           s.insertKey.prepare(db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)") &&
           s.hasChild.prepare(db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1") &&
           s.deleteKey.prepare(db, "DELETE FROM keys WHERE id=?1") &&
           s.deleteKeyValues.prepare(db, "DELETE FROM vals WHERE key=?1") &&
           s.getValue.prepare(db, kGetValue) &&
           s.setValue.prepare(
               db,
               "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
               " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data") &&
           s.deleteValue.prepare(db, "DELETE FROM vals WHERE key=?1 AND fold=?2") &&
           s.enumKey.prepare(db, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2") &&
           s.begin.prepare(db, "BEGIN IMMEDIATE") && s.beginRead.prepare(db, "BEGIN") &&
           s.commit.prepare(db, "COMMIT") && s.rollback.prepare(db, "ROLLBACK");
}

// Opened; Missing: no store file (looked for again at the next use);
// Unusable: a file that cannot be opened as a store (remembered); Busy.
enum class Opening { Opened, Missing, Unusable, Busy };

/// Puts a store in rollback mode into WAL mode, without waiting: a reader
/// inside it keeps it as it is until a later write tries again.
void switchToWal(Store& s) {
    sqlite3_busy_timeout(s.db, 0);
    sqlite3_stmt* st = nullptr;
    s.wal = sqlite3_prepare_v2(s.db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW &&
            strcasecmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    sqlite3_busy_timeout(s.db, 10000);
}

/// Notes which log and index a store in WAL mode has open.
void rememberLog(int root, Store& s) {
    if (s.wal)
        for (int i = 0; i < 2; ++i) s.log[i] = fileId(storeFile(root) + kLogSuffixes[i]);
}

void finalizeStatements(Store& s) {
    for (Statement* st :
         {&s.findKey, &s.keyExists, &s.insertKey, &s.hasChild, &s.deleteKey, &s.deleteKeyValues, &s.getValue,
          &s.setValue, &s.deleteValue, &s.enumKey, &s.begin, &s.beginRead, &s.commit, &s.rollback})
        st->finalize();  // a later opening prepares them anew
}

/// Closes a store's connection (the last close of a store folds its WAL into the file).
void closeStore(Store& s) {
    finalizeStatements(s);
    sqlite3_close(s.db);
    s.db = nullptr;
    s.seedView = s.asItStands = false;
}

/// One attempt at opening a root's store; `create` makes a missing one
/// (`*seeded` tells whether this process wrote its first keys). Busy:
/// another process holds the store this moment (the busy handler is not
/// consulted for every lock, for instance the journal-mode switch of a file
/// being created), so try again.
Opening tryOpenStore(int root, Store& s, bool create, Seed seed, bool* seeded) {
    *seeded = false;
    const std::string dir = storeDirectory(root), file = storeFile(root);
    struct stat st;
    const bool exists = stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Opening::Unusable;
    // Opening a FIFO would block until a writer comes; a device or directory is no store either.
    if (exists && !S_ISREG(st.st_mode)) return Opening::Unusable;
    if (!exists && !create) return Opening::Missing;
    bool writable = exists ? access(file.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK) == 0
                           : makeDirectories(dir) && access(dir.c_str(), W_OK) == 0;
    if (!exists && !writable) return Opening::Missing;
    const int opened = writable
                           ? sqlite3_open_v2(file.c_str(), &s.db,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                             regularFilesVfs())
                           : openForReading(file, SQLITE_OPEN_NOMUTEX, &s.db, &s.asItStands);
    if (opened != SQLITE_OK) {
        const bool busy = s.db ? transient(sqlite3_extended_errcode(s.db)) : transient(opened);
        sqlite3_close(s.db);
        s.db = nullptr;
        s.asItStands = false;
        return busy ? Opening::Busy : Opening::Unusable;
    }
    if (!exists) chmod(file.c_str(), root == kUser || root == kClasses ? 0600 : 0644);
    sqlite3_busy_timeout(s.db, 10000);
    bool ok = true;
    int failure = SQLITE_OK;  // the first failing statement's result
    auto run = [&](const char* sql) {
        if (!ok) return false;
        ok = exec(s.db, sql);
        if (!ok) failure = sqlite3_extended_errcode(s.db);
        return ok;
    };
    if (writable) {
        // The store stays in WAL mode, its log and index beside it for good:
        // readers then never stop a writer, and users who may not write it
        // read through the index this connection leaves (a close that removed
        // them would leave a WAL store no such user can open).
        int persist = 1;
        sqlite3_file_control(s.db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        switchToWal(s);
        // In rollback mode a reader inside the store keeps any write from
        // committing: the schema is then only written when it is missing.
        run(kLogSizeLimit) && run("PRAGMA synchronous=FULL") && run(s.wal ? "BEGIN IMMEDIATE" : "BEGIN") &&
            run(kSchema);
        if (ok) {
            ok = prepareStatements(s);
            if (!ok) failure = sqlite3_extended_errcode(s.db);
            sqlite3_stmt* version = nullptr;
            int current = 0;
            if (ok && sqlite3_prepare_v2(s.db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
                sqlite3_step(version) == SQLITE_ROW)
                current = sqlite3_column_int(version, 0);
            sqlite3_finalize(version);
            if (ok && current == 0) {
                if (root == kUser) seed(s, true);
                *seeded = true;
                run("PRAGMA user_version=1");
            }
        }
        if (ok) run("COMMIT");
        if (!ok) exec(s.db, "ROLLBACK");
    } else {
        ok = prepareStatements(s);
        if (!ok) failure = sqlite3_extended_errcode(s.db);
    }
    if (!ok) {
        finalizeStatements(s);
        sqlite3_close(s.db);
        s.db = nullptr;
        s.asItStands = *seeded = false;
        return transient(failure) ? Opening::Busy : Opening::Unusable;
    }
    s.writable = writable;
    s.owner = getpid();
    rememberLog(root, s);
    return Opening::Opened;
}

/// Gives the user root an in-memory store holding what a new one starts
/// with, so that reads find the seeded keys while no file exists; false for
/// the other roots (they start empty) or when it cannot be made.
bool openSeedView(int root, Store& s, Seed seed) {
    if (root != kUser) return false;
    if (sqlite3_open_v2(":memory:", &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        exec(s.db, kSchema) && prepareStatements(s)) {
        seed(s, false);
        s.seedView = s.viewIds = true;
        s.writable = canCreate(storeDirectory(root));
        s.owner = getpid();
        return true;
    }
    finalizeStatements(s);
    sqlite3_close(s.db);
    s.db = nullptr;
    return false;
}

/// Whether the file a store's connection has open is no longer the one at
/// the store's path (removed, or replaced by another file or a folder).
bool moved(Store& s) {
    int moved = 0;
    return sqlite3_file_control(s.db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

/// Leaves a store whose file was moved or replaced under this connection.
/// SQLite folds nothing into a moved file, and the log at the path holds what
/// was acknowledged since the last checkpoint: it is folded into the file
/// that moved first (a renamed store keeps every value), and then the log and
/// index at the path go, when they are still the ones this connection opened,
/// for SQLite would read them as the log of the store now at the path. False,
/// with the connection kept, when the log could not be folded in (another
/// process reads an older state of it); the next write tries again.
bool leaveMoved(int root, Store& s) {
    if (s.wal) {
        int frames = 0, folded = 0;
        if (sqlite3_wal_checkpoint_v2(s.db, "main", SQLITE_CHECKPOINT_FULL, &frames, &folded) != SQLITE_OK ||
            folded != frames)
            return false;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string log = storeFile(root) + kLogSuffixes[i];
        if (s.log[i].ino && fileId(log) == s.log[i]) unlink(log.c_str());
        s.log[i] = {};
    }
    closeStore(s);
    ++s.epoch;
    s.viewIds = false;
    return true;
}

/// Closes the store connections of this process for good: the last
/// connection to a store folds the WAL into the file (which then alone holds
/// every value) and empties it; the log and the index stay for the readers
/// that may not write the store.
void closeAtExit() {
    for (Store& s : stores()) {
        std::lock_guard lock(s.mutex);
        if (!s.db) continue;
        if (s.owner != getpid()) {  // a forked child leaves its parent's connections alone
            s.db = nullptr;
            continue;
        }
        if (!s.seedView && moved(s)) {
            // What the log holds goes into the file that moved; a reader may delay that a little.
            sqlite3_busy_timeout(s.db, 1000);
            if (leaveMoved(int(&s - stores().data()), s)) continue;
        }
        sqlite3_busy_timeout(s.db, 0);  // another connection open: nothing to wait for
        closeStore(s);
    }
}

}  // namespace

std::array<Store, kRootCount>& stores() {
    static auto* s = [] {
        std::atexit(closeAtExit);
        return new std::array<Store, kRootCount>;  // lives for the process; only the connections close
    }();
    return *s;
}

bool makeDirectories(const std::string& dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool transient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL: return true;
        default: return false;
    }
}

bool canCreate(const std::string& dir) {
    std::string at = dir;
    struct stat st;
    while (stat(at.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        const std::size_t cut = at.find_last_of('/');
        if (cut == std::string::npos) return access(".", W_OK | X_OK) == 0;  // made in the current directory
        at.resize(cut == 0 ? 1 : cut);
    }
    return S_ISDIR(st.st_mode) && access(at.c_str(), W_OK | X_OK) == 0;
}

// A store that stays busy is tried for a while, and then again at the next
// call: only a file that cannot be opened is remembered.
bool openStore(int root, Store& s, bool create, Seed seed) {
    if (s.db && !s.seedView) {
        if (!s.asItStands || !sideFilesBack(storeFile(root))) return true;
        closeStore(s);  // a writer is back: its changes are read through its log from now on
    }
    if (s.tried) return false;
    if (s.seedView && !create && access(storeFile(root).c_str(), F_OK) != 0) return true;
    if (s.seedView) closeStore(s);
    s.busy = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    unsigned pause = 1;  // milliseconds, doubled up to kMaxPause, with jitter
    constexpr unsigned kMaxPause = 64;
    for (;;) {
        bool seeded = false;
        const Opening result = tryOpenStore(root, s, create, seed, &seeded);
        switch (result) {
            case Opening::Opened:
                // A store this process seeded has the seed view's ids; one made elsewhere may not.
                if (s.viewIds && !seeded) ++s.epoch;
                s.viewIds = false;
                return true;
            case Opening::Missing: return openSeedView(root, s, seed);
            case Opening::Unusable: s.tried = true; return false;
            case Opening::Busy: break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {  // not remembered
            s.busy = true;
            return false;
        }
        const unsigned jitter = unsigned(std::chrono::steady_clock::now().time_since_epoch().count()) % pause;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause + jitter));
        pause = std::min(pause * 2, kMaxPause);
    }
}

bool followMoved(int root, Store& s) { return !s.db || s.seedView || !moved(s) || leaveMoved(root, s); }

void retryWal(int root, Store& s) {
    switchToWal(s);
    rememberLog(root, s);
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

void RegCloseStores() { store::closeAtExit(); }

}  // namespace win
