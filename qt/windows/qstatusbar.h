// Qt 3's addWidget on any status bar: the compat bar's own code (never a
// Python override), else the Qt 6 bar's calls of the same meaning.
#pragma once

#include <QPointer>
#include <QStatusBar>

#include <algorithm>

#include "compat/q3parents.h"
#include "compat/windows/q3statusbar.h"

namespace qtc {

inline void addToStatusBar(::QStatusBar* bar, ::QWidget* w, int stretch, bool permanent) {
  if (auto* c = dynamic_cast<q3::QStatusBar*>(bar)) return c->q3::QStatusBar::addWidget(w, stretch, permanent);
  if (!w || q3::holdsWidget(w, bar)) return;
  stretch = std::clamp(stretch, 0, 0xffff);
  // Qt 6 rebuilds the bar's layout: not while Qt walks it.
  q3::whenChangeable(bar, w, [bar = QPointer<::QStatusBar>(bar), w = QPointer<::QWidget>(w), stretch, permanent] {
    if (!bar || !w || q3::holdsWidget(w, bar) || q3::showsWidget(bar, w)) return;
    if (permanent)
      bar->addPermanentWidget(w, stretch);
    else
      bar->addWidget(w, stretch);
  });
}

}  // namespace qtc
