// q3::ChildQueue: the child widgets a Qt 3 container lays out once they are
// whole. ChildAdded arrives while the child's own constructor still runs, so
// the container notes it and takes the burst in one posted step (Qt 3 waited
// for its posted ChildInserted the same way); calls that read the layout
// take the pending children first. Children are QPointers: one deleted before
// the step is skipped. The step holds its owner through a WholePointer and
// does nothing once the owner is no longer whole: a nested loop that a child's
// destroyed() runs as the owner's base destructor deletes the children would
// otherwise take them into a layout that went with the owner's class. GUI
// thread.
#pragma once

#include <QChildEvent>
#include <QPointer>
#include <QWidget>

#include "compat/q3wholepointer.h"

#include <utility>
#include <vector>

namespace q3 {

class ChildQueue {
 public:
  /// Notes a widget child that `owner` (whose member this queue is) just
  /// received and posts `take` (once for a burst) to the owner's event loop.
  template <class Owner, class F>
  void childAdded(Owner* owner, QChildEvent* e, F take) {
    if (e->type() != QEvent::ChildAdded || !e->child()->isWidgetType()) return;
    pending_.emplace_back(static_cast<::QWidget*>(e->child()));
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        owner,
        [this, whole = WholePointer<Owner>(owner), take] {
          if (!whole) return;  // this queue went with the owner's class
          posted_ = false;
          take();
        },
        Qt::QueuedConnection);
  }
  /// The children noted so far, in creation order; the queue is empty after.
  std::vector<QPointer<::QWidget>> take() { return std::exchange(pending_, {}); }
  void clear() { pending_.clear(); }

 private:
  std::vector<QPointer<::QWidget>> pending_;
  bool posted_ = false;
};

}  // namespace q3
