// The button wrappers' answers for plain Qt 6 buttons.
#include "qt/widgets/qbutton.h"

namespace qtc {

int plainState(const ::QAbstractButton* b) {
  if (auto* box = qobject_cast<const ::QCheckBox*>(b)) return int(box->checkState());
  return b->isChecked() ? q3::ButtonOps::On : q3::ButtonOps::Off;
}

int plainToggleType(const ::QAbstractButton* b) {
  auto* box = qobject_cast<const ::QCheckBox*>(b);
  if (box && box->isTristate()) return q3::ButtonOps::Tristate;
  return b->isCheckable() ? q3::ButtonOps::Toggle : q3::ButtonOps::SingleShot;
}

}  // namespace qtc
