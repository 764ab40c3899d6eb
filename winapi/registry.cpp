// The registry store (see registry.h).
#include "winapi/registry.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "winapi/handles.h"
#include "winapi/locale.h"
#include "winapi/registry_store.h"
#include "winapi/shellfolders.h"

namespace win {
namespace {

using store::kClasses;
using store::kRootCount;
using store::kSchema;
using store::kUser;
using store::predefinedRoot;
using store::storeDirectory;
using store::storeFile;
constexpr std::uintptr_t kOpenKeyTag = std::uintptr_t(1) << 40;
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

/// One prepared statement, reset after each use.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    bool prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* bind() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return stmt_;
    }
    sqlite3_stmt* get() const { return stmt_; }
    void finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

/// Which file a path names.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

FileId fileId(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? FileId{st.st_dev, st.st_ino} : FileId{};
}

const char* const kLogSuffixes[] = {"-wal", "-shm"};

struct Store {
    std::mutex mutex;
    bool tried = false;       // the file exists but cannot be opened: not tried again
    bool writable = false;    // for a seed view: whether the first write could create the store
    bool seedView = false;    // db is an in-memory copy of a new user store; no file exists yet
    bool viewIds = false;     // keys opened on a seed view may be in use
    bool busy = false;        // the last opening gave up while another process held the store
    bool wal = false;         // db is in WAL mode (else a reader kept it in rollback mode so far)
    bool asItStands = false;  // db reads the file without its log and index, which were gone
    FileId log[2];            // the log and index db has open in WAL mode (kLogSuffixes)
    unsigned epoch = 0;       // changes when the ids of keys in use may have changed
    pid_t owner = 0;          // the process that opened db
    sqlite3* db = nullptr;
    Statement findKey, keyExists, insertKey, hasChild, deleteKey, deleteKeyValues, getValue, setValue,
        deleteValue, enumKey, begin, beginRead, commit, rollback;
};

void closeAtExit();

std::array<Store, kRootCount>& stores() {
    static auto* s = [] {
        std::atexit(closeAtExit);
        return new std::array<Store, kRootCount>;  // lives for the process; only the connections close
    }();
    return *s;
}

struct OpenKey {
    int root;
    sqlite3_int64 id;
    REGSAM access;
    unsigned epoch;  // the store's epoch when the key was opened
};

LONG fail(DWORD error) {
    SetLastError(error);
    return LONG(error);
}
LONG succeed() {
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

// ---- names -------------------------------------------------------------------

/// The case-folded form of a UTF-8 name: what key and value names are compared by.
std::string fold(std::string_view name) {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = name[i];
        if (c < 0x80) {
            out.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        const int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::uint32_t cp = n == 4 ? c & 7 : n == 3 ? c & 15 : n == 2 ? c & 31 : c;
        bool valid = n > 1 && i + n <= name.size();
        for (int k = 1; valid && k < n; ++k) {
            const unsigned char cc = name[i + k];
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid || !utf8) {  // bytes that are no UTF-8 compare as they are
            out.append(name.substr(i, valid ? n : 1));
            i += valid ? n : 1;
            continue;
        }
        cp = std::uint32_t(towlower_l(wint_t(cp), utf8));
        if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (cp & 0x3F)));
        i += n;
    }
    return out;
}

