// Qt 3's layout items and their iterator, over Qt 6's items.
#pragma once

#include <QLayout>
#include <QLayoutItem>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "compat/qt3constants.h"

namespace q3 {

/// What a Qt 3 iterator walks: the items of one layout, one at a time.
class QGLayoutIterator {
 public:
  virtual ~QGLayoutIterator() = default;
  virtual ::QLayoutItem* next() = 0;
  virtual ::QLayoutItem* current() = 0;
  virtual ::QLayoutItem* takeCurrent() = 0;
};

/// Qt 3's handle on an iteration: copies share the state and advance together.
/// A default-made iterator is empty.
class QLayoutIterator {
 public:
  QLayoutIterator() = default;
  explicit QLayoutIterator(QGLayoutIterator* it) : it_(it) {}
  ::QLayoutItem* current() const { return it_ ? it_->current() : nullptr; }
  ::QLayoutItem* next() { return it_ ? it_->next() : nullptr; }
  ::QLayoutItem* takeCurrent() { return it_ ? it_->takeCurrent() : nullptr; }
  void deleteCurrent() { delete takeCurrent(); }

 private:
  std::shared_ptr<QGLayoutIterator> it_;
};

/// An iterator over a Qt 6 layout's itemAt/takeAt.
QLayoutIterator indexIterator(::QLayout* layout);

/// The Qt 3 item functions Qt 6 lacks or spells otherwise. Qt 6's layout
/// passes reach expanding() through expandingDirections().
class LayoutItemOps {
 public:
  virtual ~LayoutItemOps() = default;
  /// Qt 3's QSizePolicy::ExpandData: 1 horizontal, 2 vertical (Qt 6's bits).
  virtual int expanding() = 0;
  virtual QLayoutIterator iterator() { return {}; }
  /// Qt 3 alignment bits.
  virtual void setAlignment(int qt3Alignment) = 0;
};

LayoutItemOps* layoutItemOps(::QLayoutItem* item);  // null for a plain Qt 6 item

template <class B>
class LayoutItemBase : public B, public LayoutItemOps {
 public:
  using B::B;
  using B::setAlignment;
  Qt::Orientations expandingDirections() const override {
    return Qt::Orientations(const_cast<LayoutItemBase*>(this)->expanding() & 3);
  }
  void setAlignment(int qt3Alignment) override {
    B::setAlignment(Qt::Alignment(alignmentToQt6(qt3Alignment)));
    if (::QLayout* l = B::layout()) l->invalidate();
  }
};

/// The abstract item; its seven pure functions stay pure.
class QLayoutItem : public LayoutItemBase<::QLayoutItem> {
 public:
  explicit QLayoutItem(int qt3Alignment = 0);
  explicit QLayoutItem(const ::QLayoutItem& other);
};

class QWidgetItem : public LayoutItemBase<::QWidgetItem> {
 public:
  explicit QWidgetItem(::QWidget* w) : LayoutItemBase(w), alive_(w) {}
  explicit QWidgetItem(const ::QWidgetItem& other);
  int expanding() override { return widgetAlive() ? int(::QWidgetItem::expandingDirections()) : 0; }
  /// False once the item's widget is gone: Qt's item code reads it in every call.
  bool widgetAlive() const { return alive_ != nullptr; }

 private:
  QPointer<::QWidget> alive_;
};

/// Whether Qt's widget item code may run on `item`: a compat item whose
/// widget died may not (Qt's own items leave their layout with the widget).
inline bool widgetItemUsable(const ::QWidgetItem* item) {
  auto* c = dynamic_cast<const QWidgetItem*>(item);
  return !c || c->widgetAlive();
}

/// A spacer: a size and Qt 3 size types; empty, with a geometry of its own.
class QSpacerItem : public LayoutItemBase<::QSpacerItem> {
 public:
  QSpacerItem(int w, int h, int qt3HData = 1, int qt3VData = 1);
  explicit QSpacerItem(const ::QSpacerItem& other);
  int expanding() override { return int(::QSpacerItem::expandingDirections()); }
};

}  // namespace q3
