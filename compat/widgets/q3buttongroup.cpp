// q3::QButtonGroup (see the header).
#include "compat/widgets/q3buttongroup.h"

#include <QRadioButton>

#include <algorithm>

#include "compat/widgets/q3buttonops.h"

namespace q3 {

QButtonGroup::QButtonGroup(::QWidget* parent, const char* name) : QGroupBox(parent, name) { init(); }

QButtonGroup::QButtonGroup(const QString& title, ::QWidget* parent, const char* name) : QGroupBox(title, parent, name) {
  init();
}

QButtonGroup::QButtonGroup(int strips, int orientation, ::QWidget* parent, const char* name)
    : QGroupBox(strips, orientation, parent, name) {
  init();
}

QButtonGroup::QButtonGroup(int strips, int orientation, const QString& title, ::QWidget* parent, const char* name)
    : QGroupBox(strips, orientation, title, parent, name) {
  init();
}

void QButtonGroup::init() {}

QButtonGroup::~QButtonGroup() {
  // The children go after this part: they must not find the group then,
  // nor reach its slots (the group box, hidden as it goes, takes the focus
  // from a button, which then signals its release).
  for (const Member& m : members_)
    if (::QAbstractButton* b = m.button()) {
      disconnect(b, nullptr, this, nullptr);
      if (ButtonOps* ops = buttonOps(b)) ops->setGroup(nullptr);
    }
}

void QButtonGroup::prune() {
  std::erase_if(members_, [](const Member& m) { return !m.button(); });
}

int QButtonGroup::insert(::QAbstractButton* button, int id) {
  return insert(button, button ? buttonOps(button) : nullptr, id);
}

int QButtonGroup::insert(::QAbstractButton* button, ButtonOps* ops, int id) {
  if (!button) return -1;
  if (ops && ops->group() && ops->group() != this) ops->group()->remove(button);
  prune();
  remove(button);
  static int sequence = -2;  // Qt 3's numbering of anonymous buttons
  const int given = id < -1 ? sequence-- : id == -1 ? int(members_.size()) : id;
  members_.push_back({button, given});
  if (ops) ops->setGroup(this);
  connect(button, &::QAbstractButton::pressed, this, &QButtonGroup::buttonPressed);
  connect(button, &::QAbstractButton::released, this, &QButtonGroup::buttonReleased);
  connect(button, &::QAbstractButton::clicked, this, &QButtonGroup::buttonClicked);
  connect(button, &::QAbstractButton::toggled, this, &QButtonGroup::buttonToggled);
  return given;
}

void QButtonGroup::remove(::QAbstractButton* button) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.is(button); });
  if (it == members_.end()) return;
  members_.erase(it);
  if (!button) return;
  disconnect(button, nullptr, this, nullptr);
  if (ButtonOps* ops = buttonOps(button); ops && ops->group() == this) ops->setGroup(nullptr);
}

int QButtonGroup::id(::QAbstractButton* button) const {
  if (!button) return -1;
  for (const Member& m : members_)
    if (m.is(button)) return m.id;
  return -1;
}

::QAbstractButton* QButtonGroup::find(int id) const {
  for (const Member& m : members_)
    if (::QAbstractButton* b = m.button(); b && m.id == id) return b;
  return nullptr;
}

int QButtonGroup::count() const {
  return int(std::count_if(members_.begin(), members_.end(), [](const Member& m) { return m.button() != nullptr; }));
}

namespace {

bool isToggle(::QAbstractButton* b) {
  const ButtonOps* ops = buttonOps(b);
  return ops ? ops->isToggleButton() : b->isCheckable();
}

bool isOn(::QAbstractButton* b) {
  const ButtonOps* ops = buttonOps(b);
  return ops ? ops->isOn() : b->isChecked();
}

}  // namespace

::QAbstractButton* QButtonGroup::selected() const {
  for (const Member& m : members_)
    if (::QAbstractButton* b = m.button(); b && isToggle(b) && isOn(b)) return b;
  return nullptr;
}

void QButtonGroup::setButton(int id) {
  ::QAbstractButton* b = find(id);
  if (!b) return;
  if (ButtonOps* ops = buttonOps(b))
    ops->setOn(true);
  else if (b->isCheckable())
    b->setChecked(true);
}

void QButtonGroup::setExclusive(bool on) { exclusive_ = on; }

void QButtonGroup::setRadioButtonExclusive(bool on) { radioExclusive_ = on; }

int QButtonGroup::idOfSender() const { return id(qobject_cast<::QAbstractButton*>(sender())); }

void QButtonGroup::buttonPressed() {
  if (const int i = idOfSender(); i != -1) emit pressed(i);
}

void QButtonGroup::buttonReleased() {
  if (const int i = idOfSender(); i != -1) emit released(i);
}

void QButtonGroup::buttonClicked() {
  if (const int i = idOfSender(); i != -1) emit clicked(i);
}

void QButtonGroup::buttonToggled(bool on) {
  if (!on || (!exclusive_ && !radioExclusive_)) return;
  auto* source = qobject_cast<::QAbstractButton*>(sender());
  if (!source) return;
  const bool radio = qobject_cast<::QRadioButton*>(source) != nullptr;
  if (!exclusive_ && !radio) return;
  // Copies: a Python setState may change the group.
  std::vector<QPointer<::QAbstractButton>> others;
  for (const Member& m : members_)
    if (::QAbstractButton* b = m.button(); b && b != source && (exclusive_ || qobject_cast<::QRadioButton*>(b)))
      others.push_back(b);
  for (const auto& b : others) {
    if (!b || !isToggle(b) || !isOn(b)) continue;
    if (ButtonOps* ops = buttonOps(b))
      ops->setOn(false);  // the virtual setState, as Qt 3
    else
      b->setChecked(false);
  }
}

}  // namespace q3
#include "moc_q3buttongroup.cpp"
