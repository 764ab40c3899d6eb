// q3::QRadioButton (see the header).
#include "compat/q3radiobutton.h"

#include <QStyle>
#include <QStyleOptionFocusRect>

namespace q3 {

QRadioButton::QRadioButton(::QWidget* parent, const char* name) : ButtonBase<::QRadioButton>(Toggle, parent) {
  setAutoExclusive(false);
  initQt3(name, 0);
}

QRadioButton::QRadioButton(const QString& text, ::QWidget* parent, const char* name)
    : ButtonBase<::QRadioButton>(Toggle, text, parent) {
  setAutoExclusive(false);
  initQt3(name, 0);
}

void QRadioButton::setChecked(bool check) { ButtonOps::setOn(check); }

QStyleOptionButton QRadioButton::option() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  if (const QPixmap* pm = pixmap()) {
    opt.text.clear();
    opt.icon = QIcon(*pm);
    opt.iconSize = pm->size();
  }
  return opt;
}

void QRadioButton::drawButton(QPainter* p) {
  QStyleOptionButton opt = option();
  opt.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this);
  style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, p, this);
  drawButtonLabel(p);
}

void QRadioButton::drawButtonLabel(QPainter* p) {
  QStyleOptionButton opt = option();
  const QStyleOptionButton whole = opt;
  opt.rect = style()->subElementRect(QStyle::SE_RadioButtonContents, &whole, this);
  style()->drawControl(QStyle::CE_RadioButtonLabel, &opt, p, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(whole);
    focus.rect = style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &whole, this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, this);
  }
}

QSize QRadioButton::sizeHint() const {
  const QPixmap* pm = pixmap();
  if (!pm) return ::QRadioButton::sizeHint();
  QStyleOptionButton opt = option();
  return style()->sizeFromContents(QStyle::CT_RadioButton, &opt, pm->size(), this);
}

}  // namespace q3
