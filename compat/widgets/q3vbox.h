// q3::QVBox: Qt 3's box that lays its child widgets out in a column (see
// q3hbox.h).
#pragma once

#include "compat/widgets/q3hbox.h"

namespace q3 {

class QVBox : public QHBox {
  Q_OBJECT

 public:
  explicit QVBox(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0)
      : QHBox(false, parent, name, flags) {}
};

}  // namespace q3
