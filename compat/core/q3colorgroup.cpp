// q3::QColorGroup (see the header).
#include "compat/core/q3colorgroup.h"

namespace q3 {

namespace {
const QBrush& blackBrush() {
  static const QBrush black(Qt::black);
  return black;
}
}  // namespace

QColorGroup::QColorGroup() {
  for (QBrush& b : brushes_) b = blackBrush();
}

QColorGroup::QColorGroup(const QPalette& palette, QPalette::ColorGroup group) {
  for (int r = 0; r < NColorRoles; ++r) brushes_[r] = palette.brush(group, QPalette::ColorRole(r));
}

const QBrush& QColorGroup::brush(int role) const {
  return role >= 0 && role < NColorRoles ? brushes_[role] : blackBrush();
}

void QColorGroup::setColor(int role, const QColor& color) { setBrush(role, QBrush(color)); }

void QColorGroup::setBrush(int role, const QBrush& brush) {
  if (role >= 0 && role < NColorRoles) brushes_[role] = brush;
}

void QColorGroup::applyTo(QPalette& palette, QPalette::ColorGroup group) const {
  for (int r = 0; r < NColorRoles; ++r) palette.setBrush(group, QPalette::ColorRole(r), brushes_[r]);
}

QPalette QColorGroup::toPalette() const {
  QPalette p;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) applyTo(p, g);
  return p;
}

bool QColorGroup::operator==(const QColorGroup& other) const {
  for (int r = 0; r < NColorRoles; ++r)
    if (brushes_[r] != other.brushes_[r]) return false;
  return true;
}

}  // namespace q3
