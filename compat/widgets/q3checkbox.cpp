// q3::QCheckBox (see the header).
#include "compat/widgets/q3checkbox.h"

#include "compat/widgets/q3indicatorstyle.h"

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
  showPixmapInstead(opt, pixmap());
  return opt;
}

void QCheckBox::drawButton(QPainter* p) {
  drawIndicator(this, p, option(), checkBoxStyle);
  drawButtonLabel(p);
}

void QCheckBox::drawButtonLabel(QPainter* p) { drawIndicatorLabel(this, p, option(), checkBoxStyle); }

QSize QCheckBox::sizeHint() const {
  const QPixmap* pm = pixmap();
  if (!pm) return ::QCheckBox::sizeHint();
  return indicatorSizeFor(this, option(), pm->size(), checkBoxStyle);
}

}  // namespace q3
#include "moc_q3checkbox.cpp"
