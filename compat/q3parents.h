// Chains of parent widgets, followed across windows.
#pragma once

#include <QWidget>

namespace q3 {

/// Whether `w` is `ancestor` or lies anywhere under it, across windows too:
/// Qt's isAncestorOf stops at a window, so a widget holding a dialog whose
/// descendant is `w` looks free to be made one of `w`'s children.
inline bool holdsWidget(const ::QWidget* ancestor, const ::QWidget* w) {
  for (; ancestor && w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

}  // namespace q3
