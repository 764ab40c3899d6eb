// q3::keepPart: a part of a composite widget (a scroll view's viewport and
// scroll bars, a list view's header) that the composite uses for as long as
// it lives. Qt 3 gave such parts out for the program to use; a deferred
// deletion of one (close(TRUE), deleteLater, the deleteLater() slot, from
// wherever it is asked) is refused while the composite lives, as the spin
// box's editor's is. The part still goes with the composite.
//
// Implementation: one event filter for every part, which finds the part's
// composite through a guarded pointer; no child of either (the program sees
// their children), and independent of destroyed(), which the program may
// emit itself. Entries of composites that went are dropped as new ones come.
// GUI thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <unordered_map>

namespace q3 {

class PartKeeper : public QObject {
 public:
  /// The GUI thread's keeper; never freed, as parts may be kept until exit.
  static PartKeeper& instance() {
    static auto* keeper = new PartKeeper;
    return *keeper;
  }

  void keep(QObject* owner, QObject* part) {
    if (++added_ % 256 == 0) std::erase_if(owners_, [](const auto& entry) { return entry.second.isNull(); });
    owners_[part] = owner;
    part->installEventFilter(this);
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::DeferredDelete) return false;
    auto it = owners_.find(o);
    return it != owners_.end() && !it->second.isNull();
  }

 private:
  std::unordered_map<const QObject*, QPointer<QObject>> owners_;  // part -> its composite
  unsigned added_ = 0;
};

/// Refuses the deferred deletion of `part` while `owner` lives.
inline void keepPart(QObject* owner, QObject* part) { PartKeeper::instance().keep(owner, part); }

}  // namespace q3
