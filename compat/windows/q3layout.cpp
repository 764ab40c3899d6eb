#include "compat/windows/q3layout.h"

namespace q3 {

LayoutOps* layoutOps(::QLayout* layout) { return dynamic_cast<LayoutOps*>(layout); }

void setResizeMode(::QLayout* layout, int mode) {
  switch (mode) {
    case FreeResize: layout->setSizeConstraint(::QLayout::SetNoConstraint); break;
    case Fixed: layout->setSizeConstraint(::QLayout::SetFixedSize); break;
    default: layout->setSizeConstraint(::QLayout::SetMinimumSize); break;
  }
}

int layoutMargin(const ::QLayout* layout) { return layout->contentsMargins().left(); }

void initLayout(::QLayout* layout, int margin, int spacing, bool onWidget) {
  layout->setContentsMargins(margin, margin, margin, margin);
  if (spacing >= 0)
    layout->setSpacing(spacing);
  else if (onWidget)
    layout->setSpacing(margin);
}

namespace {
struct Protected : ::QLayout {
  using ::QLayout::addChildLayout;
  using ::QLayout::addChildWidget;
  using ::QLayout::alignmentRect;
};
}  // namespace

void addChildLayout(::QLayout* parent, ::QLayout* child) {
  if (parent && child) (parent->*(&Protected::addChildLayout))(child);
}

void addWidget(::QLayout* layout, ::QWidget* w) {
  if (!layout || !w) return;
  (layout->*(&Protected::addChildWidget))(w);
  layout->addItem(new QWidgetItem(w));
}

QRect alignmentRect(const ::QLayout* layout, const QRect& r) { return (layout->*(&Protected::alignmentRect))(r); }

void addToParentLayout(::QLayout* parent, ::QLayout* child) {
  if (!parent || !child) return;
  addChildLayout(parent, child);
  parent->addItem(child);
}

void deleteAllItems(::QLayout* layout) {
  while (::QLayoutItem* item = layout->takeAt(0)) delete item;
}

// A widget that has a layout already takes no second one; Qt 6 would keep
// the new layout as the widget's child without making it the widget's
// layout, and its invalidation would then treat the widget as a layout.
// Qt's box and grid layouts are left without a parent there; so is this one.
QLayout::QLayout(::QWidget* parent, int margin, int spacing, const char* name)
    : LayoutBase(parent && !parent->layout() ? parent : nullptr) {
  initLayout(this, margin, spacing, parent != nullptr);
  if (name) setObjectName(QString::fromUtf8(name));
}

QLayout::QLayout(int spacing, const char* name) : LayoutBase(nullptr) {
  initLayout(this, 0, spacing, false);
  if (name) setObjectName(QString::fromUtf8(name));
}

// A Python layout keeps its items itself: Qt 6 walks them through the
// Qt 3 iterator, a fresh one per query.
::QLayoutItem* QLayout::itemAt(int index) const {
  if (index < 0) return nullptr;
  QLayoutIterator it = const_cast<QLayout*>(this)->iterator();
  ::QLayoutItem* item = it.current();
  for (int i = 0; item && i < index; ++i) item = it.next();
  return item;
}

::QLayoutItem* QLayout::takeAt(int index) {
  if (index < 0) return nullptr;
  QLayoutIterator it = iterator();
  for (int i = 0; it.current() && i < index; ++i) it.next();
  return it.takeCurrent();
}

int QLayout::count() const {
  QLayoutIterator it = const_cast<QLayout*>(this)->iterator();
  int n = 0;
  for (::QLayoutItem* item = it.current(); item; item = it.next()) ++n;
  return n;
}

}  // namespace q3
