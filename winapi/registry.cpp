// The registry's Reg* calls over the stores (see registry.h and registry_store.h).
#include "winapi/registry.h"

#include <sqlite3.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "winapi/handles.h"
#include "winapi/locale.h"
#include "winapi/registry_store.h"
#include "winapi/shellfolders.h"

namespace win {
namespace {

using store::canCreate;
using store::predefinedRoot;
using store::Statement;
using store::Store;
using store::storeDirectory;
using store::stores;
using store::transient;
constexpr std::uintptr_t kOpenKeyTag = std::uintptr_t(1) << 40;
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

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
    if (onDisk) store::makeDirectories(startup);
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

/// A root's store made ready for a call (see store::openStore), a new user store seeded as above.
bool openStore(int root, Store& s, bool create) { return store::openStore(root, s, create, seedUserStore); }

bool step(Statement& st) {
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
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

/// With the store's lock held: ERROR_SUCCESS when a write through the key
/// can go to its store, which is created now if it does not exist yet. A
/// write goes to the store at the path: when the file open here was removed
/// or replaced, the store there is opened in its place (or made), and keys
/// opened on the old file are gone.
DWORD readyToWrite(const OpenKey& k, Store& s) {
    if (!store::followMoved(k.root, s)) return ERROR_LOCK_VIOLATION;
    if (!openStore(k.root, s, true)) return s.busy ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
    if (s.seedView || !s.writable) return ERROR_ACCESS_DENIED;
    if (!s.wal) store::retryWal(k.root, s);
    return stale(k, s) ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

/// Whether the store of a key exists only as a view or not at all (a call
/// that would change nothing then writes nothing).
bool notYetMade(const Store& s) { return !s.db || s.seedView; }

// ---- rows --------------------------------------------------------------------

/// The id of a child key, 0 when there is none, -1 on a store error.
sqlite3_int64 findChild(Store& s, sqlite3_int64 parent, std::string_view name) {
    sqlite3_stmt* st = s.findKey.bind();
    const std::string f = fold(name);
    sqlite3_bind_int64(st, 1, parent);
    sqlite3_bind_text(st, 2, f.data(), int(f.size()), SQLITE_STATIC);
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
    sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, f.data(), int(f.size()), SQLITE_STATIC);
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

LONG RegCloseKey(HKEY key) {
    if (predefinedRoot(key) >= 0) return succeed();
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if ((v >> 32) != (kOpenKeyTag >> 32) ||
        !HandleTable::instance().close(Handle(v & 0xffffffffu), HandleKind::Registry))
        return fail(ERROR_INVALID_HANDLE);
    return succeed();
}

}  // namespace win
