// q3::QHBox (see the header).
#include "compat/widgets/q3hbox.h"

#include <QChildEvent>

namespace q3 {

QHBox::QHBox(::QWidget* parent, const char* name, unsigned flags) : QHBox(true, parent, name, flags) {}

QHBox::QHBox(bool horizontal, ::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QFrame>(parent) {
  initQt3(name, flags);
  layout_ = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  // Qt 3: no margin inside the frame, the frame width between children.
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(frameWidth());
}

void QHBox::setSpacing(int spacing) { layout_->setSpacing(spacing); }

bool QHBox::setStretchFactor(::QWidget* w, int stretch) {
  addPendingChildren();
  return w && layout_->setStretchFactor(w, stretch);
}

QSize QHBox::sizeHint() const {
  const_cast<QHBox*>(this)->addPendingChildren();
  return ::QFrame::sizeHint();
}

void QHBox::addPendingChildren() {
  for (const auto& w : children_.take())
    if (w && w->parent() == this && !w->isWindow() && layout_->indexOf(w) < 0) layout_->addWidget(w);
}

void QHBox::childEvent(QChildEvent* e) {
  ::QFrame::childEvent(e);
  children_.childAdded(this, e, [this] { addPendingChildren(); });
}

bool QHBox::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) addPendingChildren();
  return FrameBase<::QFrame>::event(e);
}

}  // namespace q3
#include "moc_q3hbox.cpp"
