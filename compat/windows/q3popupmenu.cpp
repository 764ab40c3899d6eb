// q3::QPopupMenu (see the header).
#include "compat/windows/q3popupmenu.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

namespace q3 {

QPopupMenu::QPopupMenu(::QWidget* parent, const char* name) : FrameBase<::QMenu>(parent), QMenuData(this) {
  initQt3(name, 0);
  // A choice in a sub-menu reaches this menu too: Qt 3's redirect signals.
  connect(this, &::QMenu::triggered, this, [this](::QAction* a) {
    if (itemOf(a)) return;
    if (QMenuItem* it = QMenuData::findItem(a->data().toInt()); it && it->action() == a)
      emit activatedRedirect(it->id());
  });
  connect(this, &::QMenu::hovered, this, [this](::QAction* a) {
    if (itemOf(a)) return;
    if (QMenuItem* it = QMenuData::findItem(a->data().toInt()); it && it->action() == a)
      emit highlightedRedirect(it->id());
  });
}

QPopupMenu::~QPopupMenu() { endLoops(); }

void QPopupMenu::endLoops() {
  for (QEventLoop* loop : loops_) loop->exit();
}

::QAction* QPopupMenu::actionAtIndex(int index) const {
  QMenuItem* it = itemAt(index);
  return it ? it->action() : nullptr;
}

namespace {

int idOf(const QMenuData* menu, ::QAction* a) {
  if (!a) return -1;
  QMenuItem* it = menu->findItem(a->data().toInt());
  return it && it->action() == a ? it->id() : -1;
}

}  // namespace

int QPopupMenu::exec() { return exec(QCursor::pos(), 0); }

int QPopupMenu::exec(const QPoint& pos, int indexAtPoint) {
  // The menu's own loop, not QMenu::exec's: that one ends only in
  // QMenu::hideEvent, and never when the menu is hidden before it starts.
  QPointer<QPopupMenu> self(this);
  QEventLoop loop;
  QPointer<::QAction> chosen;
  connect(this, &::QMenu::triggered, &loop, [&chosen](::QAction* a) { chosen = a; });
  loops_.push_back(&loop);
  popupHere(pos, indexAtPoint);
  if (self && isVisible()) loop.exec();
  if (!self) return -1;
  loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
  return idOf(this, chosen);
}

void QPopupMenu::popup(const QPoint& pos, int indexAtPoint) { popupHere(pos, indexAtPoint); }

void QPopupMenu::popupHere(const QPoint& pos, int indexAtPoint) {
  // Qt's popup goes on with the menu after its show, which a reimplemented
  // show() may spend in a loop of its own (another menu's exec): the menu's
  // deletion, or its parent's, asked for meanwhile waits until popup is done.
  Working w(this);
  ::QMenu::popup(pos, actionAtIndex(indexAtPoint));
}

void QPopupMenu::setCheckable(bool checkable) { checkable_ = checkable; }

int QPopupMenu::idAt(const QPoint& pos) const { return idOf(this, actionAt(pos)); }

void QPopupMenu::activateItemAt(int index) { QMenuData::activateItemAt(index); }

void QPopupMenu::keyPressEvent(QKeyEvent* e) {
  QPointer<QPopupMenu> self(this);
  ++inKeyPress_;
  ::QMenu::keyPressEvent(e);
  if (self) --inKeyPress_;
}

bool QPopupMenu::event(QEvent* e) {
  if (e->type() != QEvent::Hide) return FrameBase<::QMenu>::event(e);
  QPointer<QPopupMenu> self(this);
  menuHidden_ = false;
  const bool result = FrameBase<::QMenu>::event(e);
  if (!self) return result;
  // A reimplementation that skipped it: Qt 6's menu still needs its own
  // clean-up (the open sub-menu, the menu bar's item, aboutToHide).
  if (!menuHidden_) ::QMenu::hideEvent(static_cast<QHideEvent*>(e));
  if (self) endLoops();
  return result;
}

void QPopupMenu::hideEvent(QHideEvent* e) {
  menuHidden_ = true;
  ::QMenu::hideEvent(e);
}

void QPopupMenu::itemActivated(QMenuItem* item) {
  QPointer<QPopupMenu> self(this);
  emit activated(item->id());
  (void)self;
}

void QPopupMenu::itemHighlighted(QMenuItem* item) { emit highlighted(item->id()); }

}  // namespace q3
#include "moc_q3popupmenu.cpp"
