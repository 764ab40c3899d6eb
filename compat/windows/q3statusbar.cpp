// q3::QStatusBar (see the header).
#include "compat/windows/q3statusbar.h"

#include "compat/q3parents.h"

#include <QPointer>
#include <QShowEvent>

#include <algorithm>

namespace q3 {

QStatusBar::QStatusBar(::QWidget* parent, const char* name) : WidgetBase<::QStatusBar>(parent) { initQt3(name, 0); }

void QStatusBar::addWidget(::QWidget* widget, int stretch, bool permanent) {
  // Qt's layouts add stretch factors up in an int: keep them within reach.
  stretch = std::clamp(stretch, 0, 0xffff);
  relayout([this, w = QPointer<::QWidget>(widget), stretch, permanent] {
    if (!w || holdsWidget(w, this)) return;
    if (permanent)
      addPermanentWidget(w, stretch);
    else
      ::QStatusBar::addWidget(w, stretch);
  });
}

void QStatusBar::setSizeGripEnabled(bool enabled) {
  relayout([this, enabled] { ::QStatusBar::setSizeGripEnabled(enabled); });
}

void QStatusBar::showEvent(QShowEvent* e) {
  QPointer<QStatusBar> self(this);
  ++layingOut_;
  ::QStatusBar::showEvent(e);  // lays the bar out anew
  if (self) --layingOut_;
}

void QStatusBar::relayout(std::function<void()> change) {
  if (layingOut_ > 0) {
    QMetaObject::invokeMethod(
        this, [this, change = std::move(change)] { relayout(change); }, Qt::QueuedConnection);
    return;
  }
  QPointer<QStatusBar> self(this);  // a handler reached from the change may delete the bar
  ++layingOut_;
  change();
  if (self) --layingOut_;
}

}  // namespace q3
#include "moc_q3statusbar.cpp"
