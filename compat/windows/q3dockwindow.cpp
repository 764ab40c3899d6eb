// q3::QDockWindow (see the header).
#include "compat/windows/q3dockwindow.h"

namespace q3 {

QDockWindow::QDockWindow(int place, ::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QFrame>(parent) {
  (void)place;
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
  orientation_ = o;
  layout_->setDirection(o == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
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
