// q3::QCheckBox (see the header).
#include "compat/q3checkbox.h"

#include <QStyle>
#include <QStyleOptionFocusRect>

namespace q3 {

QCheckBox::QCheckBox(::QWidget* parent, const char* name) : ButtonBase<::QCheckBox>(Toggle, parent) {
  initQt3(name, 0);
}

QCheckBox::QCheckBox(const QString& text, ::QWidget* parent, const char* name)
    : ButtonBase<::QCheckBox>(Toggle, text, parent) {
  initQt3(name, 0);
}

void QCheckBox::setNoChange() {
  setTristate(true);
  setState(NoChange);
}

QStyleOptionButton QCheckBox::option() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  if (const QPixmap* pm = pixmap()) {
    opt.text.clear();
    opt.icon = QIcon(*pm);
    opt.iconSize = pm->size();
  }
  return opt;
}

void QCheckBox::drawButton(QPainter* p) {
  QStyleOptionButton opt = option();
  opt.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, this);
  drawButtonLabel(p);
}

void QCheckBox::drawButtonLabel(QPainter* p) {
  QStyleOptionButton opt = option();
  const QStyleOptionButton whole = opt;
  opt.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &whole, this);
  style()->drawControl(QStyle::CE_CheckBoxLabel, &opt, p, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(whole);
    focus.rect = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &whole, this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, this);
  }
}

QSize QCheckBox::sizeHint() const {
  const QPixmap* pm = pixmap();
  if (!pm) return ::QCheckBox::sizeHint();
  QStyleOptionButton opt = option();
  return style()->sizeFromContents(QStyle::CT_CheckBox, &opt, pm->size(), this);
}

}  // namespace q3
