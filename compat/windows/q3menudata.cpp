// q3::QMenuData and q3::QMenuItem (see the header).
#include "compat/windows/q3menudata.h"

#include "compat/windows/q3menubar.h"
#include "compat/windows/q3popupmenu.h"
#include "compat/q3parents.h"
#include "compat/q3widgetops.h"

#include <QAction>
#include <QMenu>
#include <QMultiHash>
#include <QPointer>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>

namespace q3 {

namespace {

QMenuItem::DestroyHook destroyHook = nullptr;

class ItemWidgetAction;

/// Every widget item's action, by its widget (a widget may be the item of
/// several): the menus that own a widget they do not show are found here.
QMultiHash<const ::QWidget*, ItemWidgetAction*>& itemActions() {
  static auto* actions = new QMultiHash<const ::QWidget*, ItemWidgetAction*>;
  return *actions;
}

/// The action that shows a widget item's widget in its menu. The menu keeps
/// a plain pointer to the widget it shows: when the widget goes or another
/// parent takes it, the action leaves the menu first, so that the menu never
/// lays out or reads a widget that is no longer its own. A widget still in
/// the menu, or one the menu let go, dies with the action. The widget leaves
/// its holder once Qt is out of the holder (see whenChangeable), unless
/// another takes it first.
class ItemWidgetAction : public ::QWidgetAction {
 public:
  ItemWidgetAction(::QWidget* widget, ::QWidget* menu)
      : ::QWidgetAction(menu), widget_(widget), key_(widget), from_(widget->parent()) {
    itemActions().insert(key_, this);
    ++menuItemsHeld;
    widget->installEventFilter(this);
    connect(widget, &::QObject::destroyed, this, [this] {
      leaveMenu();
      forget();
    });
    whenChangeable(menu, widget,
                   [self = QPointer<ItemWidgetAction>(this), from = QPointer<::QObject>(widget->parent()),
                    hadParent = widget->parent() != nullptr] {
                     if (self && (from || !hadParent)) self->take(from);
                   });
  }
  ~ItemWidgetAction() override {
    forget();
    if (!widget_) return;
    widget_->removeEventFilter(this);
    disconnect(widget_, nullptr, this, nullptr);
    // One the menu still shows is Qt's to delete (as one it made).
    if (!shownIn_ && !widget_->parent()) delete widget_.data();
  }

  ::QWidget* widget() const { return widget_; }

  /// The menu that owns the widget without being its parent: it holds the
  /// widget hidden, or is about to take it from its old parent.
  const ::QWidget* owner() const {
    if (!widget_ || shownIn_) return nullptr;
    const ::QObject* p = widget_->parent();
    if (p && !(taking_ && p == from_)) return nullptr;
    return qobject_cast<const ::QWidget*>(parent());
  }

 protected:
  ::QWidget* createWidget(::QWidget* parent) override {
    // Nor in a menu that has come to lie inside the widget.
    if (!widget_ || shownIn_ || widget_->parent() || holdsWidget(widget_, parent)) return nullptr;
    shownIn_ = parent;
    widget_->setParent(parent);
    return widget_;
  }
  void deleteWidget(::QWidget* w) override {
    // Handed back by a menu that still holds it: kept, hidden, for the next.
    if (!w || w != widget_ || !shownIn_ || w->parent() != shownIn_) return;
    shownIn_ = nullptr;
    w->hide();
    w->setParent(nullptr);
  }
  bool eventFilter(::QObject* o, QEvent* e) override {
    if (o == widget_ && e->type() == QEvent::ParentChange && shownIn_ && widget_->parent() != shownIn_) leaveMenu();
    return ::QWidgetAction::eventFilter(o, e);
  }

 private:
  void take(const ::QObject* from) {
    taking_ = false;
    if (!widget_ || shownIn_ || widget_->parent() != from) return;
    widget_->hide();
    widget_->setParent(nullptr);
    if (!from) return;
    // A menu that asked for the widget while its holder had it asks again.
    for (::QObject* o : associatedObjects())
      if (o->isWidgetType()) {
        auto* w = static_cast<::QWidget*>(o);
        const QList<::QAction*> actions = w->actions();
        w->insertAction(actions.value(actions.indexOf(this) + 1), this);
      }
  }
  void leaveMenu() {
    if (::QWidget* menu = shownIn_) {
      shownIn_ = nullptr;
      menu->removeAction(this);
    }
  }
  void forget() {
    if (!key_) return;
    itemActions().remove(key_, this);
    --menuItemsHeld;
    key_ = nullptr;
  }

