// q3::QAccel (see the header).
#include "compat/widgets/q3accel.h"

#include <QEvent>

#include <climits>

namespace q3 {

QAccel::QAccel(::QWidget* watch, const char* name) : QAccel(watch, watch, name) {}

QAccel::QAccel(::QWidget* watch, ::QObject* parent, const char* name) : ObjectBase<::QObject>(parent), watch_(watch) {
  if (name) setObjectName(QString::fromUtf8(name));
}

QAccel::~QAccel() { clear(); }

void QAccel::clear() { items_.clear(); }

QAccel::Item* QAccel::find(int id) {
  for (Item& it : items_)
    if (it.id == id) return &it;
  return nullptr;
}

const QAccel::Item* QAccel::find(int id) const { return const_cast<QAccel*>(this)->find(id); }

int QAccel::insertItem(const QKeySequence& key, int id) {
  if (id == -1) {
    while (nextId_ >= INT_MIN && find(static_cast<int>(nextId_))) --nextId_;
    if (nextId_ < INT_MIN) return -1;  // every negative id is taken
    id = static_cast<int>(nextId_--);
  }
  std::erase_if(items_, [id](const Item& it) { return it.id == id; });
  Item item{id, nullptr, std::make_unique<QAccelItemSignal>(), true, {}};
  if (watch_) {
    // Window-wide, as Qt 3 accelerators were: the focus may be anywhere in it.
    auto* shortcut = new QShortcut(key, watch_.data());
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this, id] { fire(id); });
    item.shortcut = std::make_unique<Shortcut>(shortcut);
  }
  items_.push_back(std::move(item));
  syncEnabled();
  return id;
}

void QAccel::syncEnabled() {
  for (Item& it : items_)
    if (it.shortcut && it.shortcut->p) it.shortcut->p->setEnabled(enabled_ && it.enabled);
}

void QAccel::setEnabled(bool on) {
  enabled_ = on;
  syncEnabled();
}

bool QAccel::isItemEnabled(int id) const {
  const Item* it = find(id);
  return it && it->enabled;
}

void QAccel::setItemEnabled(int id, bool on) {
  if (Item* it = find(id)) it->enabled = on;
  syncEnabled();
}

void QAccel::setWhatsThis(int id, const QString& text) {
  if (Item* it = find(id)) it->whatsThis = text;
}

QString QAccel::whatsThis(int id) const {
  const Item* it = find(id);
  return it ? it->whatsThis : QString();
}

::QObject* QAccel::itemSignal(int id) const {
  const Item* it = find(id);
  return it ? it->signal.get() : nullptr;
}

void QAccel::fire(int id) {
  Item* it = find(id);
  if (!it) return;
  QPointer<QAccelItemSignal> signal = it->signal.get();
  QPointer<QAccel> self = this;
  emit activated(id);
  if (self && signal) emit signal->activated(id);
}

}  // namespace q3
#include "moc_q3accel.cpp"
