// q3::QButton (see the header).
#include "compat/widgets/q3button.h"

namespace q3 {

QButton::QButton(::QWidget* parent, const char* name, unsigned flags)
    : ButtonBase<::QAbstractButton>(SingleShot, parent) {
  initQt3(name, flags);
}

}  // namespace q3
#include "moc_q3button.cpp"
