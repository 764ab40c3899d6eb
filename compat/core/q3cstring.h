// Qt 3's QCString: a byte string that ends at its first NUL byte, over Qt 6's
// QByteArray (which is always NUL-terminated behind its size).
#pragma once

#include <QByteArray>

#include <cstring>

namespace q3 {

class QCString : public ::QByteArray {
 public:
  QCString() = default;
  /// The bytes of `s` up to its first NUL, at most `n` of them.
  QCString(const char* s, qsizetype n) : ::QByteArray(s, s ? qsizetype(strnlen(s, size_t(n))) : 0) {}
  explicit QCString(const ::QByteArray& b)
      : ::QByteArray(b.constData(), b.isNull() ? 0 : qsizetype(std::strlen(b.constData()))) {
    if (b.isNull()) *this = QCString();
  }
};

}  // namespace q3