/// Splits a key path into its components. Empty components (doubled or
/// trailing separators) are skipped; a leading separator is refused, as are
/// overlong names and paths.
DWORD splitPath(const char* path, std::vector<std::string_view>* parts) {
    if (!path) return ERROR_SUCCESS;
    const std::string_view p(path);
    if (p.size() > kMaxKeyPathLength) return ERROR_FILENAME_EXCED_RANGE;
    if (!p.empty() && p[0] == '\\') return ERROR_BAD_PATHNAME;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('\\', start);
        if (end == std::string_view::npos) end = p.size();
        if (end > start) {
            if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
            parts->push_back(p.substr(start, end - start));
        }
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// ---- stores ------------------------------------------------------------------

bool makeDirectories(const std::string& dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_int64 insertKeyRow(Store& s, sqlite3_int64 parent, std::string_view name);
bool putValue(Store& s, sqlite3_int64 key, std::string_view name, DWORD type, const void* data,
              std::size_t size);

/// Writes the keys every user store starts with; `onDisk` for a real store,
/// whose Startup folder is made with it.
void seedUserStore(Store& s, bool onDisk) {
    auto path = [&](std::initializer_list<std::string_view> parts) {
        sqlite3_int64 id = 0;
        for (auto part : parts) id = insertKeyRow(s, id, part);
        return id;
    };
    auto text = [&](sqlite3_int64 key, std::string_view name, const std::string& value) {
        putValue(s, key, name, REG_SZ, value.c_str(), value.size() + 1);
    };
    const sqlite3_int64 folders =
        path({"Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders"});
    const std::string startup = startupFolder();
    if (onDisk) makeDirectories(startup);
    text(folders, "Startup", startup);
    text(folders, "AppData", userConfigDirectory());
    text(folders, "Local AppData", userDataDirectory());
    text(folders, "Desktop", userHomeDirectory() + "/Desktop");
    text(folders, "Personal", userHomeDirectory());
    path({"Software", "Microsoft", "Windows", "CurrentVersion", "Run"});
    char locale[16];
    std::snprintf(locale, sizeof locale, "%08X", unsigned(GetUserDefaultLangID()));
    text(path({"Control Panel", "Desktop"}), "ResourceLocale", locale);
}

bool prepareStatements(Store& s) {
    sqlite3* db = s.db;
    return s.findKey.prepare(db, store::kFindKey) &&
           s.keyExists.prepare(db, "SELECT 1 FROM keys WHERE id=?1") &&
           s.insertKey.prepare(db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)") &&
           s.hasChild.prepare(db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1") &&
           s.deleteKey.prepare(db, "DELETE FROM keys WHERE id=?1") &&
           s.deleteKeyValues.prepare(db, "DELETE FROM vals WHERE key=?1") &&
           s.getValue.prepare(db, store::kGetValue) &&
           s.setValue.prepare(
               db,
               "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
               " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data") &&
           s.deleteValue.prepare(db, "DELETE FROM vals WHERE key=?1 AND fold=?2") &&
           s.enumKey.prepare(db, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2") &&
           s.begin.prepare(db, "BEGIN IMMEDIATE") && s.beginRead.prepare(db, "BEGIN") &&
           s.commit.prepare(db, "COMMIT") && s.rollback.prepare(db, "ROLLBACK");
}

bool step(Statement& st) {
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Opened; Missing: no store file (looked for again at the next use);
// Unusable: a file that cannot be opened as a store (remembered); Busy.
enum class Opening { Opened, Missing, Unusable, Busy };

/// True for the SQLite results that another process's momentary hold on the
/// store gives (a lock held while it creates the file or switches it to WAL).
bool transient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL: return true;
        default: return false;
    }
}

/// Whether a store could be created in `dir`: the nearest part of it that
/// exists is a directory this process may write.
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
Opening tryOpenStore(int root, Store& s, bool create, bool* seeded) {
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
    const int opened =
        writable ? sqlite3_open_v2(file.c_str(), &s.db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   store::regularFilesVfs())
                 : store::openForReading(file, SQLITE_OPEN_FULLMUTEX, &s.db, &s.asItStands);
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
        run(store::kLogSizeLimit) && run("PRAGMA synchronous=FULL") &&
            run(s.wal ? "BEGIN IMMEDIATE" : "BEGIN") && run(kSchema);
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
                if (root == kUser) seedUserStore(s, true);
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
bool openSeedView(int root, Store& s) {
    if (root != kUser) return false;
    if (sqlite3_open_v2(":memory:", &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) ==
            SQLITE_OK &&
        exec(s.db, kSchema) && prepareStatements(s)) {
        seedUserStore(s, false);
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

/// Makes a root's store ready for a call, with its lock held: the store
/// file, opened at its first use (and with `create` made when missing),
/// else the user root's seed view. False when the call has no store to use.
/// A store that stays busy is tried for a while, and then again at the next
/// call: only a file that cannot be opened is remembered.
bool openStore(int root, Store& s, bool create) {
    if (s.db && !s.seedView) {
        if (!s.asItStands || !store::sideFilesBack(storeFile(root))) return true;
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
        const Opening result = tryOpenStore(root, s, create, &seeded);
        switch (result) {
            case Opening::Opened:
                // A store this process seeded has the seed view's ids; one made elsewhere may not.
                if (s.viewIds && !seeded) ++s.epoch;
                s.viewIds = false;
                return true;
            case Opening::Missing: return openSeedView(root, s);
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

/// Whether a key was opened on a view the store has since replaced (a root
/// is the same key in every store).
bool stale(const OpenKey& k, const Store& s) { return k.id != 0 && k.epoch != s.epoch; }

/// With the store's lock held: ERROR_SUCCESS when the key's store can be read
/// through this handle, else `absent` (no store) or ERROR_KEY_DELETED (the
/// handle was opened on a view the store has replaced).
DWORD readyToRead(const OpenKey& k, Store& s, DWORD absent) {
    if (!openStore(k.root, s, false)) return s.busy ? ERROR_SHARING_VIOLATION : absent;
    return stale(k, s) ? ERROR_KEY_DELETED : ERROR_SUCCESS;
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

/// With the store's lock held: ERROR_SUCCESS when a write through the key
/// can go to its store, which is created now if it does not exist yet. A
/// write goes to the store at the path: when the file open here was removed
/// or replaced, the store there is opened in its place (or made), and keys
/// opened on the old file are gone.
DWORD readyToWrite(const OpenKey& k, Store& s) {
    if (s.db && !s.seedView && moved(s) && !leaveMoved(k.root, s)) return ERROR_LOCK_VIOLATION;
    if (!openStore(k.root, s, true)) return s.busy ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
    if (s.seedView || !s.writable) return ERROR_ACCESS_DENIED;
    if (!s.wal) {
        switchToWal(s);
        rememberLog(k.root, s);
    }
    return stale(k, s) ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

/// Whether the store of a key exists only as a view or not at all (a call
/// that would change nothing then writes nothing).
bool notYetMade(const Store& s) { return !s.db || s.seedView; }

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

// ---- rows --------------------------------------------------------------------

/// The id of a child key, 0 when there is none, -1 on a store error.
sqlite3_int64 findChild(Store& s, sqlite3_int64 parent, std::string_view name) {
    sqlite3_stmt* st = s.findKey.bind();
    const std::string f = fold(name);
    sqlite3_bind_int64(st, 1, parent);
    sqlite3_bind_text(st, 2, f.data(), int(f.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    const sqlite3_int64 id = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : rc == SQLITE_DONE ? 0 : -1;
    sqlite3_reset(st);  // a statement left on a row would hold its read snapshot
    return id;
}

sqlite3_int64 insertKeyRow(Store& s, sqlite3_int64 parent, std::string_view name) {
    if (const sqlite3_int64 id = findChild(s, parent, name); id != 0) return id;
    sqlite3_stmt* st = s.insertKey.bind();
    const std::string f = fold(name);
    sqlite3_bind_int64(st, 1, parent);
    sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, f.data(), int(f.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return -1;
    return sqlite3_last_insert_rowid(s.db);
}

bool keyAlive(Store& s, sqlite3_int64 id) {
    if (id == 0) return true;
    sqlite3_stmt* st = s.keyExists.bind();
    sqlite3_bind_int64(st, 1, id);
    const bool alive = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return alive;
}

bool putValue(Store& s, sqlite3_int64 key, std::string_view name, DWORD type, const void* data,
              std::size_t size) {
    sqlite3_stmt* st = s.setValue.bind();
    const std::string f = fold(name);
    sqlite3_bind_int64(st, 1, key);
    sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, f.data(), int(f.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, type);
    sqlite3_bind_blob(st, 5, size ? data : "", int(size), SQLITE_STATIC);
    return sqlite3_step(st) == SQLITE_DONE;
}

/// The error of a store call that failed: ERROR_LOCK_VIOLATION when another
/// process holds the store (as Windows reports a busy hive), else ERROR_BADDB.
DWORD storeError(int code) { return transient(code) ? ERROR_LOCK_VIOLATION : ERROR_BADDB; }

/// A write transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Store& s) : s_(s) {
        open_ = sqlite3_step(s_.begin.bind()) == SQLITE_DONE;
        if (!open_) code_ = sqlite3_extended_errcode(s_.db);
    }
    ~Transaction() {
        if (open_) sqlite3_step(s_.rollback.bind());
    }
    bool ok() const { return open_; }
    bool commit() {
        open_ = false;
        if (sqlite3_step(s_.commit.bind()) == SQLITE_DONE) return true;
        code_ = sqlite3_extended_errcode(s_.db);
        sqlite3_step(s_.rollback.bind());
        return false;
    }
    /// Why the transaction or a statement in it failed.
    DWORD error() const { return storeError(code_ != SQLITE_OK ? code_ : sqlite3_extended_errcode(s_.db)); }

private:
    Store& s_;
    bool open_;
    int code_ = SQLITE_OK;
};

/// A read transaction around a call's statements: one snapshot, and one
/// take and release of the store's read lock instead of one per statement.
/// Without it (it could not begin) each statement reads on its own.
class ReadTransaction {
public:
    explicit ReadTransaction(Store& s) : s_(s) { open_ = sqlite3_step(s_.beginRead.bind()) == SQLITE_DONE; }
    ~ReadTransaction() {
        if (open_) sqlite3_step(s_.commit.bind());
    }
    ReadTransaction(const ReadTransaction&) = delete;

private:
    Store& s_;
    bool open_;
};

// ---- keys --------------------------------------------------------------------

/// Resolves a key argument: a predefined root or an open key. ERROR_INVALID_HANDLE otherwise.
DWORD resolve(HKEY key, OpenKey* out) {
    if (const int root = predefinedRoot(key); root >= 0) {
        Store& s = stores()[root];
        std::lock_guard lock(s.mutex);
        // A store that does not exist reads as empty; writes create it where they may.
        const bool writable =
            openStore(root, s, false) ? s.writable : !s.tried && canCreate(storeDirectory(root));
        *out = {root, 0, writable ? KEY_ALL_ACCESS : KEY_READ, s.epoch};
        return ERROR_SUCCESS;
    }
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if ((v >> 32) != (kOpenKeyTag >> 32)) return ERROR_INVALID_HANDLE;
    auto open = HandleTable::instance().get<OpenKey>(Handle(v & 0xffffffffu), HandleKind::Registry);
    if (!open) return ERROR_INVALID_HANDLE;
    *out = *open;
    return ERROR_SUCCESS;
}

HKEY newHandle(const OpenKey& key) {
    const Handle h = HandleTable::instance().add(HandleKind::Registry, std::make_shared<OpenKey>(key));
    return h ? reinterpret_cast<HKEY>(kOpenKeyTag | h) : nullptr;
}

/// Walks a path below a key; the id of its last component, 0 for the key
/// itself, or the error code with *id left unusable.
DWORD walk(Store& s, sqlite3_int64 start, const std::vector<std::string_view>& parts, sqlite3_int64* id) {
    if (!keyAlive(s, start)) return ERROR_KEY_DELETED;
    sqlite3_int64 cur = start;
    for (auto part : parts) {
        cur = findChild(s, cur, part);
        if (cur < 0) return storeError(sqlite3_extended_errcode(s.db));
        if (cur == 0) return ERROR_FILE_NOT_FOUND;
    }
    *id = cur;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM desired, HKEY* result) {
    if (!result) return fail(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    OpenKey base;
    if (DWORD e = resolve(key, &base)) return fail(e);
    std::vector<std::string_view> parts;
    if (DWORD e = splitPath(subKey, &parts)) return fail(e);
    Store& s = stores()[base.root];
    std::lock_guard lock(s.mutex);
    if (DWORD e = readyToRead(base, s, ERROR_FILE_NOT_FOUND)) {
        // A store that does not exist yet has its root key all the same; a
        // write through it creates the store.
        if (e != ERROR_FILE_NOT_FOUND || !parts.empty() || base.id != 0 || s.tried) return fail(e);
        if ((desired & kWriteRights) && base.access != KEY_ALL_ACCESS) return fail(ERROR_ACCESS_DENIED);
        *result = newHandle({base.root, 0, desired, s.epoch});
        return *result ? succeed() : fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    sqlite3_int64 id;
    {
        ReadTransaction read(s);
        if (DWORD e = walk(s, base.id, parts, &id)) return fail(e);
    }
    if ((desired & kWriteRights) && !s.writable) return fail(ERROR_ACCESS_DENIED);
    *result = newHandle({base.root, id, desired, s.epoch});
    return *result ? succeed() : fail(ERROR_NOT_ENOUGH_MEMORY);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM desired, const void*,
                     HKEY* result, DWORD* disposition) {
    if (!result) return fail(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    OpenKey base;
    if (DWORD e = resolve(key, &base)) return fail(e);
    std::vector<std::string_view> parts;
    if (DWORD e = splitPath(subKey, &parts)) return fail(e);
    Store& s = stores()[base.root];
    std::lock_guard lock(s.mutex);
    if (!parts.empty() && !(base.access & KEY_CREATE_SUB_KEY)) return fail(ERROR_ACCESS_DENIED);
    if (openStore(base.root, s, false) && s.seedView && s.writable && !stale(base, s)) {
        // Keys that all exist are opened, not written: no store is made for them yet.
        sqlite3_int64 id;
        if (walk(s, base.id, parts, &id) == ERROR_SUCCESS) {
            if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
            *result = newHandle({base.root, id, desired, s.epoch});
            return *result ? succeed() : fail(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    if (DWORD e = readyToWrite(base, s)) return fail(e);
    Transaction tx(s);
    if (!tx.ok()) return fail(tx.error());
    if (!keyAlive(s, base.id)) return fail(ERROR_KEY_DELETED);
    sqlite3_int64 id = base.id;
    bool created = false;
    for (auto part : parts) {
        const sqlite3_int64 child = findChild(s, id, part);
        if (child < 0) return fail(tx.error());
        if (child == 0) {
            id = insertKeyRow(s, id, part);
            if (id < 0) return fail(tx.error());
            created = true;
        } else {
            id = child;
        }
    }
    if (created && !tx.commit()) return fail(tx.error());
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle({base.root, id, desired, s.epoch});
    return *result ? succeed() : fail(ERROR_NOT_ENOUGH_MEMORY);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size) return fail(ERROR_INVALID_PARAMETER);
    OpenKey k;
    if (DWORD e = resolve(key, &k)) return fail(e);
    if (!(k.access & KEY_QUERY_VALUE)) return fail(ERROR_ACCESS_DENIED);
    const std::string_view name = valueName ? valueName : "";
    if (name.size() > kMaxValueNameLength) return fail(ERROR_FILE_NOT_FOUND);
    Store& s = stores()[k.root];
    std::lock_guard lock(s.mutex);
    if (DWORD e = readyToRead(k, s, ERROR_FILE_NOT_FOUND)) return fail(e);
    ReadTransaction read(s);
    if (!keyAlive(s, k.id)) return fail(ERROR_KEY_DELETED);
    sqlite3_stmt* st = s.getValue.bind();
    const std::string f = fold(name);
    sqlite3_bind_int64(st, 1, k.id);
    sqlite3_bind_text(st, 2, f.data(), int(f.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        return fail(rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : storeError(rc));
    }
    const DWORD n = DWORD(sqlite3_column_bytes(st, 1));
    const void* bytes = sqlite3_column_blob(st, 1);
    if (type) *type = DWORD(sqlite3_column_int64(st, 0));
    DWORD error = ERROR_SUCCESS;
    if (data) {
        if (*size < n)
            error = ERROR_MORE_DATA;
        else if (n)
            std::memcpy(data, bytes, n);
    }
    if (size) *size = n;
    sqlite3_reset(st);
    return error ? fail(error) : succeed();
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return fail(ERROR_INVALID_PARAMETER);
    OpenKey k;
    if (DWORD e = resolve(key, &k)) return fail(e);
    const std::string_view name = valueName ? valueName : "";
    if (name.size() > kMaxValueNameLength) return fail(ERROR_INVALID_PARAMETER);
    Store& s = stores()[k.root];
    std::lock_guard lock(s.mutex);
    if (!(k.access & KEY_SET_VALUE)) return fail(ERROR_ACCESS_DENIED);
    if (DWORD e = readyToWrite(k, s)) return fail(e);
    Transaction tx(s);
    if (!tx.ok()) return fail(tx.error());
    if (!keyAlive(s, k.id)) return fail(ERROR_KEY_DELETED);
    if (!putValue(s, k.id, name, type, data, size) || !tx.commit()) return fail(tx.error());
    return succeed();
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
    OpenKey k;
    if (DWORD e = resolve(key, &k)) return fail(e);
    Store& s = stores()[k.root];
    std::lock_guard lock(s.mutex);
    if (!(k.access & KEY_SET_VALUE)) return fail(ERROR_ACCESS_DENIED);
    const std::string f = fold(valueName ? valueName : "");
    openStore(k.root, s, false);
    if (notYetMade(s)) {
        // Deleting what is not there changes nothing: no store is made for it.
        if (s.db && !s.writable) return fail(ERROR_ACCESS_DENIED);
        if (s.db && stale(k, s)) return fail(ERROR_KEY_DELETED);
        bool found = false;
        if (s.db) {
            sqlite3_stmt* q = s.getValue.bind();
            sqlite3_bind_int64(q, 1, k.id);
            sqlite3_bind_text(q, 2, f.data(), int(f.size()), SQLITE_TRANSIENT);
            found = sqlite3_step(q) == SQLITE_ROW;
            sqlite3_reset(q);
        }
        if (!found) return fail(ERROR_FILE_NOT_FOUND);
    }
    if (DWORD e = readyToWrite(k, s)) return fail(e);
    Transaction tx(s);
    if (!tx.ok()) return fail(tx.error());
    if (!keyAlive(s, k.id)) return fail(ERROR_KEY_DELETED);
    sqlite3_stmt* st = s.deleteValue.bind();
    sqlite3_bind_int64(st, 1, k.id);
    sqlite3_bind_text(st, 2, f.data(), int(f.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return fail(tx.error());
    if (sqlite3_changes(s.db) == 0) return fail(ERROR_FILE_NOT_FOUND);
    return tx.commit() ? succeed() : fail(tx.error());
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
    OpenKey base;
    if (DWORD e = resolve(key, &base)) return fail(e);
    std::vector<std::string_view> parts;
    if (!subKey) return fail(ERROR_INVALID_PARAMETER);
    if (DWORD e = splitPath(subKey, &parts)) return fail(e);
    if (parts.empty() && base.id == 0) return fail(ERROR_ACCESS_DENIED);  // a root is never deleted
    Store& s = stores()[base.root];
    std::lock_guard lock(s.mutex);
    if (DWORD e = readyToRead(base, s, ERROR_FILE_NOT_FOUND)) return fail(e);
    if (s.seedView) {
        // A key that is not there is not deleted: no store is made for it.
        sqlite3_int64 id;
        if (DWORD e = walk(s, base.id, parts, &id)) return fail(e);
        sqlite3_stmt* st = s.hasChild.bind();
        sqlite3_bind_int64(st, 1, id);
        const bool children = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
        if (children) return fail(ERROR_ACCESS_DENIED);  // subkeys first
        if (DWORD e = readyToWrite(base, s)) return fail(e);
    }
    Transaction tx(s);
    if (!tx.ok()) return fail(s.writable ? tx.error() : ERROR_ACCESS_DENIED);
    sqlite3_int64 id;
    if (DWORD e = walk(s, base.id, parts, &id)) return fail(e);
    if (!s.writable) return fail(ERROR_ACCESS_DENIED);
    sqlite3_stmt* st = s.hasChild.bind();
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_ROW) return fail(ERROR_ACCESS_DENIED);  // subkeys first
    if (rc != SQLITE_DONE) return fail(tx.error());
    sqlite3_bind_int64(s.deleteKeyValues.bind(), 1, id);
    sqlite3_bind_int64(s.deleteKey.bind(), 1, id);
    if (!step(s.deleteKeyValues) || !step(s.deleteKey) || !tx.commit()) return fail(tx.error());
    return succeed();
}

LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD nameSize) {
    OpenKey k;
    if (DWORD e = resolve(key, &k)) return fail(e);
    if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return fail(ERROR_ACCESS_DENIED);
    Store& s = stores()[k.root];
    std::lock_guard lock(s.mutex);
    if (DWORD e = readyToRead(k, s, ERROR_NO_MORE_ITEMS)) return fail(e);
    ReadTransaction read(s);
    if (!keyAlive(s, k.id)) return fail(ERROR_KEY_DELETED);
    sqlite3_stmt* st = s.enumKey.bind();
    sqlite3_bind_int64(st, 1, k.id);
    sqlite3_bind_int64(st, 2, index);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        return fail(rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : storeError(rc));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const DWORD n = DWORD(sqlite3_column_bytes(st, 0));
    if (!name || nameSize < n + 1) {
        sqlite3_reset(st);
        return fail(ERROR_MORE_DATA);
    }
    std::memcpy(name, text, n);
    name[n] = '\0';
    sqlite3_reset(st);
    return succeed();
}

void RegCloseStores() { closeAtExit(); }

LONG RegCloseKey(HKEY key) {
    if (predefinedRoot(key) >= 0) return succeed();
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if ((v >> 32) != (kOpenKeyTag >> 32) ||
        !HandleTable::instance().close(Handle(v & 0xffffffffu), HandleKind::Registry))
        return fail(ERROR_INVALID_HANDLE);
    return succeed();
}

}  // namespace win
