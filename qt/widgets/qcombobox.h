// What the combo box wrapper needs beyond its description.
#pragma once

#include "compat/q3combobox.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// The combo box part of a combo box Python made; the protected-access
/// RuntimeError for any other object.
inline q3::QComboBox* ownComboBox(q3::QComboBox* w) {
  if (!dynamic_cast<WidgetAccess*>(static_cast<::QWidget*>(w))) refuseProtected();
  return w;
}

}  // namespace qtc
