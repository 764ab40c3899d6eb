/*
 * q3::QSettings: Qt 3's persistent settings, kept where Qt 3 kept them on
 * Windows: in the registry (the Windows-shaped layer's store, which the
 * service module's registry functions share).
 *
 * Overview
 *   A key is "/a/b/c": the folders a and b and the entry c. With no search
 *   path it is the value "c" of the registry key "Software\a\b"; each
 *   Windows search path "/S" inserted before it puts "Software\S\a\b" ahead
 *   of that, the most recently inserted path first. Reads look at every
 *   place in that order, the user's root before the machine's at each place.
 *   Key and path names compare without regard to case and keep the case
 *   they were written with, as registry names do.
 *
 * Implementation
 *   Entries are strings (REG_SZ, UTF-8, no terminator), numbers too, as
 *   their decimal text; a REG_DWORD or REG_QWORD written by someone else
 *   reads as its number. A write goes where the next read will find it: the
 *   first place in read order that holds the entry, moved to the user's
 *   root when that place is the machine's, else the first place of all,
 *   under the user's root. The machine's root is never written.
 *
 *   A key that is not absolute, has an empty component, ends in "/" or holds
 *   a backslash or a NUL is refused before the store is touched (Qt 3's
 *   "Invalid key" warning): no key reaches another place than the one entry
 *   it names. Removing an entry deletes that one value, never a key.
 *
 * Life cycle
 *   A plain value object; the registry layer opens its stores once per
 *   process and keeps them.
 *
 * Concurrency
 *   One object belongs to one thread; the store itself is safe between
 *   threads and processes, and every write is committed before it returns.
 */
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace q3 {

class QSettings {
 public:
  enum System { Unix = 0, Windows = 1, Mac = 2 };

  QSettings() = default;

  bool writeEntry(const QString& key, int value);
  bool writeEntry(const QString& key, const QString& value);
  /// The entry's text; `def` and *ok false when it is missing or not text.
  QString readEntry(const QString& key, const QString& def = QString(), bool* ok = nullptr) const;
  /// The entry as a number; `def` and *ok false when it is missing or no
  /// number that fits an int.
  int readNumEntry(const QString& key, int def = 0, bool* ok = nullptr) const;
  /// Deletes the one value the key names from the user's root; false when
  /// the key is invalid or the user has no such entry.
  bool removeEntry(const QString& key);

  /// A Windows search path "/S" (or "/S/T"): read before the bare key, the
  /// most recent first. Those of the other systems do not apply here; an
  /// invalid path is ignored.
  void insertSearchPath(System s, const QString& path);
  void removeSearchPath(System s, const QString& path);

 private:
  struct Entry;
  /// The folders and entry name of a valid key.
  static std::optional<Entry> parse(const QString& key);
  /// The registry key paths an entry is looked for under, in read order.
  std::vector<std::string> places(const Entry& e) const;
  struct Value;
  std::optional<Value> read(const QString& key) const;
  bool write(const QString& key, const std::string& text);

  std::vector<std::string> paths_;  // the Windows search paths as "Software\S", most recent first
};

}  // namespace q3
