// q3::QPainter (see the header).
#include "compat/q3painter.h"

#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"

namespace q3 {

QPainter::QPainter(QPaintDevice* device, bool unclipped) {
  if (device) begin(device, unclipped);
}

QPainter::~QPainter() {
  if (isActive()) end();
}

bool QPainter::begin(QPaintDevice* device, bool) {
  if (!device) return false;
  QPaintDevice* target = device;
  if (device->devType() == QInternal::Widget) {
    auto* w = static_cast<::QWidget*>(device);
    if (!w->testAttribute(Qt::WA_WState_InPaintEvent)) {
      WidgetOps* ops = widgetOps(w);
      if (!ops) return false;  // a plain Qt 6 widget: Qt 6's rule stands
      target = ops->overlay();
      overlayWidget_ = w;
    }
  }
  const bool ok = ::QPainter::begin(target);
  if (ok && overlayWidget_) {
    setFont(overlayWidget_->font());
    setPen(overlayWidget_->palette().color(overlayWidget_->foregroundRole()));
  }
  if (!ok) overlayWidget_ = nullptr;
  rasterOp_ = qt3::CopyROP;
  return ok;
}

bool QPainter::end() {
  const bool ok = ::QPainter::end();
  if (overlayWidget_) overlayWidget_->update();
  overlayWidget_ = nullptr;
  return ok;
}

void QPainter::setRasterOp(int op) {
  rasterOp_ = rasterOpFromQt6(rasterOpToQt6(op));
  setCompositionMode(rasterOpToQt6(op));
}

void QPainter::drawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  if (pen().style() == Qt::NoPen) ::QPainter::drawRect(x, y, w, h);
  else ::QPainter::drawRect(x, y, w - 1, h - 1);
}

void QPainter::drawPixmap(int x, int y, const QPixmap& pm, int sx, int sy, int sw, int sh) {
  if (sw < 0) sw = pm.width() - sx;
  if (sh < 0) sh = pm.height() - sy;
  if (sw <= 0 || sh <= 0 || pm.isNull()) return;
  ::QPainter::drawPixmap(x, y, pm, sx, sy, sw, sh);
}

void QPainter::drawText(int x, int y, int w, int h, int flags, const QString& text, int len, QRect* brect) {
  drawText(QRect(x, y, w, h), flags, text, len, brect);
}

void QPainter::drawText(const QRect& r, int flags, const QString& text, int len, QRect* brect) {
  const QString shown = len < 0 ? text : text.left(len);
  QRect bounds;
  ::QPainter::drawText(r, alignmentToQt6(flags), shown, &bounds);
  if (brect) *brect = bounds;
}

}  // namespace q3
