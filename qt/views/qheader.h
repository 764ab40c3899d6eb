// The protected-call route of headers Python made (see qscrollview.h).
#pragma once

#include "compat/views/q3header.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// The header part of a header Python made; the protected-access
/// RuntimeError for any other object (a list view's own header).
inline q3::QHeader* ownHeader(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QHeader>(w);
}

}  // namespace qtc
