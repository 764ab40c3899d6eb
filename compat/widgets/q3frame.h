// q3::QFrame: Qt 3's frame widget over a Qt 6 QFrame.
#pragma once

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QFrame : public FrameBase<::QFrame> {
  Q_OBJECT

 public:
  explicit QFrame(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

  /// Qt 3: a horizontal or vertical line asks for 3 pixels across.
  QSize sizeHint() const override;
};

}  // namespace q3
