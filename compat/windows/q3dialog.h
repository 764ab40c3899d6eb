// q3::QDialog: Qt 3's plain dialog, a Qt 6 QDialog with the Qt 3 widget and
// dialog parts (q3dialogops.h).
#pragma once

#include "compat/windows/q3dialogops.h"

namespace q3 {

class QDialog : public DialogBase<::QDialog> {
  Q_OBJECT

 public:
  explicit QDialog(::QWidget* parent = nullptr, const char* name = nullptr, bool modal = false, unsigned flags = 0);

 public slots:
  void showExtension(bool showIt) { DialogOps::showExtension(showIt); }
};

}  // namespace q3
