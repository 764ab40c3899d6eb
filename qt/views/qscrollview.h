// What the scroll-view descriptions need beyond their declarations.
//
// Overview: the protected methods of a scroll view run the compat class's
// own Qt 3 code non-virtually, and only on a view Python made (whose
// derived native class has the widget's protected-call part).
//
// Life cycle: stateless.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include "compat/views/q3scrollview.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// The scroll view part of a view Python made; the protected-access
/// RuntimeError for any other object.
inline q3::QScrollView* ownScrollView(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QScrollView>(w);
}

}  // namespace qtc
