// q3::QActionGroup (see the header).
#include "compat/widgets/q3actiongroup.h"

#include <QMenu>

namespace q3 {

QActionGroup::QActionGroup(::QObject* parent, const char* name, bool exclusive)
    : QAction(parent, name), exclusive_(exclusive) {}

void QActionGroup::join(QAction* member) {
  members_.emplace_back(member);
  connect(member, &::QAction::toggled, this, [this, member](bool on) { memberToggled(member, on); });
  connect(member, &QAction::activated, this, [this, member] {
    if (!member->isToggleAction()) emit selected(member);
  });
}

void QActionGroup::memberToggled(QAction* member, bool on) {
  if (!on) return;
  if (exclusive_)
    for (const auto& m : members_)
      if (m && m != member && m->isOn()) m->setOn(false);
  emit selected(member);
}

bool QActionGroup::addTo(::QWidget* w) {
  if (!w) return false;
  for (const auto& m : members_) {
    if (!m) continue;
    QAction* member = m.data();
    member->addTo(w);
    if (auto* menu = qobject_cast<::QMenu*>(w))
      addedTo(member->indexIn(menu), menu, member);
    else
      addedTo(member->lastWidget(), w, member);
  }
  return true;
}

bool QActionGroup::removeFrom(::QWidget* w) {
  if (!w) return false;
  bool any = false;
  for (const auto& m : members_)
    if (m) any = m->removeFrom(w) || any;
  return any;
}

void QActionGroup::setEnabled(bool on) {
  QAction::setEnabled(on);
  for (const auto& m : members_)
    if (m) m->setEnabled(on);
}

void QActionGroup::addedTo(::QWidget*, ::QWidget*, QAction*) {}
void QActionGroup::addedTo(int, ::QMenu*, QAction*) {}

}  // namespace q3
#include "moc_q3actiongroup.cpp"
