// Drawing shared by Qt 3's indicator buttons (see the header).
#include "compat/widgets/q3indicatorstyle.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace q3 {

const IndicatorStyle checkBoxStyle = {
    QStyle::SE_CheckBoxIndicator, QStyle::PE_IndicatorCheckBox, QStyle::SE_CheckBoxContents,
    QStyle::CE_CheckBoxLabel,     QStyle::SE_CheckBoxFocusRect, QStyle::CT_CheckBox,
};

const IndicatorStyle radioButtonStyle = {
    QStyle::SE_RadioButtonIndicator, QStyle::PE_IndicatorRadioButton, QStyle::SE_RadioButtonContents,
    QStyle::CE_RadioButtonLabel,     QStyle::SE_RadioButtonFocusRect, QStyle::CT_RadioButton,
};

void showPixmapInstead(QStyleOptionButton& opt, const QPixmap* pixmap) {
  if (!pixmap) return;
  opt.text.clear();
  opt.icon = QIcon(*pixmap);
  opt.iconSize = pixmap->size();
}

void drawIndicator(const ::QWidget* w, ::QPainter* p, QStyleOptionButton opt, const IndicatorStyle& s) {
  opt.rect = w->style()->subElementRect(s.indicator, &opt, w);
  w->style()->drawPrimitive(s.indicatorPrimitive, &opt, p, w);
}

void drawIndicatorLabel(const ::QWidget* w, ::QPainter* p, const QStyleOptionButton& whole, const IndicatorStyle& s) {
  QStyleOptionButton opt = whole;
  opt.rect = w->style()->subElementRect(s.contents, &whole, w);
  w->style()->drawControl(s.label, &opt, p, w);
  if (w->hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(whole);
    focus.rect = w->style()->subElementRect(s.focusRect, &whole, w);
    w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
  }
}

QSize indicatorSizeFor(const ::QWidget* w, const QStyleOptionButton& opt, QSize pixmap, const IndicatorStyle& s) {
  return w->style()->sizeFromContents(s.contentsType, &opt, pixmap, w);
}

}  // namespace q3
