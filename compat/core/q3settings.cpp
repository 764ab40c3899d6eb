// q3::QSettings over the registry (see q3settings.h).
#include "compat/core/q3settings.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <cstring>

#include "winapi/registry.h"

namespace q3 {

using namespace win;

struct QSettings::Entry {
  std::string folders;  // "a\b" below the place's root folder, or empty
  std::string name;     // the registry value
};

// The bytes as stored; `type` decides how the read methods interpret them, and a string may or may
// not end in a NUL.
struct QSettings::Value {
  DWORD type;
  std::string data;
};

namespace {

const HKEY kReadRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

/// The components of an absolute "/a/b/c" with none empty, joined with
/// backslashes; nothing for anything else (Qt 3's invalid keys, and the
/// characters that would name another registry key or cut the name short).
std::optional<std::vector<std::string>> components(const QString& key) {
  if (key.size() < 2 || key[0] != QLatin1Char('/') || key.endsWith(QLatin1Char('/')) ||
      key.contains(QLatin1Char('\\')) || key.contains(QChar(0)) || key.contains(QLatin1String("//")))
    return std::nullopt;
  std::vector<std::string> parts;
  // Dropping the leading slash first keeps `split` from yielding an empty first part: "/a/b/c"
  // gives a, b and c.
  for (const QString& part : key.mid(1).split(QLatin1Char('/'))) parts.push_back(part.toStdString());
  return parts;
}

void warnInvalid(const QString& key) { qWarning("QSettings: Invalid key: '%s'", qPrintable(key)); }

/// The value's type and raw data, if the key at `path` below `root` has it.
std::optional<std::string> query(HKEY root, const std::string& path, const std::string& name, DWORD* type) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  // Short values fit this first buffer and need one call. For a longer one the failed call leaves
  // the needed size in `size`, which the second call uses; if the value grows again in between,
  // the query reports nothing.
  std::string data(64, '\0');
  DWORD size = DWORD(data.size());
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
  if (rc == ERROR_MORE_DATA) {  // changed meanwhile or long: ask for the size it has now
    data.resize(size);
    rc = RegQueryValueExA(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  // Cuts the buffer to the bytes really stored, as the readers rely on the exact length to check
  // numbers and to end unterminated strings.
  data.resize(size);
  return data;
}

/// A little-endian integer of the value's data.
template <class T>
T littleEndian(const std::string& data) {
  // Goes from the highest byte down, so the bytes 2C 01 00 00 give 0x12C, or 300. The unsigned
  // cast stops a byte of 0x80 or more from spreading its sign over the others. The caller must
  // have checked that the data holds sizeof(T) bytes.
  std::uint64_t v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = v << 8 | static_cast<unsigned char>(data[i]);
  return static_cast<T>(v);
}

}  // namespace

// The last component names the value and the rest the folders: "/a/b/c" gives folders "a\b" and
// name "c", while "/c" leaves the folders empty. `components` never returns an empty list, so
// `back` has an element.
std::optional<QSettings::Entry> QSettings::parse(const QString& key) {
  auto parts = components(key);
  if (!parts) return std::nullopt;
  Entry e;
  e.name = parts->back();
  parts->pop_back();
  for (const std::string& part : *parts) {
    if (!e.folders.empty()) e.folders += '\\';
    e.folders += part;
  }
  return e;
}

// With the search path "Software\S" and folders "a\b" this gives "Software\S\a\b", then
// "Software\a\b". The bare "Software" place comes last in every case, so the list is never empty
// and `write` may take its front.
std::vector<std::string> QSettings::places(const Entry& e) const {
  std::vector<std::string> out;
  out.reserve(paths_.size() + 1);
  const std::string tail = e.folders.empty() ? std::string() : "\\" + e.folders;
  for (const std::string& path : paths_) out.push_back(path + tail);
  out.push_back("Software" + tail);
  return out;
}

std::optional<QSettings::Value> QSettings::read(const QString& key) const {
  auto e = parse(key);
  if (!e) {
    warnInvalid(key);
    return std::nullopt;
  }
  // Places are the outer loop, so a machine value under an earlier search path wins over a user
  // value under a later one.
  for (const std::string& place : places(*e)) {
    for (HKEY root : kReadRoots) {
      DWORD type = REG_NONE;
      if (auto data = query(root, place, e->name, &type)) return Value{type, std::move(*data)};
    }
  }
  return std::nullopt;
}

bool QSettings::write(const QString& key, const std::string& text) {
  auto e = parse(key);
  if (!e) {
    warnInvalid(key);
    return false;
  }
  const std::vector<std::string> all = places(*e);
  // Points into `all`, which must stay unchanged until the write is done. The front remains the
  // target when no place holds the entry.
  const std::string* target = &all.front();
  if (all.size() > 1) {  // the first place that holds the entry, where the next read finds it
    DWORD type;
    for (const std::string& place : all) {
      // A hit in the machine's root still picks only the place; the value goes under the user's
      // root there, which `read` tries first, so it hides the machine's.
      if (query(HKEY_CURRENT_USER, place, e->name, &type) || query(HKEY_LOCAL_MACHINE, place, e->name, &type)) {
        target = &place;
        break;
      }
    }
  }
  HKEY k;
  // The key is created, with its missing parents, only when it can't be opened.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, target->c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) {
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, target->c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &k,
                        &disposition) != ERROR_SUCCESS)
      return false;
  }
  // The length leaves out a terminator, so the readers take the end of the data as the end of the
  // text. The type is stored anew too: an entry that was a REG_DWORD becomes a string.
  const LONG rc =
      RegSetValueExA(k, e->name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

bool QSettings::writeEntry(const QString& key, int value) { return write(key, std::to_string(value)); }

bool QSettings::writeEntry(const QString& key, const QString& value) { return write(key, value.toStdString()); }

QString QSettings::readEntry(const QString& key, const QString& def, bool* ok) const {
  // Cleared up front, so each early return of `def` already reports failure.
  if (ok) *ok = false;
  auto v = read(key);
  if (!v) return def;
  QString text;
  switch (v->type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const std::size_t end = v->data.find('\0');  // a stored terminator, if any
      text = QString::fromUtf8(v->data.data(), qsizetype(end == std::string::npos ? v->data.size() : end));
      break;
    }
    case REG_DWORD:
      // `littleEndian` indexes four bytes without checking, so data of another length must be
      // turned away first.
      if (v->data.size() != 4) return def;
      text = QString::number(littleEndian<std::int32_t>(v->data));
      break;
    case REG_QWORD:
      if (v->data.size() != 8) return def;
      text = QString::number(littleEndian<std::int64_t>(v->data));
      break;
    default: return def;  // binary data is no text
  }
  if (ok) *ok = true;
  return text;
}

