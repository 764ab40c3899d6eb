// Qt 3's box layouts over Qt 6's (the four directions have Qt 3's values).
#pragma once

#include <QBoxLayout>

#include "compat/windows/q3layout.h"

namespace q3 {

class QBoxLayout : public LayoutBase<::QBoxLayout> {
 public:
  QBoxLayout(::QWidget* parent, int direction, int margin = 0, int spacing = -1, const char* name = nullptr);
  explicit QBoxLayout(int direction, int spacing = -1, const char* name = nullptr);

  /// Measuring walks the items (see LayoutBase).
  QSize sizeHint() const override {
    Measuring m(measured());
    return ::QBoxLayout::sizeHint();
  }
};

class QHBoxLayout : public QBoxLayout {
 public:
  explicit QHBoxLayout(::QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr)
      : QBoxLayout(parent, LeftToRight, margin, spacing, name) {}
  explicit QHBoxLayout(int spacing = -1, const char* name = nullptr) : QBoxLayout(LeftToRight, spacing, name) {}
};

class QVBoxLayout : public QBoxLayout {
 public:
  explicit QVBoxLayout(::QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr)
      : QBoxLayout(parent, TopToBottom, margin, spacing, name) {}
  explicit QVBoxLayout(int spacing = -1, const char* name = nullptr) : QBoxLayout(TopToBottom, spacing, name) {}
};

}  // namespace q3
