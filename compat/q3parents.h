// Chains of parent widgets, followed across windows and through the menus
// that hold widget items.
#pragma once

#include <QWidget>

namespace q3 {

/// Whether a menu whose widget item `w` is, held hidden without being its
/// parent, is `ancestor` or lies under it (compat/windows/q3menudata.cpp).
bool heldAsMenuItem(const ::QWidget* ancestor, const ::QWidget* w);

/// Whether any widget is held that way: until one is, no menu is asked.
extern int menuItemsHeld;

/// Whether `w` is `ancestor` or lies anywhere under it, across windows too:
/// Qt's isAncestorOf stops at a window, so a widget holding a dialog whose
/// descendant is `w` looks free to be made one of `w`'s children. A menu
/// owns a widget item it does not show, so the widget counts as under it.
inline bool holdsWidget(const ::QWidget* ancestor, const ::QWidget* w) {
  for (; ancestor && w; w = w->parentWidget()) {
    if (w == ancestor) return true;
    if (menuItemsHeld && heldAsMenuItem(ancestor, w)) return true;
  }
  return false;
}

}  // namespace q3
