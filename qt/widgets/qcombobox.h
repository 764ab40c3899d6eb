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

}  // namespace qtc
