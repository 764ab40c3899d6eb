// q3::keepPart: a part of a composite widget (a scroll view's viewport and
// scroll bars, a list view's header) that the composite uses for as long as
// it lives. Qt 3 gave such parts out for the program to use; a deferred
// deletion of one (close(TRUE), deleteLater, the deleteLater() slot, from
// wherever it is asked) is refused while the composite lives, as the spin
// box's editor's is. The part still goes with the composite. One filter a
// part, freed as the composite goes (no child of it: the program sees the
// composite's children); GUI thread.
#pragma once

#include <QEvent>
#include <QObject>

namespace q3 {

class PartKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::DeferredDelete; }
};

/// Refuses the deferred deletion of `part` while `owner` lives.
inline void keepPart(QObject* owner, QObject* part) {
  auto* keeper = new PartKeeper;
  part->installEventFilter(keeper);
  QObject::connect(owner, &QObject::destroyed, [keeper] { delete keeper; });
}

}  // namespace q3
