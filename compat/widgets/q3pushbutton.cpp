// q3::QPushButton (see the header).
#include "compat/widgets/q3pushbutton.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace q3 {

QPushButton::QPushButton(::QWidget* parent, const char* name) : ButtonBase<::QPushButton>(SingleShot, parent) {
  initQt3(name, 0);
}

QPushButton::QPushButton(const QString& text, ::QWidget* parent, const char* name)
    : ButtonBase<::QPushButton>(SingleShot, text, parent) {
  initQt3(name, 0);
}

QPushButton::QPushButton(const QIconSet& icon, const QString& text, ::QWidget* parent, const char* name)
    : ButtonBase<::QPushButton>(SingleShot, icon.icon(), text, parent) {
  initQt3(name, 0);
}

void QPushButton::setIconSet(const QIconSet& icon) { ::QPushButton::setIcon(icon.icon()); }
void QPushButton::setOn(bool on) { ButtonOps::setOn(on); }
void QPushButton::setDefault(bool on) {
  if (!telling_) ::QPushButton::setDefault(on);
}

void QPushButton::tellDefault(QPushButton* button, bool on) {
  QPointer<QPushButton> b(button);
  b->telling_ = true;
  b->setDefault(on);
  if (b) b->telling_ = false;
}

void QPushButton::focusInEvent(QFocusEvent* e) {
  QPointer<QPushButton> self(this);
  if (autoDefault() && !isDefault())
    if (auto* dialog = qobject_cast<::QDialog*>(window())) {
      // Qt 3: the dialog's default moves to the button that takes the focus.
      for (QPushButton* other : dialog->findChildren<QPushButton*>())
        if (other != this && other->window() == dialog && other->isDefault()) tellDefault(other, false);
      if (self) tellDefault(this, true);
    }
  if (self) ::QPushButton::focusInEvent(e);
}

void QPushButton::focusOutEvent(QFocusEvent* e) {
  QPointer<QPushButton> self(this);
  // Focus moving on to another auto-default button: that button's focus-in
  // tells this one.
  auto* next = qobject_cast<QPushButton*>(::QApplication::focusWidget());
  const bool toButton = next && next != this && next->autoDefault() && next->window() == window();
  if (e && e->reason() != Qt::PopupFocusReason && autoDefault() && isDefault() && !toButton &&
      qobject_cast<::QDialog*>(window()))
    tellDefault(this, false);
  if (self) ::QPushButton::focusOutEvent(e);
}
void QPushButton::setAutoDefault(bool on) { ::QPushButton::setAutoDefault(on); }

QStyleOptionButton QPushButton::labelOption() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  if (const QPixmap* pm = pixmap()) {
    // Qt 3: the pixmap takes the place of the text.
    opt.text.clear();
    opt.icon = QIcon(*pm);
    opt.iconSize = pm->size();
  }
  return opt;
}

void QPushButton::drawButton(QPainter* p) {
  const QStyleOptionButton opt = labelOption();
  style()->drawControl(QStyle::CE_PushButtonBevel, &opt, p, this);
  drawButtonLabel(p);
}

void QPushButton::drawButtonLabel(QPainter* p) {
  QStyleOptionButton opt = labelOption();
  opt.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  style()->drawControl(QStyle::CE_PushButtonLabel, &opt, p, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(opt);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, this);
  }
}

QSize QPushButton::sizeHint() const {
  const QPixmap* pm = pixmap();
  if (!pm) return ::QPushButton::sizeHint();
  QStyleOptionButton opt = labelOption();
  return style()->sizeFromContents(QStyle::CT_PushButton, &opt, pm->size() + QSize(4, 4), this);
}

}  // namespace q3
#include "moc_q3pushbutton.cpp"
