// QSettings' reads as Python sees them: the value and Qt's ok flag.
#pragma once

#include <QString>

#include <tuple>

#include "compat/core/q3settings.h"

namespace qtc {

inline std::tuple<QString, bool> readEntry(const q3::QSettings& s, const QString& key, const QString* def) {
  bool ok = false;
  QString text = s.readEntry(key, def ? *def : QString(), &ok);
  return {text, ok};
}

inline std::tuple<int, bool> readNumEntry(const q3::QSettings& s, const QString& key, int def) {
  bool ok = false;
  const int n = s.readNumEntry(key, def, &ok);
  return {n, ok};
}

}  // namespace qtc
