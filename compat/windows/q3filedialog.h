// q3::QFileDialog: Qt 3's file dialog over Qt 6's widget-based QFileDialog
// (never the platform's native one), with the Qt 3 widget and dialog parts.
#pragma once

#include <QFileDialog>

#include "compat/windows/q3dialogops.h"

namespace q3 {

class QFileDialog : public DialogBase<::QFileDialog> {
  Q_OBJECT

 public:
  /// Qt 3's plain constructor: no parent, modeless.
  QFileDialog();
};

}  // namespace q3
