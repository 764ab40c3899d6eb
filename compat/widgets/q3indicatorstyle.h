// Drawing shared by Qt 3's indicator buttons (check box, radio button): the
// indicator, the label with its focus frame and the pixmap size hint, each
// through the style elements of one kind of button.
#pragma once

#include <QSize>
#include <QStyle>
#include <QStyleOptionButton>

class QPainter;
class QPixmap;
class QWidget;

namespace q3 {

struct IndicatorStyle {
  QStyle::SubElement indicator;
  QStyle::PrimitiveElement indicatorPrimitive;
  QStyle::SubElement contents;
  QStyle::ControlElement label;
  QStyle::SubElement focusRect;
  QStyle::ContentsType contentsType;
};

extern const IndicatorStyle checkBoxStyle;
extern const IndicatorStyle radioButtonStyle;

/// Shows a button's pixmap in place of its text (Qt 3: text or pixmap).
void showPixmapInstead(QStyleOptionButton& opt, const QPixmap* pixmap);
void drawIndicator(const ::QWidget* w, ::QPainter* p, QStyleOptionButton opt, const IndicatorStyle& s);
void drawIndicatorLabel(const ::QWidget* w, ::QPainter* p, const QStyleOptionButton& whole, const IndicatorStyle& s);
/// The size of the indicator beside a pixmap of the given size.
QSize indicatorSizeFor(const ::QWidget* w, const QStyleOptionButton& opt, QSize pixmap, const IndicatorStyle& s);

}  // namespace q3
