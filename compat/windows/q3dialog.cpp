// q3::QDialog (see the header).
#include "compat/windows/q3dialog.h"

namespace q3 {

QDialog::QDialog(::QWidget* parent, const char* name, bool modal, unsigned flags) : DialogBase<::QDialog>(parent) {
  initDialog(name, modal, flags);
}

}  // namespace q3
#include "moc_q3dialog.cpp"
