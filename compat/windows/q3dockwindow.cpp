// q3::QDockWindow (see the header).
#include "compat/windows/q3dockwindow.h"

#include <QHideEvent>
#include <QShowEvent>

#include "compat/windows/q3mainwindow.h"

namespace q3 {

QDockWindow::QDockWindow(int place, ::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QFrame>(parent) {
  place_ = place == OutsideDock ? OutsideDock : InDock;
  initQt3(name, flags);
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(1);
  updateStretch();
}

void QDockWindow::setVerticallyStretchable(bool b) {
  vStretch_ = b;
  updateStretch();
}

void QDockWindow::setHorizontallyStretchable(bool b) {
  hStretch_ = b;
  updateStretch();
}

void QDockWindow::updateStretch() {
  const auto h = hStretch_ ? QSizePolicy::Expanding : QSizePolicy::Preferred;
  const auto v = vStretch_ ? QSizePolicy::Expanding : QSizePolicy::Preferred;
  setSizePolicy(h, v);
}

void QDockWindow::setOrientation(Qt::Orientation o) {
  const bool changed = o != orientation_;
  orientation_ = o;
  layout_->setDirection(o == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (changed) emit orientationChanged(Orientation(orientationFromQt6(o)));
}

void QDockWindow::setPlace(Place p) {
  if (p == place_) return;
  place_ = p;
  emit placeChanged(p);
}

namespace {
/// The main window that docks `w`: the nearest one among its ancestors.
QMainWindow* mainWindowOf(::QWidget* w) {
  for (::QObject* o = w ? w->parent() : nullptr; o; o = o->parent())
    if (auto* mw = qobject_cast<QMainWindow*>(o)) return mw;
  return nullptr;
}
}  // namespace

void QDockWindow::undock(::QWidget*) {
  QMainWindow* mw = mainWindowOf(this);
  if (!mw || place_ == OutsideDock) return;
  const int now = mw->dockOf(this);
  if (now < 0) return;
  lastDock_ = now;
  mw->moveDockWindow(this, QMainWindow::DockTornOff);
}

void QDockWindow::dock() {
  QMainWindow* mw = mainWindowOf(this);
  if (!mw || place_ == InDock) return;
  mw->moveDockWindow(
      this, lastDock_ >= QMainWindow::DockTop && lastDock_ <= QMainWindow::DockLeft ? lastDock_ : QMainWindow::DockTop);
}

void QDockWindow::showEvent(QShowEvent* e) {
  FrameBase<::QFrame>::showEvent(e);
  if (e && !e->spontaneous()) emit visibilityChanged(true);
}

void QDockWindow::hideEvent(QHideEvent* e) {
  FrameBase<::QFrame>::hideEvent(e);
  if (e && !e->spontaneous()) emit visibilityChanged(false);
}

void QDockWindow::setCarrier(::QWidget* carrier) {
  if (carrier_ == carrier) return;
  if (carrier_) disconnect(this, nullptr, carrier_, nullptr);
  carrier_ = carrier;
  // The carrier goes with the frame (posted: the carrier may itself be
  // destroying the frame as its child).
  if (carrier) connect(this, &QObject::destroyed, carrier, &QObject::deleteLater);
}

QSize QDockWindow::sizeHint() const { return ::QFrame::sizeHint(); }

QSize QDockWindow::minimumSizeHint() const { return ::QFrame::minimumSizeHint(); }

QSize QDockWindow::minimumSize() const { return ::QWidget::minimumSize().expandedTo(layout_->minimumSize()); }

}  // namespace q3
#include "moc_q3dockwindow.cpp"
