// q3::QMenuBar (see the header).
#include "compat/windows/q3menubar.h"

#include <QAction>

namespace q3 {

QMenuBar::QMenuBar(::QWidget* parent, const char* name) : FrameBase<::QMenuBar>(parent), QMenuData(this) {
  initQt3(name, 0);
  // The choices in the bar's menus, which Qt 6 reports to the bar as well.
  connect(this, &::QMenuBar::triggered, this, [this](::QAction* a) {
    if (itemOf(a)) return;
    if (QMenuItem* it = QMenuData::findItem(a->data().toInt()); it && it->action() == a) emit activated(it->id());
  });
  connect(this, &::QMenuBar::hovered, this, [this](::QAction* a) {
    if (itemOf(a)) return;
    if (QMenuItem* it = QMenuData::findItem(a->data().toInt()); it && it->action() == a) emit highlighted(it->id());
  });
}

void QMenuBar::setSeparator(int separator) { separator_ = separator; }

void QMenuBar::activateItemAt(int index) { QMenuData::activateItemAt(index); }

QRect QMenuBar::itemRect(int index) const {
  QMenuItem* it = itemAt(index);
  return it && it->action() ? actionGeometry(it->action()) : QRect();
}

void QMenuBar::itemActivated(QMenuItem* item) { emit activated(item->id()); }

void QMenuBar::itemHighlighted(QMenuItem* item) { emit highlighted(item->id()); }

}  // namespace q3
#include "moc_q3menubar.cpp"
