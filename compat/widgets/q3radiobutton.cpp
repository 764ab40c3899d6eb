// q3::QRadioButton (see the header).
#include "compat/widgets/q3radiobutton.h"

#include "compat/widgets/q3indicatorstyle.h"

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
  showPixmapInstead(opt, pixmap());
  return opt;
}

void QRadioButton::drawButton(QPainter* p) {
  drawIndicator(this, p, option(), radioButtonStyle);
  drawButtonLabel(p);
}

void QRadioButton::drawButtonLabel(QPainter* p) { drawIndicatorLabel(this, p, option(), radioButtonStyle); }

QSize QRadioButton::sizeHint() const {
  const QPixmap* pm = pixmap();
  if (!pm) return ::QRadioButton::sizeHint();
  return indicatorSizeFor(this, option(), pm->size(), radioButtonStyle);
}

}  // namespace q3
#include "moc_q3radiobutton.cpp"
