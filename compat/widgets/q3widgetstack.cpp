// q3::QWidgetStack (see the header).
#include "compat/widgets/q3widgetstack.h"

#include "compat/q3parents.h"

#include <QChildEvent>
#include <QResizeEvent>

#include <algorithm>
#include <climits>

namespace q3 {

QWidgetStack::QWidgetStack(::QWidget* parent, const char* name) : FrameBase<::QFrame>(parent) { initQt3(name, 0); }

void QWidgetStack::forgetGone() {
  std::erase_if(pages_, [this](const Page& p) { return !p.widget || p.widget->parent() != this; });
}

int QWidgetStack::addWidget(::QWidget* w, int id) {
  if (!w || holdsWidget(w, this)) return -1;
  forgetGone();
  if (id >= 0) {
    nextId_ = std::max(nextId_, static_cast<long long>(id) + 1);
  } else if (id == -1) {
    while (nextId_ <= INT_MAX && widget(static_cast<int>(nextId_))) ++nextId_;
    if (nextId_ > INT_MAX) return -1;  // every non-negative id is taken
    id = static_cast<int>(nextId_++);
  } else {
    while (nextNegative_ >= INT_MIN && widget(static_cast<int>(nextNegative_))) --nextNegative_;
    if (nextNegative_ < INT_MIN) return -1;
    id = static_cast<int>(nextNegative_--);
  }
  // The widget's old holder may be laid out right now (see whenChangeable).
  whenChangeable(this, w, [this, w = QPointer<::QWidget>(w), id] { place(w, id); });
  return id;
}

void QWidgetStack::place(::QWidget* w, int id) {
  if (!w || holdsWidget(w, this)) return;
  forgetGone();
  // A given id moves to the new widget; an old holder stays a child without one.
  std::erase_if(pages_, [w, id](const Page& p) { return p.widget == w || p.id == id; });
  if (w->parent() != this) w->setParent(this);
  if (w != top_) w->hide();
  pages_.push_back({w, id});
  if (w == top_) placeTop();
}

void QWidgetStack::removeWidget(::QWidget* w) {
  if (!w) return;
  std::erase_if(pages_, [w](const Page& p) { return !p.widget || p.widget == w; });
  if (top_ == w) top_ = nullptr;
}

::QWidget* QWidgetStack::widget(int id) const {
  for (const Page& p : pages_)
    if (p.id == id && p.widget && p.widget->parent() == this) return p.widget;
  return nullptr;
}

int QWidgetStack::id(::QWidget* w) const {
  if (!w) return -1;
  for (const Page& p : pages_)
    if (p.widget == w && w->parent() == this) return p.id;
  return -1;
}

void QWidgetStack::raiseWidget(int id) { raiseWidget(widget(id)); }

void QWidgetStack::raiseWidget(::QWidget* w) {
  if (!w || std::none_of(pages_.begin(), pages_.end(), [w](const Page& p) { return p.widget == w; })) return;
  if (top_ == w) return;
  // Slots see the widget still on top as visibleWidget(); they may delete
  // the stack or the widget.
  QPointer<QWidgetStack> self(this);
  QPointer<::QWidget> next(w);
  const int i = id(w);
  if (i != -1) emit aboutToShow(i);
  if (!self || !next) return;
  emit aboutToShow(w);
  if (!self || !next || top_ == w) return;
  if (std::none_of(pages_.begin(), pages_.end(), [w](const Page& p) { return p.widget == w; })) return;
  ::QWidget* old = top_;
  top_ = w;
  placeTop();
  w->show();
  w->raise();
  if (old && old != w) old->hide();
}

void QWidgetStack::placeTop() {
  if (top_) top_->setGeometry(contentsRect());
}

void QWidgetStack::show() {
  forgetGone();
  if (!top_ && !pages_.empty()) raiseWidget(pages_.front().widget.data());
  WidgetOps::show();
}

QSize QWidgetStack::sizeHint() const {
  QSize s(0, 0);
  for (const Page& p : pages_)
    if (p.widget && p.widget->parent() == this)
      s = s.expandedTo(p.widget->sizeHint()).expandedTo(p.widget->minimumSize());
  const int fw = 2 * frameWidth();
  return s + QSize(fw, fw);
}

QSize QWidgetStack::minimumSizeHint() const {
  QSize s(0, 0);
  for (const Page& p : pages_)
    if (p.widget && p.widget->parent() == this)
      s = s.expandedTo(p.widget->minimumSizeHint()).expandedTo(p.widget->minimumSize());
  const int fw = 2 * frameWidth();
  return s + QSize(fw, fw);
}

void QWidgetStack::resizeEvent(QResizeEvent* e) {
  ::QFrame::resizeEvent(e);
  placeTop();
}

void QWidgetStack::childEvent(QChildEvent* e) {
  ::QFrame::childEvent(e);
  if (e->removed()) {
    auto* child = e->child();
    std::erase_if(pages_, [child](const Page& p) { return !p.widget || p.widget == child; });
    if (top_ == child) top_ = nullptr;
  }
}

}  // namespace q3
#include "moc_q3widgetstack.cpp"
