/*
 * Registry stores: where each root's store lives and its life in the process.
 *
 * Overview
 *   The part of the registry below its Reg* calls (registry.cpp): the
 *   location of each predefined root's SQLite store, its schema and the
 *   statements the executable shares, the file layer stores are opened
 *   through (store_vfs.cpp), and a store's opening life: opened at its first
 *   use, made at its first write, kept in WAL mode, left when its file is
 *   moved or replaced, closed at exit. The executable reads the stores
 *   through the same functions before it loads the modules
 *   (launcher/registry_lookup.cpp), so nothing here needs more than the C
 *   library and SQLite: the keys a new user store starts with, which take
 *   the Reg* side's rows and the session's language, come from the caller
 *   as a Seed.
 *
 * Implementation
 *   One Store per root: its connection, its prepared statements and what is
 *   known of its file (writable, a seed view, in WAL mode, read as it
 *   stands, the log and index it has open). openStore() makes a store ready
 *   for a call: at the first use it opens the file (or, with `create`, makes
 *   and seeds it), trying again with a growing pause while another process
 *   holds it; a user store with no file yet is an in-memory seed view. A
 *   file that cannot be opened as a store is remembered; a missing or busy
 *   one is looked for again at the next call. followMoved() leaves a
 *   connection whose file is no longer the one at the path, having folded
 *   its log into the file that moved.
 *
 * Life cycle
 *   stores() lives for the process; its first use registers the close at
 *   exit, which closes each connection this process opened (the last one to
 *   a store folds the log into the file and empties it, the log and index
 *   staying beside it); RegCloseStores() does the same earlier, and a later
 *   call opens the stores again. A forked child leaves its parent's
 *   connections alone. A store's epoch changes whenever the ids of keys
 *   opened on it may have (a seed view replaced by a file made elsewhere, a
 *   moved file left).
 *
 * Concurrency
 *   Every function given a Store runs with its mutex held (the Reg* calls
 *   take it). That mutex alone serialises the store's connection within the
 *   process (it is opened without SQLite's own), so nothing may touch `db`
 *   or its statements without it. Between processes SQLite's locks do, with
 *   a busy timeout.
 */
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <array>
#include <mutex>
#include <string>

#include "winapi/registry.h"

namespace win::store {

enum Root { kMachine, kUser, kClasses, kConfig, kRootCount };

/// The tables of a store (see registry.h), made by its first writer.
inline constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;";
/// The id of the child key (?1 parent id, ?2 folded name).
inline constexpr char kFindKey[] = "SELECT id FROM keys WHERE parent=?1 AND fold=?2";
/// A value's type and data (?1 key id, ?2 folded name).
inline constexpr char kGetValue[] = "SELECT type, data FROM vals WHERE key=?1 AND fold=?2";

/// The store index of a predefined root key, or -1 for any other key.
int predefinedRoot(HKEY key);
/// The directory of a root's store: $QTHOST_REGISTRY_DIR when set, else the
/// user's configuration directory for the per-user roots and a system
/// directory for the others.
std::string storeDirectory(int root);
std::string storeFile(int root);

/// The name of the SQLite file layer that opens regular files only (the
/// default layer's behaviour otherwise), for sqlite3_open_v2; null if it
/// could not be registered.
const char* regularFilesVfs();

/// Bounds the log a store keeps between checkpoints (and empties it at the
/// last close). Above the size an automatic checkpoint leaves it at (1000
/// pages), so that a busy writer overwrites the log in place instead of
/// cutting it short after each checkpoint and growing it again, which costs
/// a metadata write at every commit's sync.
inline constexpr char kLogSizeLimit[] = "PRAGMA journal_size_limit=8388608";

/// Opens a store for reading only, through regularFilesVfs() with `flags`
/// added; SQLITE_OK or SQLite's error, with *db open either way (for its
/// message) or null. A store in WAL mode whose log and index are both gone
/// (a connection that keeps neither closed it last, having folded the log
/// in) cannot be read that way by a user who may not create them: the file,
/// which then holds every committed value, is then read as it stands, and
/// *asItStands says so. Such a connection sees no later change: see
/// sideFilesBack().
int openForReading(const std::string& file, int flags, sqlite3** db, bool* asItStands);
/// Whether a writer has made a store's log again since a connection began
/// reading the file as it stands (which is then to be opened anew).
bool sideFilesBack(const std::string& file);

/// One prepared statement, reset after each use. Each use binds every
/// parameter again, so the old bindings are never cleared; a value bound
/// without a copy (SQLITE_STATIC) need only live until the use's last step.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    bool prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
    }
    /// The statement, ready for new bindings.
    sqlite3_stmt* bind() {
        sqlite3_reset(stmt_);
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

/// A root's store as this process holds it.
struct Store {
    std::mutex mutex;
    bool tried = false;       // the file exists but cannot be opened: not tried again
    bool writable = false;    // for a seed view: whether the first write could create the store
    bool seedView = false;    // db is an in-memory copy of a new user store; no file exists yet
    bool viewIds = false;     // keys opened on a seed view may be in use
    bool busy = false;        // the last opening gave up while another process held the store
    bool wal = false;         // db is in WAL mode (else a reader kept it in rollback mode so far)
    bool asItStands = false;  // db reads the file without its log and index, which were gone
    FileId log[2];            // the log and index db has open in WAL mode ("-wal", "-shm")
    unsigned epoch = 0;       // changes when the ids of keys in use may have changed
    pid_t owner = 0;          // the process that opened db
    sqlite3* db = nullptr;
    Statement findKey, keyExists, insertKey, hasChild, deleteKey, deleteKeyValues, getValue, setValue,
        deleteValue, enumKey, begin, beginRead, commit, rollback;
};

/// The stores of the four roots (by Root), for the process's life.
std::array<Store, kRootCount>& stores();

/// Writes the keys every new user store starts with into `s`, inside its
/// first transaction; `onDisk` for a store file rather than a seed view.
using Seed = void (*)(Store& s, bool onDisk);

/// Makes a root's store ready for a call, with its lock held: the store
/// file, opened at its first use (and with `create` made when missing, its
/// first keys written by `seed` for the user root), else the user root's
/// seed view. False when the call has no store to use; `s.busy` then tells
/// whether another process held it all the while.
bool openStore(int root, Store& s, bool create, Seed seed);
/// With the store's lock held, before a write: true when the file open here
/// is still the one at the store's path, or was not and has been left (the
/// next openStore() opens the store now at the path); false when its log
/// could not be folded in yet, the connection kept.
bool followMoved(int root, Store& s);
/// Tries again, without waiting, to put a store a reader kept in rollback
/// mode into WAL mode.
void retryWal(int root, Store& s);

/// Whether a store could be created in `dir`: the nearest part of it that
/// exists is a directory this process may write.
bool canCreate(const std::string& dir);
/// Makes a directory and its missing parents (mode 0700).
bool makeDirectories(const std::string& dir);
/// True for the SQLite results that another process's momentary hold on the
/// store gives (a lock held while it creates the file or switches it to WAL).
bool transient(int code);

}  // namespace win::store
