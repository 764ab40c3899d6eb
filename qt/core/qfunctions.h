// Helpers of the module functions: Qt 3's colour arithmetic and queries.
#pragma once

#include "sip/sip.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace qtc {

/// Qt 3's packed colour word, as a signed 32-bit int.
inline int rgba(int r, int g, int b, int a) {
  return static_cast<int32_t>((uint32_t(a) & 0xff) << 24 | (uint32_t(r) & 0xff) << 16 | (uint32_t(g) & 0xff) << 8 |
                              (uint32_t(b) & 0xff));
}

/// Qt 3's grey level: (11r + 16g + 5b) / 32, truncated toward zero, in 64 bits
/// so that values at the 32-bit limits cannot overflow.
inline int gray(int r, int g, int b) {
  return static_cast<int32_t>((11 * int64_t(r) + 16 * int64_t(g) + 5 * int64_t(b)) / 32);
}

/// A packed colour given as a signed or an unsigned 32-bit int (0xff000000
/// as Qt 3's unsigned word); the lock is held.
uint32_t word(PyObject* v);

QStringList imageInputFormats();
/// The application's name, or null (None) when it has none.
QByteArray appName();

}  // namespace qtc