  QPointer<::QWidget> widget_;
  QPointer<::QWidget> shownIn_;  // the menu that shows the widget, if one does
  const ::QWidget* key_;         // widget_ as itemActions() lists it, until forgotten
  QPointer<::QObject> from_;     // the parent the widget had when it was given
  bool taking_ = true;           // until take() has run
};

/// Qt 3's automatic ids: -2, -3, ... across every menu of the process.
int nextAutoId() {
  static int seq = -2;
  return seq--;
}

}  // namespace

int menuItemsHeld = 0;

bool heldAsMenuItem(const ::QWidget* ancestor, const ::QWidget* w) {
  // Bounded: a cycle of parents and menus (which every change that could
  // make one refuses) would otherwise be followed for ever; it counts as held.
  static int depth = 0;
  if (depth > 64) return true;
  const QMultiHash<const ::QWidget*, ItemWidgetAction*>& actions = itemActions();
  for (auto it = actions.constFind(w); it != actions.cend() && it.key() == w; ++it) {
    const ::QWidget* menu = (*it)->owner();
    if (!menu || menu == w->parentWidget()) continue;
    ++depth;
    const bool held = holdsWidget(ancestor, menu);
    --depth;
    if (held) return true;
  }
  return false;
}

// --- QMenuItem -----------------------------------------------------------------

QMenuItem::QMenuItem() = default;

QMenuItem::~QMenuItem() {
  if (destroyHook) destroyHook(this);
  delete action_.data();  // a widget action deletes its widget with it
}

void QMenuItem::setDestroyHook(DestroyHook hook) { destroyHook = hook; }

::QWidget* QMenuItem::widget() const {
  auto* wa = dynamic_cast<ItemWidgetAction*>(action_.data());
  return wa ? wa->widget() : nullptr;
}

void QMenuItem::setText(const QString& text) {
  text_ = text;
  sync();
}

QMenuItemSignal* QMenuItem::signal() {
  if (!signal_) signal_ = std::make_unique<QMenuItemSignal>();
  return signal_.get();
}

// Brings the Qt 6 action in line with the record.
void QMenuItem::sync() {
  ::QAction* a = action_;
  if (!a) return;
  if (iconSet_)
    a->setIcon(iconSet_->icon());
  else if (pixmap_)
    a->setIcon(QIcon(*pixmap_));
  else
    a->setIcon(QIcon());
  a->setEnabled(enabled_);
  a->setCheckable(checked_ || a->isCheckable());
  a->setChecked(checked_);
  // A pixmap item without text shows the pixmap alone. An accelerator that
  // another action of the window holds is only shown, after a tab as the
  // menu lays out a key: a second live shortcut of the same key would make
  // both ambiguous wherever the menu bar has the focus (as it keeps it once
  // a menu opened from the keyboard is closed).
  const bool shownOnly = keyShownOnly_ && !key_.isEmpty();
  if (shownOnly && !text_.contains(u'\t'))
    a->setText(text_ + u'\t' + key_.toString(::QKeySequence::NativeText));
  else
    a->setText(text_);
  a->setShortcut(shownOnly ? ::QKeySequence() : key_);
  a->setShortcutContext(Qt::WindowShortcut);
  a->setWhatsThis(whatsThis_);
}

// --- QMenuData -------------------------------------------------------------------

QMenuData::QMenuData(::QWidget* widget) : widget_(widget) {}

QMenuData::~QMenuData() {
  // Records go first: their actions are children of the widget, still alive.
  while (!items_.empty()) {
    std::unique_ptr<QMenuItem> last = std::move(items_.back());
    items_.pop_back();
  }
}

int QMenuData::insertAny(const QString* text, const QIconSet* icon, const QPixmap* pixmap, ::QMenu* popup,
                         ::QWidget* widget, int id, int index) {
  auto item = std::make_unique<QMenuItem>();
  item->id_ = id >= 0 ? id : nextAutoId();
  item->param_ = item->id_;
  if (text) item->text_ = *text;
  if (icon) item->iconSet_ = *icon;
  if (pixmap && !pixmap->isNull()) item->pixmap_ = *pixmap;
  item->popup_ = popup;
  if (widget) {
    item->action_ = new ItemWidgetAction(widget, widget_);
  } else {
    item->action_ = new ::QAction(widget_);
    if (popup) item->action_->setMenu(popup);
  }
  item->action_->setData(item->id_);
  QMenuItem* raw = item.get();
  place(raw, index);
  items_.insert(index < 0 || index >= int(items_.size()) ? items_.end() : items_.begin() + index, std::move(item));
  raw->sync();
  connectAction(raw);
  return raw->id_;
}

int QMenuData::insertItem(const QString& text, const ::QObject* receiver, const char* member,
                          const ::QKeySequence& accel, int id, int index) {
  const int result = insertItem(text, id, index);
  connectItem(result, receiver, member);
  if (!accel.isEmpty()) setAccel(accel, result);
  return result;
}

int QMenuData::insertSeparator(int index) {
  auto item = std::make_unique<QMenuItem>();
  item->id_ = nextAutoId();
  item->separator_ = true;
  item->action_ = new ::QAction(widget_);
  item->action_->setSeparator(true);
  item->action_->setData(item->id_);
  QMenuItem* raw = item.get();
  place(raw, index);
  items_.insert(index < 0 || index >= int(items_.size()) ? items_.end() : items_.begin() + index, std::move(item));
  return raw->id_;
}

void QMenuData::place(QMenuItem* item, int index) {
  if (!widget_) return;
  ::QAction* before = index >= 0 && index < int(items_.size()) ? items_[index]->action_.data() : nullptr;
  widget_->insertAction(before, item->action_);
}

void QMenuData::connectAction(QMenuItem* item) {
  ::QAction* a = item->action_;
  QObject::connect(a, &::QAction::triggered, a, [this, a] {
    QMenuItem* it = itemOf(a);
    if (!it) return;
    if (!choosingByKey()) {
      activate(it);
      return;
    }
    // Qt 6 toggles a checkable action itself; Qt 3 leaves the mark to the
    // item's slot, whether or not an override goes on to activate it.
    if (it->action_ && it->action_->isChecked() != it->checked_) it->action_->setChecked(it->checked_);
    activateItemAt(indexOf(it->id_));
  });
  QObject::connect(a, &::QAction::hovered, a, [this, a] {
    if (QMenuItem* it = itemOf(a)) itemHighlighted(it);
  });
}

void QMenuData::activate(QMenuItem* item) {
  // Qt 6 toggles a checkable action itself; Qt 3 leaves the mark to the slot.
  if (item->action_ && item->action_->isChecked() != item->checked_) item->action_->setChecked(item->checked_);
  const int id = item->id_;
  itemActivated(item);
  // The menu's slots may have removed the item.
  if (QMenuItem* still = findItem(id); still == item && item->signal_) item->signal_->activate(item->param_);
}

void QMenuData::itemActivated(QMenuItem*) {}

void QMenuData::removeItemAt(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  std::unique_ptr<QMenuItem> gone = std::move(items_[index]);
  items_.erase(items_.begin() + index);
}

void QMenuData::clear() {
  std::vector<std::unique_ptr<QMenuItem>> gone;
  gone.swap(items_);
  while (!gone.empty()) gone.pop_back();
}

::QKeySequence QMenuData::accel(int id) const {
  QMenuItem* it = findItem(id);
  return it ? it->key_ : ::QKeySequence();
}

void QMenuData::setAccel(const ::QKeySequence& key, int id) {
  if (QMenuItem* it = findItem(id)) {
    it->key_ = key;
    it->sync();
  }
}

QIconSet* QMenuData::iconSet(int id) const {
  QMenuItem* it = findItem(id);
  return it && it->iconSet_ ? &*it->iconSet_ : nullptr;
}

QString QMenuData::text(int id) const {
  QMenuItem* it = findItem(id);
  return it ? it->text_ : QString();
}

QPixmap* QMenuData::pixmap(int id) const {
  QMenuItem* it = findItem(id);
  return it && it->pixmap_ ? &*it->pixmap_ : nullptr;
}

void QMenuData::setWhatsThis(int id, const QString& text) {
  if (QMenuItem* it = findItem(id)) {
    it->whatsThis_ = text;
    it->sync();
  }
}

QString QMenuData::whatsThis(int id) const {
  QMenuItem* it = findItem(id);
  return it ? it->whatsThis_ : QString();
}

void QMenuData::changeItem(int id, const QString& text) {
  if (QMenuItem* it = findItem(id)) {
    it->text_ = text;
    it->pixmap_.reset();
    it->sync();
  }
}

void QMenuData::changeItem(int id, const QPixmap& pixmap) {
  if (QMenuItem* it = findItem(id)) {
    it->pixmap_ = pixmap;
    it->text_.clear();
    it->sync();
  }
}

void QMenuData::changeItem(int id, const QIconSet& icon, const QString& text) {
  if (QMenuItem* it = findItem(id)) {
    it->iconSet_ = icon;
    it->text_ = text;
    it->sync();
  }
}

bool QMenuData::isItemEnabled(int id) const {
  QMenuItem* it = findItem(id);
  return it && it->enabled_;
}

void QMenuData::setItemEnabled(int id, bool enable) {
  if (QMenuItem* it = findItem(id)) {
    it->enabled_ = enable;
    it->sync();
  }
}

bool QMenuData::isItemChecked(int id) const {
  QMenuItem* it = findItem(id);
  return it && it->checked_;
}

void QMenuData::setItemChecked(int id, bool check) {
  QMenuData* parent = nullptr;
  QMenuItem* it = findItem(id, &parent);
  if (!it) return;
  if (check) parent->checkableNeeded();
  it->checked_ = check;
  it->sync();
}

bool QMenuData::connectItem(int id, const ::QObject* receiver, const char* member) {
  QMenuItem* it = findItem(id);
  if (!it || !receiver || !member) return false;
  return bool(QObject::connect(it->signal(), SIGNAL(activated(int)), receiver, member, Qt::DirectConnection));
}

bool QMenuData::disconnectItem(int id, const ::QObject* receiver, const char* member) {
  QMenuItem* it = findItem(id);
  if (!it || !it->signal_ || !receiver || !member) return false;
  return QObject::disconnect(it->signal_.get(), SIGNAL(activated(int)), receiver, member);
}

bool QMenuData::setItemParameter(int id, int param) {
  QMenuItem* it = findItem(id);
  if (!it) return false;
  it->param_ = param;
  return true;
}

int QMenuData::itemParameter(int id) const {
  QMenuItem* it = findItem(id);
  return it ? it->param_ : id;
}

QMenuItem* QMenuData::findItem(int id) const { return findItem(id, nullptr); }

QMenuItem* QMenuData::findItem(int id, QMenuData** parent) const {
  if (parent) *parent = nullptr;
  if (id == -1) return nullptr;
  for (const auto& it : items_)
    if (it->id_ == id) {
      if (parent) *parent = const_cast<QMenuData*>(this);
      return it.get();
    }
  for (const auto& it : items_)
    if (QMenuData* sub = menuData(it->popup_.data()); sub && sub != this)
      if (QMenuItem* found = sub->findItem(id, parent)) return found;
  return nullptr;
}

int QMenuData::indexOf(int id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->id_ == id) return int(i);
  return -1;
}

int QMenuData::idAt(int index) const { return index >= 0 && index < int(items_.size()) ? items_[index]->id_ : -1; }

QMenuItem* QMenuData::itemAt(int index) const {
  return index >= 0 && index < int(items_.size()) ? items_[index].get() : nullptr;
}

QMenuItem* QMenuData::itemOf(const ::QAction* action) const {
  for (const auto& it : items_)
    if (it->action_ == action) return it.get();
  return nullptr;
}

void QMenuData::activateItemAt(int index) {
  QMenuItem* it = itemAt(index);
  if (!it || it->separator_ || !it->enabled_) return;
  if (it->popup_) {
    if (widget_) it->popup_->popup(widget_->mapToGlobal(widget_->rect().bottomLeft()));
    return;
  }
  activate(it);
}

QMenuData* menuData(::QObject* o) {
  // The menu widgets first: their meta-objects answer faster than a cross-cast.
  if (auto* pm = qobject_cast<QPopupMenu*>(o)) return pm;
  if (auto* mb = qobject_cast<QMenuBar*>(o)) return mb;
  return dynamic_cast<QMenuData*>(o);
}

}  // namespace q3
#include "moc_q3menudata.cpp"
