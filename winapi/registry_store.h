// Where the registry's stores live and the file layer they are opened
// through: the part of the registry that the executable needs to read a
// store before it loads the modules that own them.
#pragma once

#include <string>

#include "winapi/registry.h"

struct sqlite3;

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

}  // namespace win::store
