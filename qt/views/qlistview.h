// The protected-call route of list views Python made (see qscrollview.h).
#pragma once

#include "compat/views/q3listview.h"
#include "qt/views/qscrollview.h"

namespace qtc {

/// The list view part of a view Python made; the protected-access
/// RuntimeError for any other object.
inline q3::QListView* ownListView(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QListView>(w);
}

}  // namespace qtc
