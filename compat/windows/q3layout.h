// Qt 3's layout base over Qt 6's QLayout: Qt 3's margins and spacing rule,
// resize modes, the iterator, and a parent layout given after construction.
#pragma once

#include <QLayout>

#include "compat/windows/q3layoutitem.h"
#include "compat/core/q3objectops.h"
#include "compat/q3widgetops.h"

namespace q3 {

/// The Qt 3 part of every compat layout.
class LayoutOps {
 public:
  virtual ~LayoutOps() = default;
  virtual void setMargin(int margin) = 0;
  bool supportsMargin() const { return supportsMargin_; }
  void setSupportsMargin(bool on) { supportsMargin_ = on; }

 private:
  bool supportsMargin_ = false;
};

LayoutOps* layoutOps(::QLayout* layout);  // null for a plain Qt 6 layout

enum ResizeMode { FreeResize = 0, Minimum = 1, Fixed = 2 };
void setResizeMode(::QLayout* layout, int mode);
/// Qt 3's margin of a layout: its left contents margin.
int layoutMargin(const ::QLayout* layout);
/// Qt 3's constructor settings: margin (0 by default), and a spacing of -1
/// that is the margin on a widget and the parent's spacing inside a layout.
void initLayout(::QLayout* layout, int margin, int spacing, bool onWidget);
/// Qt 3's `QLayout(parentLayout)`: the parent's virtual addItem, made once
/// the new layout is complete (and wrapped).
void addToParentLayout(::QLayout* parent, ::QLayout* child);
/// Qt 3's add(): `w` becomes a child of the layout's widget and, in a
/// watched widget item (q3::QWidgetItem), reaches the layout's addItem.
void addWidget(::QLayout* layout, ::QWidget* w);
/// Qt 6's protected QLayout functions, for the binding's protected methods.
void addChildLayout(::QLayout* parent, ::QLayout* child);
QRect alignmentRect(const ::QLayout* layout, const QRect& r);
void deleteAllItems(::QLayout* layout);

template <class B>
class LayoutBase : public ObjectBase<LayoutItemBase<B>>, public LayoutOps {
 public:
  using ObjectBase<LayoutItemBase<B>>::ObjectBase;
  int expanding() override { return int(B::expandingDirections()); }

  // Each measure walks the items; changes of them wait until it is over.
  // (The size hint, which the abstract layout leaves to its subclass, is
  // marked by the box and grid layouts.)
  QSize minimumSize() const override {
    Measuring m(measured());
    return B::minimumSize();
  }
  QSize maximumSize() const override {
    Measuring m(measured());
    return B::maximumSize();
  }
  int heightForWidth(int w) const override {
    Measuring m(measured());
    return B::heightForWidth(w);
  }
  int minimumHeightForWidth(int w) const override {
    Measuring m(measured());
    return B::minimumHeightForWidth(w);
  }
  void setGeometry(const QRect& r) override {
    Measuring m(measured());
    B::setGeometry(r);
  }
  QLayoutIterator iterator() override { return indexIterator(this); }
  void setMargin(int margin) override { B::setContentsMargins(margin, margin, margin, margin); }

 protected:
  /// What a change of the items names: the layout's widget, else the layout.
  const QObject* measured() const {
    if (const ::QWidget* w = B::parentWidget()) return w;
    return this;
  }
};

/// The abstract layout: Qt 6 reaches its items through iterator().
class QLayout : public LayoutBase<::QLayout> {
 public:
  QLayout(::QWidget* parent, int margin = 0, int spacing = -1, const char* name = nullptr);
  explicit QLayout(int spacing = -1, const char* name = nullptr);
  ::QLayoutItem* itemAt(int index) const override;
  ::QLayoutItem* takeAt(int index) override;
  int count() const override;
};

}  // namespace q3
