/*
 * Registry: hierarchical keys with typed values, kept in SQLite stores.
 *
 * Overview
 *   The four predefined roots (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
 *   HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG) each live in one SQLite database.
 *   Key and value names are case-insensitive and case-preserving; "\" is the
 *   only separator. Values are raw bytes with their REG_* type: nothing is
 *   added or removed on the way in or out, as on Windows.
 *
 * Implementation
 *   Table `keys` (id, parent, name, fold) and `vals` (key, name, fold, type,
 *   data); `fold` is the case-folded name and carries the uniqueness. The root
 *   key is id 0. Every statement is prepared with bound parameters. An open
 *   key is a handle-table entry (kind Registry) holding its root, id and the
 *   access granted; HKEY values of open keys carry bit 40 so that they never
 *   equal a predefined root. Where the stores live and how they are opened,
 *   made and closed is registry_store.h's.
 *
 * Life cycle
 *   A store file is opened at its first use and kept until the process
 *   exits, when it is closed; the last connection folds the log into the
 *   file and empties it, so that the file alone holds every value. The store
 *   stays in WAL mode, its log and index beside it for good: readers that
 *   may not write need them to open it. When they are gone all the same (a
 *   connection that keeps neither closed the store last), such a reader
 *   reads the file as it stands, until a writer makes them again. A store
 *   file renamed or replaced under a writer has the log folded into it
 *   before the writer leaves it (at its next write, or at exit). Only the
 *   first write creates a store (seeding a new HKCU with the shell folders,
 *   the Run key and Control Panel\Desktop); until then reads of a missing
 *   store find nothing, except that HKCU reads an in-memory copy of that seed,
 *   and the file is looked for again at each use. Only regular files are
 *   opened: a FIFO, device or directory in a store's place is a store that
 *   cannot be read. Locations: QTHOST_REGISTRY_DIR for all four when set;
 *   otherwise HKCU and HKCR under $XDG_CONFIG_HOME/qthost/, HKLM and HKCC under
 *   /var/lib/qthost/registry/. A machine store this process may not write is
 *   opened read-only: write access to it gives ERROR_ACCESS_DENIED.
 *
 * Concurrency
 *   WAL journal, synchronous FULL, a busy timeout, and every change in one
 *   BEGIN IMMEDIATE transaction, so several processes may read and write at
 *   once and a process killed mid-write leaves every committed change. A
 *   store that another process holds while this one opens it (creating the
 *   file, switching it to WAL) is tried again with a growing pause; a busy
 *   store is never remembered as absent. Within the process one mutex per
 *   store serialises its connection.
 */
#pragma once

#include <cstdint>
#include <string>

#include "winapi/base.h"

namespace win {

using HKEY = struct HKEY__*;
using REGSAM = DWORD;

inline HKEY predefinedKey(std::uintptr_t value) { return reinterpret_cast<HKEY>(value); }
inline const HKEY HKEY_CLASSES_ROOT = predefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = predefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = predefinedKey(0x80000002u);
inline const HKEY HKEY_CURRENT_CONFIG = predefinedKey(0x80000005u);

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_KEY_DELETED = 1018;

/// Longest key name component and value name, in bytes of UTF-8.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
/// Longest key path below a root.
constexpr std::size_t kMaxKeyPathLength = 32767;

// Each returns ERROR_SUCCESS or a Win32 error code (also left as the last error).
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                     REGSAM desired, const void* security, HKEY* result, DWORD* disposition);
/// Copies the value's raw data; ERROR_MORE_DATA (with *size the length needed)
/// when it does not fit. No terminator is added. A null or empty name is the
/// key's default value.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegDeleteValueA(HKEY key, const char* valueName);
/// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, const char* subKey);
/// The name of the index-th subkey in case-insensitive name order; ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD nameSize);
LONG RegCloseKey(HKEY key);

/// Whether the store of a predefined root already exists (nothing is created).
bool RegStoreExists(HKEY root);
/// The file that holds a predefined root's store ("" for other keys).
std::string RegStorePath(HKEY root);
/// Closes the process's store connections, as is done at exit, leaving the
/// store files complete; a later call opens them again.
void RegCloseStores();

}  // namespace win
