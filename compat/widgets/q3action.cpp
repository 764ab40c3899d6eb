// q3::QAction (see the header).
#include "compat/widgets/q3action.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

#include "compat/widgets/q3actiongroup.h"
#include "compat/windows/q3menudata.h"
#include "compat/widgets/q3toolbutton.h"

namespace q3 {

QAction::QAction(::QObject* parent, const char* name, bool toggle) : ObjectBase<::QAction>(parent) {
  if (name) setObjectName(QString::fromUtf8(name));
  setCheckable(toggle);
  // The accelerator works in the window of the nearest widget above.
  for (::QObject* p = parent; p; p = p->parent())
    if (p->isWidgetType()) {
      static_cast<::QWidget*>(p)->addAction(this);
      break;
    }
  connect(this, &::QAction::triggered, this, [this] { emit activated(); });
  // Qt 3: an action made in a group is one of its members.
  if (auto* group = qobject_cast<QActionGroup*>(parent)) group->join(this);
  // A toggle from Qt 6 (a menu item, the accelerator) shows on the buttons.
  connect(this, &::QAction::toggled, this, [this] { update(); });
}

QAction::~QAction() {
  // Qt 3 took the action's items out of its menus with it.
  for (const MenuEntry& e : items_)
    if (QMenuData* md = menuData(e.menu.data())) md->removeItem(e.id);
}

::QWidget* QAction::lastWidget() const { return buttons_.empty() ? nullptr : buttons_.back().data(); }

int QAction::indexIn(::QMenu* menu) const {
  if (QMenuData* md = menuData(menu))
    for (const MenuEntry& e : items_)
      if (e.menu == menu) return md->indexOf(e.id);
  return menu ? int(menu->actions().indexOf(const_cast<QAction*>(this))) : -1;
}

void QAction::activateFromWidget() {
  QPointer<QAction> self(this);
  if (isCheckable()) setOn(!isOn());
  if (self) emit activated();
}

void QAction::update() {
  ::QAction::setText(menuText());
  ::QAction::setToolTip(toolTip());
  ::QAction::setStatusTip(statusTip());
  // Items the menu has removed meanwhile are forgotten.
  std::erase_if(items_, [](const MenuEntry& e) {
    QMenuData* md = menuData(e.menu.data());
    return !md || !md->findItem(e.id);
  });
  for (const MenuEntry& e : items_) {
    QMenuData* md = menuData(e.menu.data());
    if (iconSet_.isNull())
      md->changeItem(e.id, menuText());
    else
      md->changeItem(e.id, iconSet_, menuText());
    md->setItemEnabled(e.id, ::QAction::isEnabled());
    md->setItemChecked(e.id, isCheckable() && isChecked());
    md->setAccel(shortcut(), e.id);
    md->setWhatsThis(e.id, ::QAction::whatsThis());
    if (::QAction* shown = md->findItem(e.id)->action()) shown->setStatusTip(statusTip());
  }
  std::erase_if(buttons_, [](const QPointer<QToolButton>& b) { return !b; });
  for (const auto& b : buttons_) {
    b->setTextLabel(text_, false);
    b->setToolTip(toolTip());
    b->setIconSet(iconSet_);
    b->setToggleButton(isCheckable());
    if (isCheckable()) b->setOn(isChecked());
    b->setEnabled(::QAction::isEnabled());
  }
}

bool QAction::addTo(::QWidget* w) {
  if (!w) return false;
  if (auto* menu = qobject_cast<::QMenu*>(w)) {
    QMenuData* md = menuData(menu);
    if (!md) {
      menu->addAction(this);
      addedTo(int(menu->actions().indexOf(this)), menu);
      return true;
    }
    const int id = md->insertItem(menuText());
    QMenuItem* item = md->findItem(id);
    // The accelerator is the action's own wherever a window holds the
    // action; the item only shows it then (a second live one would make
    // both ambiguous and neither work).
    bool windowed = false;
    for (::QObject* o : associatedObjects())
      if (o->isWidgetType() && !qobject_cast<::QMenu*>(o)) windowed = true;
    item->setKeyShownOnly(windowed);
    connect(item->signal(), &QMenuItemSignal::activated, this, [this] { activateFromWidget(); });
    items_.push_back({menu, id});
    update();
    addedTo(md->indexOf(id), menu);
    return true;
  }
  auto* b = new QToolButton(w);
  buttons_.emplace_back(b);
  update();
  connect(b, &::QAbstractButton::clicked, this, [this] { activateFromWidget(); });
  if (w->isVisible()) b->show();
  addedTo(b, w);
  return true;
}

bool QAction::removeFrom(::QWidget* w) {
  if (!w) return false;
  if (auto* menu = qobject_cast<::QMenu*>(w)) {
    if (QMenuData* md = menuData(menu)) {
      bool found = false;
      std::erase_if(items_, [&](const MenuEntry& e) {
        if (e.menu != menu) return false;
        found = found || md->findItem(e.id);
        md->removeItem(e.id);
        return true;
      });
      return found;
    }
    if (!menu->actions().contains(this)) return false;
    menu->removeAction(this);
    return true;
  }
  bool found = false;
  for (auto& b : buttons_)
    if (b && b->parentWidget() == w) {
      delete b.data();
      found = true;
    }
  std::erase_if(buttons_, [](const QPointer<QToolButton>& b) { return !b; });
  return found;
}

// A receiver of the signals these emit (changed(), toggled()) may delete the action.

void QAction::setEnabled(bool on) {
  const QPointer<QAction> self(this);
  ::QAction::setEnabled(on);
  if (self) update();
}

void QAction::setOn(bool on) {
  if (!isCheckable()) return;
  const QPointer<QAction> self(this);
  ::QAction::setChecked(on);
  if (self) update();
}

void QAction::setToggleAction(bool on) {
  const QPointer<QAction> self(this);
  setCheckable(on);
  if (self) update();
}

void QAction::setAccel(const QKeySequence& key) { setShortcut(key); }

void QAction::setWhatsThis(const QString& text) { ::QAction::setWhatsThis(text); }

void QAction::setStatusTip(const QString& text) {
  statusTip_ = text;
  update();
}

void QAction::setToolTip(const QString& text) {
  toolTip_ = text;
  update();
}

void QAction::setMenuText(const QString& text) {
  menuText_ = text;
  update();
}

void QAction::setText(const QString& text) {
  text_ = text;
  update();
}

void QAction::setIconSet(const QIconSet& icon) {
  iconSet_ = icon;
  setIcon(icon.icon());
  update();
}

void QAction::addedTo(::QWidget*, ::QWidget*) {}
void QAction::addedTo(int, ::QMenu*) {}

}  // namespace q3
#include "moc_q3action.cpp"
