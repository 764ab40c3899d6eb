/*
 * The registry's search path entries, read by the launcher itself.
 *
 * Overview
 *   PythonPath values of the interpreter's registry keys, per-user store
 *   first: the default values of the subkeys of
 *   Software\Python\PythonCore\<version>\PythonPath (the version component is
 *   empty for this build, and an empty component is skipped), in the
 *   registry's enumeration order, then that key's own default value; each a
 *   ';'-separated list. REG_SZ and REG_EXPAND_SZ values count, up to their
 *   first NUL.
 *
 * Implementation
 *   The stores are SQLite files (winapi/registry_store.h holds their schema
 *   and the statements shared with the registry), so
 *   the key path is walked with queries of its own, in one read transaction:
 *   start-up neither loads the modules library, which would bring the whole
 *   toolkit in, nor waits for another process's registry writes beyond a
 *   short busy time. A store is opened read-write when the user may write
 *   it, never created, so that closing the last connection checkpoints what
 *   other processes wrote; its log and index stay beside it, as the
 *   registry's writers leave them, for the users who may only read it (a
 *   WAL store without them cannot be opened by those); otherwise it is
 *   opened read-only (read as it stands when the
 *   log and index are gone: see registry_store.h). Nothing else is written. Only a regular file is
 *   opened (a FIFO would block start-up). A store that cannot be read adds
 *   nothing and is named in one line on standard error.
 *
 * Concurrency
 *   Runs once, on the main thread, before the interpreter starts.
 */
#include "launcher/launcher.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "winapi/registry.h"
#include "winapi/registry_store.h"

namespace qthost {
namespace {

// The folded (lower-case) names of the key path; folded names are what the
// store compares.
const char* const kPythonPathKey[] = {"software", "python", "pythoncore", "pythonpath"};

void appendList(const unsigned char* data, int size, std::vector<std::string>* out) {
    std::string list(reinterpret_cast<const char*>(data), size > 0 ? std::size_t(size) : 0);
    list.resize(list.find('\0') == std::string::npos ? list.size() : list.find('\0'));
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) out->push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

/// Appends the list of the value row `st` is on, when it is text.
void appendValue(sqlite3_stmt* st, std::vector<std::string>* out) {
    const int type = sqlite3_column_int(st, 0);
    if (type == int(win::REG_SZ) || type == int(win::REG_EXPAND_SZ))
        appendList(static_cast<const unsigned char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1),
                   out);
}

void unreadable(const std::string& file, const char* why) {
    std::fprintf(stderr,
                 "qthost: registry store %s cannot be read (%s); its PythonPath entries are left out\n",
                 file.c_str(), why);
}

/// Appends the PythonPath values of one store; nothing when it does not
/// exist, has no such key or cannot be read.
void readStore(const std::string& file, std::vector<std::string>* out) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT) unreadable(file, std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        unreadable(file, "not a regular file");
        return;
    }
    const bool writable =
        access(file.c_str(), W_OK) == 0 && access(file.substr(0, file.rfind('/') + 1).c_str(), W_OK) == 0;
    sqlite3* db = nullptr;
    bool asItStands = false;
    const int opened = writable
                           ? sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                             win::store::regularFilesVfs())
                           : win::store::openForReading(file, SQLITE_OPEN_NOMUTEX, &db, &asItStands);
    if (opened != SQLITE_OK) {
        unreadable(file, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 1000);
    if (writable) {  // the log and index stay for the readers that may not write
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_exec(db, win::store::kLogSizeLimit, nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* subkeys = nullptr;
    sqlite3_stmt* own = nullptr;
    bool ok = sqlite3_prepare_v2(db, win::store::kFindKey, -1, &find, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "SELECT v.type, v.data FROM keys k JOIN vals v ON v.key=k.id AND v.fold=''"
                                 " WHERE k.parent=?1 ORDER BY k.fold",
                                 -1, &subkeys, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, win::store::kGetValue, -1, &own, nullptr) == SQLITE_OK &&
              // one read transaction: the walk sees one state of the store
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool keyFound = true;  // false once a component of the key path is missing
    sqlite3_int64 id = 0;
    for (const char* name : kPythonPathKey) {
        if (!ok || !keyFound) break;
        sqlite3_reset(find);
        sqlite3_bind_int64(find, 1, id);
        sqlite3_bind_text(find, 2, name, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(find);
        keyFound = rc == SQLITE_ROW;
        ok = keyFound || rc == SQLITE_DONE;
        if (keyFound) id = sqlite3_column_int64(find, 0);
    }
    std::vector<std::string> found;
    if (ok && keyFound) {
        sqlite3_bind_int64(subkeys, 1, id);
        int rc;
        while ((rc = sqlite3_step(subkeys)) == SQLITE_ROW) appendValue(subkeys, &found);
        sqlite3_bind_int64(own, 1, id);
        sqlite3_bind_text(own, 2, "", 0, SQLITE_STATIC);  // the key's default value
        const int ownRc = rc == SQLITE_DONE ? sqlite3_step(own) : rc;
        if (ownRc == SQLITE_ROW) appendValue(own, &found);
        ok = ownRc == SQLITE_ROW || ownRc == SQLITE_DONE;
    }
    if (!ok) unreadable(file, sqlite3_errmsg(db));
    for (sqlite3_stmt* st : {find, subkeys, own}) sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (ok) out->insert(out->end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> registryPythonPath() {
    std::vector<std::string> paths;
    for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) {
        const std::string file = win::RegStorePath(root);
        if (!file.empty()) readStore(file, &paths);
    }
    return paths;
}

}  // namespace qthost
