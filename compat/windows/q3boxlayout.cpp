#include "compat/windows/q3boxlayout.h"

namespace q3 {

QBoxLayout::QBoxLayout(::QWidget* parent, int direction, int margin, int spacing, const char* name)
    : LayoutBase(Direction(direction & 3), parent) {
  initLayout(this, margin, spacing, parent != nullptr);
  if (name) setObjectName(QString::fromUtf8(name));
}

QBoxLayout::QBoxLayout(int direction, int spacing, const char* name) : LayoutBase(Direction(direction & 3)) {
  initLayout(this, 0, spacing, false);
  if (name) setObjectName(QString::fromUtf8(name));
}

}  // namespace q3
