// q3::QStatusBar (see the header).
#include "compat/q3statusbar.h"

#include <algorithm>

namespace q3 {

QStatusBar::QStatusBar(::QWidget* parent, const char* name) : WidgetBase<::QStatusBar>(parent) {
  initQt3(name, 0);
}

void QStatusBar::addWidget(::QWidget* widget, int stretch, bool permanent) {
  if (!widget || widget == this || widget->isAncestorOf(this)) return;
  // Qt's layouts add stretch factors up in an int: keep them within reach.
  stretch = std::clamp(stretch, 0, 0xffff);
  if (permanent)
    addPermanentWidget(widget, stretch);
  else
    ::QStatusBar::addWidget(widget, stretch);
}

}  // namespace q3
