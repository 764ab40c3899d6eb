// q3::QWidget: Qt 3's plain widget, a Qt 6 QWidget with the Qt 3 widget part.
#pragma once

#include "compat/q3widgetops.h"

namespace q3 {

class QWidget : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  /// Qt 3's constructor: parent, object name and Qt 3 widget flags.
  explicit QWidget(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
};

}  // namespace q3
