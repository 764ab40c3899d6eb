#include "compat/windows/q3layoutitem.h"

#include <QLayout>
#include <QPointer>

#include "compat/qt3constants.h"

namespace q3 {

namespace {

// Walks itemAt(i); takeCurrent removes the item and stays at its index.
class IndexIterator : public QGLayoutIterator {
 public:
  explicit IndexIterator(::QLayout* l) : layout_(l) {}
  ::QLayoutItem* current() override { return layout_ ? layout_->itemAt(index_) : nullptr; }
  ::QLayoutItem* next() override {
    ++index_;
    return current();
  }
  ::QLayoutItem* takeCurrent() override { return layout_ ? layout_->takeAt(index_) : nullptr; }

 private:
  QPointer<::QLayout> layout_;
  int index_ = 0;
};

}  // namespace

QLayoutIterator indexIterator(::QLayout* layout) { return QLayoutIterator(new IndexIterator(layout)); }

LayoutItemOps* layoutItemOps(::QLayoutItem* item) { return dynamic_cast<LayoutItemOps*>(item); }

QLayoutItem::QLayoutItem(int qt3Alignment) : LayoutItemBase(layoutAlignmentToQt6(qt3Alignment)) {}

QLayoutItem::QLayoutItem(const ::QLayoutItem& other) : LayoutItemBase(other.alignment()) {}

namespace {
QWidgetItem::DestroyHook widgetItemGone = nullptr;
}  // namespace

QWidgetItem::~QWidgetItem() {
  if (widgetItemGone) widgetItemGone(this);
}

void QWidgetItem::setDestroyHook(DestroyHook hook) { widgetItemGone = hook; }

::QWidget* itemWidget(const ::QLayoutItem* item) {
  auto* w = dynamic_cast<const ::QWidgetItem*>(item);
  if (!w) return nullptr;
  auto* c = dynamic_cast<const QWidgetItem*>(w);
  return c && c->widgetGone() ? nullptr : w->::QWidgetItem::widget();
}

::QLayout* itemLayout(::QLayoutItem* item) { return dynamic_cast<::QLayout*>(item); }

// The widget is read once, from the item itself: a subclass's widget() may
// answer anything, and differently each time.
QWidgetItem::QWidgetItem(const ::QWidgetItem& other) : QWidgetItem(itemWidget(&other)) {
  ::QWidgetItem::setAlignment(other.alignment());
}

QSpacerItem::QSpacerItem(int w, int h, int qt3HData, int qt3VData)
    : LayoutItemBase(w, h, sizeTypeToQt6(qt3HData), sizeTypeToQt6(qt3VData)) {}

QSpacerItem::QSpacerItem(const ::QSpacerItem& other)
    : LayoutItemBase(other.::QSpacerItem::sizeHint().width(), other.::QSpacerItem::sizeHint().height(),
                     other.sizePolicy().horizontalPolicy(), other.sizePolicy().verticalPolicy()) {
  ::QSpacerItem::setAlignment(other.alignment());
}

QSize widgetItemMinimumSize(const ::QWidgetItem* item) {
  ::QWidgetItem own(item->::QWidgetItem::widget());
  own.setAlignment(item->alignment());
  return own.minimumSize();
}

QSize widgetItemMaximumSize(const ::QWidgetItem* item) {
  ::QWidgetItem own(item->::QWidgetItem::widget());
  own.setAlignment(item->alignment());
  return own.maximumSize();
}

}  // namespace q3