// Stricter than `readEntry`: what is no int as a whole gives `def`, such as the text "12x" or an
// empty string.
int QSettings::readNumEntry(const QString& key, int def, bool* ok) const {
  if (ok) *ok = false;
  auto v = read(key);
  if (!v) return def;
  bool good = false;
  int n = 0;
  switch (v->type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const std::size_t end = v->data.find('\0');
      n = QString::fromUtf8(v->data.data(), qsizetype(end == std::string::npos ? v->data.size() : end)).toInt(&good);
      break;
    }
    case REG_DWORD:
      good = v->data.size() == 4;
      if (good) n = littleEndian<std::int32_t>(v->data);
      break;
    case REG_QWORD:
      if (v->data.size() == 8) {
        const std::int64_t wide = littleEndian<std::int64_t>(v->data);
        // A stored 3000000000 exceeds 2147483647, so `good` is false and the narrowed `n` is never
        // returned; `readEntry` still gives it as text.
        good = wide >= INT32_MIN && wide <= INT32_MAX;
        n = int(wide);
      }
      break;
    default: break;
  }
  if (!good) return def;
  if (ok) *ok = true;
  return n;
}

bool QSettings::removeEntry(const QString& key) {
  auto e = parse(key);
  if (!e) {
    warnInvalid(key);
    return false;
  }
  // Stops at the first place where the user's root had the value. The same entry at a later place
  // or in the machine's root stays, and a later read may then find that one.
  for (const std::string& place : places(*e)) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, place.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) continue;
    const LONG rc = RegDeleteValueA(k, e->name.c_str());
    RegCloseKey(k);
    if (rc == ERROR_SUCCESS) return true;
  }
  return false;
}

void QSettings::insertSearchPath(System s, const QString& path) {
  if (s != Windows) return;
  auto parts = components(path);
  if (!parts) {
    warnInvalid(path);
    return;
  }
  std::string folder = "Software";
  for (const std::string& part : *parts) folder += "\\" + part;
  // Taking out an equal path first keeps the list free of duplicates, so inserting a path again
  // moves it to the front with its new spelling.
  removeSearchPath(s, path);
  paths_.insert(paths_.begin(), std::move(folder));
}

void QSettings::removeSearchPath(System s, const QString& path) {
  if (s != Windows) return;
  auto parts = components(path);
  // No warning is needed here, as `insertSearchPath` never stores an invalid path.
  if (!parts) return;
  QString folder = QStringLiteral("Software");
  for (const std::string& part : *parts) folder += QLatin1Char('\\') + QString::fromStdString(part);
  for (auto it = paths_.begin(); it != paths_.end(); ++it) {
    // Compared as QString so that case is also ignored for letters beyond ASCII, which the UTF-8
    // bytes alone would not allow.
    if (QString::fromStdString(*it).compare(folder, Qt::CaseInsensitive) == 0) {
      paths_.erase(it);
      // Insertion keeps at most one match, and `erase` has invalidated `it`, so the loop must not
      // go on.
      return;
    }
  }
}

}  // namespace q3
