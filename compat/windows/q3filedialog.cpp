// q3::QFileDialog (see the header).
#include "compat/windows/q3filedialog.h"

namespace q3 {

QFileDialog::QFileDialog() : DialogBase<::QFileDialog>(static_cast<::QWidget*>(nullptr)) {
  setOption(::QFileDialog::DontUseNativeDialog);
  initDialog(nullptr, false, 0);
  connect(this, &::QFileDialog::currentChanged, this, &QFileDialog::fileHighlighted);
  connect(this, &::QFileDialog::directoryEntered, this, &QFileDialog::dirEntered);
}

}  // namespace q3
#include "moc_q3filedialog.cpp"
