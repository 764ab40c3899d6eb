// q3::QCheckListItem (see the header).
#include "compat/views/q3checklistitem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "compat/core/q3colorgroup.h"
#include "compat/views/q3listview.h"
#include "compat/core/q3painter.h"

namespace q3 {

// The cast hands the parent to the base class as a plain list view item; what the parent means for
// radio buttons is worked out later by controller().
QCheckListItem::QCheckListItem(QCheckListItem* parent, const QString& text, Type type)
    : QListViewItem(static_cast<QListViewItem*>(parent), text) {
  init(parent, type);
}

QCheckListItem::QCheckListItem(QListViewItem* parent, const QString& text, Type type) : QListViewItem(parent, text) {
  init(parent, type);
}

QCheckListItem::QCheckListItem(QListView* parent, const QString& text, Type type) : QListViewItem(parent, text) {
  init(nullptr, type);
}

QCheckListItem::QCheckListItem(QListViewItem* parent, const QString& text, const QPixmap& pm)
    : QListViewItem(parent, text) {
  // The two pixmap constructors take no type, so their items are controllers and setOn() and
  // activate() do nothing on them.
  init(parent, Controller);
  setPixmap(0, pm);
}

QCheckListItem::QCheckListItem(QListView* parent, const QString& text, const QPixmap& pm)
    : QListViewItem(parent, text) {
  init(nullptr, Controller);
  setPixmap(0, pm);
}

QCheckListItem::~QCheckListItem() {
  // The controller holds a bare pointer to its radio button that is on. It must be cleared here,
  // or the next setOn(true) of a sibling would call setOn(false) on a destroyed item.
  if (QCheckListItem* c = controller(); c && c->exclusive_ == this) c->exclusive_ = nullptr;
}

// The parent is not used. typeOf() turns a cast value outside the enum into Controller, so the
// other methods need to handle only three types.
void QCheckListItem::init(QListViewItem*, Type type) { type_ = typeOf(type); }

// Looks the controller up from the current parent on each call instead of storing it. The rtti()
// check has to come before the static_cast, since the parent may be another kind of item. A radio
// button below a check box gets null and so acts alone.
QCheckListItem* QCheckListItem::controller() const {
  if (type_ != RadioButton) return nullptr;
  QListViewItem* p = parent();
  if (!p || p->rtti() != 1) return nullptr;
  auto* c = static_cast<QCheckListItem*>(p);
  return c->type_ == Controller ? c : nullptr;
}

// With A on and B.setOn(true), the controller's exclusive_ becomes B first, then A.setOn(false)
// runs. A finds that exclusive_ is no longer A and leaves it, so B stays recorded.
void QCheckListItem::setOn(bool on) {
  if (type_ == Controller) return;
  if (type_ == RadioButton && on) {
    if (QCheckListItem* c = controller()) {
      QCheckListItem* old = c->exclusive_;
      c->exclusive_ = this;
      // The old one is turned off through its own virtual setOn.
      if (old && old != this) {
        // An override of setOn() or stateChange() may delete items, this one included. If the
        // removal count moved, return without touching a member again.
        const unsigned long before = removalCount();
        old->setOn(false);
        if (removalCount() != before) return;
      }
    }
  }
  // An unchanged state ends here, so stateChange() reports real changes only.
  if (on == on_) return;
  on_ = on;
  if (!on && type_ == RadioButton)
    if (QCheckListItem* c = controller(); c && c->exclusive_ == this) c->exclusive_ = nullptr;
  repaint();
  stateChange(on);
}

void QCheckListItem::stateChange(bool) {}

void QCheckListItem::activate() {
  // With a 13 pixel indicator, presses at x from 0 to 17 count. A radio button is only ever turned
  // on here, never toggled off.
  if (!isEnabled() || type_ == Controller) return;
  QPoint pos;
  // A press counts on the indicator only; Space (no position) anywhere.
  if (activatedPos(pos) && (pos.x() < 0 || pos.x() > indicatorSize() + 4)) return;
  if (type_ == CheckBox)
    setOn(!on_);
  else
    setOn(true);
}

int QCheckListItem::indicatorSize() const { return QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth); }

void QCheckListItem::setup() {
  QListViewItem::setup();
  // The base setup() sets the height first; this then raises it so that the indicator fits with
  // one pixel above and below.
  setHeight(std::max(height(), indicatorSize() + 2));
}

// The extra indicatorSize() + 4 must match the strip paintCell() reserves, or the text of column 0
// would be cut.
int QCheckListItem::width(const QFontMetrics& fm, const QListView* lv, int column) const {
  const int w = QListViewItem::width(fm, lv, column);
  return column == 0 && type_ != Controller ? w + indicatorSize() + 4 : w;
}

void QCheckListItem::paintCell(QPainter* p, const QColorGroup& cg, int column, int width, int alignment) {
  if (!p) return;
  if (column != 0 || type_ == Controller) {
    QListViewItem::paintCell(p, cg, column, width, alignment);
    return;
  }
  const int is = indicatorSize();
  // The strip under the indicator is filled here because the base paintCell() below starts to the
  // right of it.
  p->fillRect(0, 0, is + 4, height(), cg.brush(QColorGroup::Base));
  QStyleOptionButton opt;
  opt.rect = QRect(2, (height() - is) / 2, is, is);
  opt.palette = QApplication::palette();
  opt.state = (on_ ? QStyle::State_On : QStyle::State_Off) | (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
  QApplication::style()->drawPrimitive(
      type_ == CheckBox ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton, &opt, p);
  p->save();
  // Shifting the origin lets the base class paint as if the cell began at 0. With a 13 pixel
  // indicator, a 100 pixel cell leaves it 83.
  p->translate(is + 4, 0);
  QListViewItem::paintCell(p, cg, column, width - is - 4, alignment);
  p->restore();
}

}  // namespace q3
