// q3::QFrame (see the header).
#include "compat/widgets/q3frame.h"

namespace q3 {

QFrame::QFrame(::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QFrame>(parent) {
  initQt3(name, flags);
}

QSize QFrame::sizeHint() const { return frameSizeHint(); }

}  // namespace q3
#include "moc_q3frame.cpp"
