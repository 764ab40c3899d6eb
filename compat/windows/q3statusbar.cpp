// q3::QStatusBar (see the header).
#include "compat/windows/q3statusbar.h"

#include "compat/q3parents.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QShowEvent>

#include <algorithm>

namespace q3 {

namespace {
bool laysOut(const QLayout* layout, const ::QWidget* w) {
  for (int i = 0; layout && i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w || laysOut(item->layout(), w)) return true;
  }
  return false;
}
}  // namespace

bool showsWidget(const ::QStatusBar* bar, const ::QWidget* w) {
  // Qt 6 lays out every widget of the bar as it takes it.
  return w && w->parentWidget() == bar && laysOut(bar->layout(), w);
}

QStatusBar::QStatusBar(::QWidget* parent, const char* name) : WidgetBase<::QStatusBar>(parent) { initQt3(name, 0); }

void QStatusBar::addWidget(::QWidget* widget, int stretch, bool permanent) {
  // Qt's layouts add stretch factors up in an int: keep them within reach.
  stretch = std::clamp(stretch, 0, 0xffff);
  relayout(widget, [this, w = QPointer<::QWidget>(widget), stretch, permanent] {
    if (!w || holdsWidget(w, this) || showsWidget(this, w)) return;
    if (permanent)
      addPermanentWidget(w, stretch);
    else
      ::QStatusBar::addWidget(w, stretch);
  });
}

void QStatusBar::setSizeGripEnabled(bool enabled) {
  relayout(nullptr, [this, enabled] { ::QStatusBar::setSizeGripEnabled(enabled); });
}

bool QStatusBar::event(QEvent* e) {
  if (e->type() != QEvent::LayoutRequest) return WidgetBase<::QStatusBar>::event(e);
  if (layingOut_ > 0) {
    layoutAsked_ = true;
    return true;
  }
  Pass pass(this);  // rebuilds the layout when the bar's height changed
  return WidgetBase<::QStatusBar>::event(e);
}

void QStatusBar::showEvent(QShowEvent* e) {
  Pass pass(this);
  ::QStatusBar::showEvent(e);  // lays the bar out anew
}

QStatusBar::Pass::~Pass() {
  if (!bar_ || --bar_->layingOut_ > 0 || !bar_->layoutAsked_) return;
  bar_->layoutAsked_ = false;
  QCoreApplication::postEvent(bar_, new QEvent(QEvent::LayoutRequest));
}

void QStatusBar::relayout(::QWidget* moved, std::function<void()> change) {
  if (layingOut_ > 0) {
    QMetaObject::invokeMethod(
        this, [this, moved = QPointer<::QWidget>(moved), change = std::move(change)] { relayout(moved, change); },
        Qt::QueuedConnection);
    return;
  }
  // Also while the bar's layout is measured or laid out from outside (the
  // main window asking its size), or the bar or the widget is painted.
  whenChangeable(this, moved, [this, change = std::move(change)] {
    Pass pass(this);  // a handler reached from the change may delete the bar
    // Qt 6 lays the bar out within the change, asking each widget's size.
    Measuring m(this);
    change();
  });
}

}  // namespace q3
#include "moc_q3statusbar.cpp"
