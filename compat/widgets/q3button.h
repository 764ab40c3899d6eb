// q3::QButton: Qt 3's abstract button, constructible, over Qt 6's QAbstractButton.
#pragma once

#include "compat/widgets/q3buttonops.h"

namespace q3 {

class QButton : public ButtonBase<::QAbstractButton> {
  Q_OBJECT

 public:
  explicit QButton(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

 public slots:
  void toggle() { ButtonOps::toggle(); }

 signals:
  void stateChanged(int state);

 protected:
  void emitStateChanged(int state) override { emit stateChanged(state); }
};

}  // namespace q3
