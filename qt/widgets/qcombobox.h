// What the combo box wrapper needs beyond its description.
#pragma once

#include "compat/widgets/q3combobox.h"
#include "sip/sip.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// Runs `f` keeping the interpreter lock, as an emission from Python does
/// (see sipKeptLock): filling a combo box is a hot loop in applications,
/// and what an insertion reaches in Python (a slot of textChanged) enters
/// without a release and retake; should Qt wait for events meanwhile, the
/// lock is released there.
template <class F>
inline void keepingLock(F&& f) {
  struct Kept {
    sipKeptLock k;
    Kept() { sipKeepLockBegin(&k); }
    ~Kept() { sipKeepLockEnd(&k); }
  } kept;
  f();
}

/// The combo box part of a combo box Python made; the protected-access
/// RuntimeError for any other object.
inline q3::QComboBox* ownComboBox(q3::QComboBox* w) {
  if (!dynamic_cast<WidgetAccess*>(static_cast<::QWidget*>(w))) refuseProtected();
  return w;
}

}  // namespace qtc
