// q3::QHBox: Qt 3's box that lays its child widgets out in a row (q3::QVBox:
// in a column).
//
// Overview: every child widget joins the box's layout in creation order,
// with no margin beyond the frame and the frame width as spacing (Qt 3's
// defaults); setStretchFactor and setSpacing change the layout.
// Implementation: a Qt 6 box layout. A child joins after a posted step,
// since its own constructor has not finished when ChildAdded arrives (Qt 3
// waited for its posted ChildInserted the same way); the calls that read
// the layout add the pending children first.
// Life cycle: the layout belongs to the box; pending children are QPointers.
// Concurrency: GUI thread.
#pragma once

#include "compat/q3childqueue.h"

#include <QBoxLayout>
#include <QPointer>

#include <vector>

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QHBox : public FrameBase<::QFrame> {
  Q_OBJECT

 public:
  explicit QHBox(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

  void setSpacing(int spacing);
  /// False when `w` is not one of the box's widgets.
  bool setStretchFactor(::QWidget* w, int stretch);
  QSize sizeHint() const override;

 protected:
  QHBox(bool horizontal, ::QWidget* parent, const char* name, unsigned flags);
  void childEvent(QChildEvent* e) override;
  bool event(QEvent* e) override;
  void addPendingChildren();

 private:
  QBoxLayout* layout_;
  ChildQueue children_;  // children waiting to join the layout
};

}  // namespace q3
