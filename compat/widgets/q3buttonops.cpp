// The Qt 3 part of every button (see the header).
#include "compat/widgets/q3buttonops.h"

#include <QRadioButton>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <typeinfo>

#include "compat/widgets/q3buttongroup.h"

#include <QCheckBox>

namespace q3 {

namespace {

// A widget's ButtonOps lies at a distance from its QWidget that its most
// derived class fixes. A cross-cast finds it by walking the class hierarchy
// on every call, which costs more than most button operations: the distance
// is worked out once per class. The first classes seen keep their slot;
// entries are never changed, so any thread may read them.
struct OpsPlace {
  const std::type_info* type;
  std::ptrdiff_t offset;  // of the ButtonOps from the QWidget, when `ops`
  bool ops;
};
std::atomic<const OpsPlace*> places[32];

ButtonOps* crossCast(::QWidget* w) {
  if (!w) return nullptr;
  const std::type_info* type = &typeid(*w);
  std::atomic<const OpsPlace*>& slot = places[(reinterpret_cast<std::uintptr_t>(type) >> 4) % std::size(places)];
  const OpsPlace* place = slot.load(std::memory_order_acquire);
  if (!place || place->type != type) {
    auto* ops = dynamic_cast<ButtonOps*>(w);
    if (place) return ops;
    auto* made =
        new OpsPlace{type, ops ? reinterpret_cast<char*>(ops) - reinterpret_cast<char*>(w) : 0, ops != nullptr};
    if (!slot.compare_exchange_strong(place, made, std::memory_order_acq_rel)) delete made;
    return ops;
  }
  return place->ops ? reinterpret_cast<ButtonOps*>(reinterpret_cast<char*>(w) + place->offset) : nullptr;
}

}  // namespace

ButtonOps* buttonOps(::QWidget* w) { return crossCast(w); }
const ButtonOps* buttonOps(const ::QWidget* w) { return crossCast(const_cast<::QWidget*>(w)); }

ButtonOps::ButtonOps(::QAbstractButton* self, int toggleType) : button_(self), toggleType_(SingleShot) {
  // The Qt 6 side follows without the virtual call: a derived class is not
  // constructed yet.
  ButtonOps::setToggleType(toggleType);
  // Qt 3's buttons take the focus by Tab only: a click leaves it where it is.
  self->setFocusPolicy(Qt::TabFocus);
  // Qt 3: a button made inside a button group joins it.
  if (auto* g = qobject_cast<QButtonGroup*>(self->parentWidget())) g->insert(self, this, -1);
}

QButtonGroup* ButtonOps::group() const { return static_cast<QButtonGroup*>(group_.data()); }

void ButtonOps::setGroup(QButtonGroup* group) { group_ = group; }

bool ButtonOps::isExclusiveToggle() const {
  const QButtonGroup* g = group();
  return g && (g->isExclusive() || (g->isRadioButtonExclusive() && qobject_cast<::QRadioButton*>(button_)));
}

void ButtonOps::drawButton(QPainter*) {}
void ButtonOps::drawButtonLabel(QPainter*) {}

void ButtonOps::setState(int state) {
  if (state < Off || state > On) return;
  if (toggleType_ == SingleShot) {
    qWarning("QButton::setState: only toggle buttons may be switched");
    return;
  }
  if (state == NoChange && toggleType_ != Tristate) return;
  applyState(state);
}

void ButtonOps::applyState(int state) {
  if (state == state_) return;
  state_ = state;
  syncing_ = true;
  if (auto* box = qobject_cast<::QCheckBox*>(button_))
    box->setCheckState(Qt::CheckState(state));
  else
    button_->setChecked(state != Off);
  syncing_ = false;
  button_->update();
  emitStateChanged(state);
}

void ButtonOps::readBackState() {
  int now;
  if (auto* box = qobject_cast<::QCheckBox*>(button_))
    now = box->checkState();
  else
    now = button_->isChecked() ? On : Off;
  if (now == state_) return;
  state_ = now;
  emitStateChanged(now);
}

int ButtonOps::nextState() const {
  switch (toggleType_) {
    case Toggle: return isExclusiveToggle() && isOn() ? state_ : (isOn() ? Off : On);
    case Tristate: return (state_ + 1) % 3;
    default: return state_;
  }
}

void ButtonOps::toggle() {
  if (toggleType_ == Tristate)
    setState((state_ + 1) % 3);
  else
    setOn(!isOn());
}

void ButtonOps::setToggleType(int type) {
  if (type < SingleShot || type > Tristate) return;
  toggleType_ = type;
  syncing_ = true;
  button_->setCheckable(type != SingleShot);
  if (auto* box = qobject_cast<::QCheckBox*>(button_)) box->setTristate(type == Tristate);
  syncing_ = false;
  if (type == SingleShot && state_ != Off) applyState(Off);
  if (type == Toggle && state_ == NoChange) applyState(On);
}

void ButtonOps::setAutoRepeat(bool on) { button_->setAutoRepeat(on); }
void ButtonOps::setDown(bool down) { button_->setDown(down); }
void ButtonOps::setAccel(const QKeySequence& key) { button_->setShortcut(key); }

void ButtonOps::setPixmap(const QPixmap& pixmap) {
  if (pixmap.isNull())
    pixmap_.reset();
  else
    pixmap_ = pixmap;
  button_->updateGeometry();
  button_->update();
}

void ButtonOps::setText(const QString& text) {
  // Qt 3 shows either a text or a pixmap: a new text drops the pixmap.
  pixmap_.reset();
  button_->setText(text);
}

}  // namespace q3
