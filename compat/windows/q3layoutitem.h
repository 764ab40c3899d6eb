// Qt 3's layout items and their iterator, over Qt 6's items.
#pragma once

#include <QPointer>
#include <QLayout>
#include <QLayoutItem>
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

  /// The layout this item was last given to. Qt's items keep no holder, so
  /// this is how a second holder, which would delete the item again, is
  /// told apart; it holds the item only while it still lists it.
  void setHolder(::QLayout* holder) { holder_ = holder; }
  ::QLayout* holder() const { return holder_; }

 private:
  QPointer<::QLayout> holder_;
};

LayoutItemOps* layoutItemOps(::QLayoutItem* item);  // null for a plain Qt 6 item

/// What a layout item is, asked of the item itself, never of a subclass's
/// widget() or layout(), which may answer anything, and differently on each
/// call: the widget of a widget item (null for other items and once the
/// widget is gone), and the layout that is the item.
::QWidget* itemWidget(const ::QLayoutItem* item);
::QLayout* itemLayout(::QLayoutItem* item);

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

/// Qt measures a widget item's limits through its virtual widget() and
/// isEmpty(), which a subclass may answer with no widget at all; these
/// measure the item's own widget as Qt's item would.
QSize widgetItemMinimumSize(const ::QWidgetItem* item);
QSize widgetItemMaximumSize(const ::QWidgetItem* item);

/// Qt's widget item reads its widget in every call; this one watches it and,
/// once the widget has been deleted, answers as an empty item that places
/// nothing. Its destructor tells the destroy hook, so whoever holds on to
/// the item (a Python layout keeps the items it is given) hears of it.
class QWidgetItem : public LayoutItemBase<::QWidgetItem> {
 public:
  explicit QWidgetItem(::QWidget* w) : LayoutItemBase(w), watched_(w) {}
  explicit QWidgetItem(const ::QWidgetItem& other);
  ~QWidgetItem() override;

  using DestroyHook = void (*)(const ::QLayoutItem*);
  static void setDestroyHook(DestroyHook hook);

  bool widgetGone() const { return watched_.isNull(); }
  int expanding() override { return widgetGone() ? 0 : int(::QWidgetItem::expandingDirections()); }
  QSize sizeHint() const override { return widgetGone() ? QSize(0, 0) : ::QWidgetItem::sizeHint(); }
  QSize minimumSize() const override { return widgetGone() ? QSize(0, 0) : widgetItemMinimumSize(this); }
  QSize maximumSize() const override { return widgetGone() ? QSize(0, 0) : widgetItemMaximumSize(this); }
  bool isEmpty() const override { return widgetGone() || ::QWidgetItem::isEmpty(); }
  void setGeometry(const QRect& r) override {
    if (!widgetGone()) ::QWidgetItem::setGeometry(r);
  }
  QRect geometry() const override { return widgetGone() ? QRect() : ::QWidgetItem::geometry(); }
  ::QWidget* widget() const override { return widgetGone() ? nullptr : ::QWidgetItem::widget(); }
  bool hasHeightForWidth() const override { return !widgetGone() && ::QWidgetItem::hasHeightForWidth(); }
  int heightForWidth(int w) const override { return widgetGone() ? -1 : ::QWidgetItem::heightForWidth(w); }
  int minimumHeightForWidth(int w) const override {
    return widgetGone() ? -1 : ::QWidgetItem::minimumHeightForWidth(w);
  }
  QSizePolicy::ControlTypes controlTypes() const override {
    return widgetGone() ? QSizePolicy::DefaultType : ::QWidgetItem::controlTypes();
  }

 private:
  QPointer<::QWidget> watched_;
};

/// A spacer: a size and Qt 3 size types; empty, with a geometry of its own.
class QSpacerItem : public LayoutItemBase<::QSpacerItem> {
 public:
  QSpacerItem(int w, int h, int qt3HData = 1, int qt3VData = 1);
  explicit QSpacerItem(const ::QSpacerItem& other);
  int expanding() override { return int(::QSpacerItem::expandingDirections()); }
};

}  // namespace q3
