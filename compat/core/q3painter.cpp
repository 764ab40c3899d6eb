// q3::QPainter (see the header).
#include "compat/core/q3painter.h"

#include <climits>

#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace q3 {

namespace {
// The active painters of this class (a handful at most). Painting belongs to
// the GUI thread, but nothing stops a program from painting a pixmap on
// another, so the list has a lock of its own.
std::mutex activeLock;
std::vector<QPainter*>& activePainters() {
  static std::vector<QPainter*> painters;
  return painters;
}

void remember(QPainter* p) {
  std::lock_guard<std::mutex> hold(activeLock);
  activePainters().push_back(p);
}

void forget(QPainter* p) {
  std::lock_guard<std::mutex> hold(activeLock);
  auto& all = activePainters();
  all.erase(std::remove(all.begin(), all.end(), p), all.end());
}

QPainter::DestroyHook destroyHook = nullptr;

/// Qt 3's pens from a colour or a style, and a new painter's, were 0 wide;
/// Qt 6 makes them 1 wide, which draws the same pixels without a transform.
/// The rest of Qt 6's pen stays, so lines end where they did.
QPen thinPen(QPen pen) {
  pen.setWidth(0);
  return pen;
}
}  // namespace

QPainter::QPainter(QPaintDevice* device, bool unclipped) {
  if (device) begin(device, unclipped);
}

QPainter::~QPainter() {
  if (isActive()) end();
  forget(this);
  if (stateShared_ && destroyHook) destroyHook(this);
}

void QPainter::setDestroyHook(DestroyHook hook) { destroyHook = hook; }

void QPainter::endPaintersOn(const QPaintDevice* device) {
  if (!device) return;
  // end() edits the list: collect first.
  std::vector<QPainter*> on;
  {
    std::lock_guard<std::mutex> hold(activeLock);
    for (QPainter* p : activePainters())
      if (p->device_ == device) on.push_back(p);
  }
  for (QPainter* p : on) {
    p->overlayWidget_ = nullptr;  // the device goes: nothing to repaint
    if (p->isActive()) p->end();
  }
}

void QPainter::syncState() const {
  font_ = ::QPainter::font();
  pen_ = ::QPainter::pen();
  brush_ = ::QPainter::brush();
}

const QFont& QPainter::font() const {
  if (isActive()) font_ = ::QPainter::font();
  return font_;
}

const QPen& QPainter::pen() const {
  if (isActive()) pen_ = ::QPainter::pen();
  return pen_;
}

const QBrush& QPainter::brush() const {
  if (isActive()) brush_ = ::QPainter::brush();
  return brush_;
}

void QPainter::setFont(const QFont& f) {
  ::QPainter::setFont(f);
  font_ = ::QPainter::font();
}

void QPainter::setPen(const QPen& pen) {
  ::QPainter::setPen(pen);
  pen_ = ::QPainter::pen();
}

void QPainter::setPen(const QColor& color) {
  ::QPainter::setPen(thinPen(QPen(color)));
  pen_ = ::QPainter::pen();
}

void QPainter::setPen(Qt::PenStyle style) {
  ::QPainter::setPen(thinPen(QPen(style)));
  pen_ = ::QPainter::pen();
}

void QPainter::setBrush(const QBrush& brush) {
  ::QPainter::setBrush(brush);
  brush_ = ::QPainter::brush();
}

void QPainter::setBrush(Qt::BrushStyle style) {
  ::QPainter::setBrush(style);
  brush_ = ::QPainter::brush();
}

bool QPainter::begin(QPaintDevice* device, bool) {
  if (!device) return false;
  if (device->devType() == QInternal::Pixmap && static_cast<QPixmap*>(device)->isNull()) {
    // Qt 6 detaches the pixmap first, which breaks on a null one whose
    // data another pixmap shares (a list box item's copy of one that did
    // not load): the painter stays inactive, as on an unshared one.
    qWarning("QPainter::begin: Cannot paint on a null pixmap");
    return false;
  }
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
    ::QPainter::setFont(overlayWidget_->font());
    ::QPainter::setPen(overlayWidget_->palette().color(overlayWidget_->foregroundRole()));
  }
  if (ok) ::QPainter::setPen(thinPen(::QPainter::pen()));
  if (!ok) overlayWidget_ = nullptr;
  rasterOp_ = qt3::CopyROP;
  if (ok) {
    device_ = target;
    remember(this);
    syncState();
  }
  return ok;
}

bool QPainter::end() {
  forget(this);
  device_ = nullptr;
  const bool ok = ::QPainter::end();
  if (overlayWidget_)
    if (WidgetOps* ops = widgetOps(overlayWidget_.data())) ops->overlayChanged();
  overlayWidget_ = nullptr;
  return ok;
}

void QPainter::setRasterOp(int op) {
  rasterOp_ = rasterOpFromQt6(rasterOpToQt6(op));
  setCompositionMode(rasterOpToQt6(op));
}

namespace {
// One axis of QPainter::cornersWithin.
bool cutAxis(long long near, long long far, int* n, int* f) {
  if (far >= near) {
    far = std::min<long long>(far, INT_MAX - 1);  // far + 1 still an int
    near = std::max<long long>(near, far - (INT_MAX - 1));
    near = std::max<long long>(near, INT_MIN + 1LL);  // far - 1 too (an outline one pixel in)
    if (far < near) return false;
  } else {
    // Qt's rectangles of negative size (near > far + 1), as Qt 6 treats them.
    far = std::max<long long>(far, INT_MIN);
    if (far >= near || far - near + 1 < INT_MIN) return false;
  }
  *n = int(near);
  *f = int(far);
  return true;
}
}  // namespace

bool QPainter::cornersWithin(long long x1, long long y1, long long x2, long long y2, QRect* r) {
  int l, t, rr, b;
  if (!cutAxis(x1, x2, &l, &rr) || !cutAxis(y1, y2, &t, &b)) return false;
  r->setCoords(l, t, rr, b);
  return true;
}

void QPainter::drawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QRect r;
  if (within(x, y, w, h, &r)) drawRect(r);
}

void QPainter::drawRect(const QRect& in) {
  QRect r;
  if (!within(in, &r) || r.right() < r.left() || r.bottom() < r.top()) return;
  if (::QPainter::pen().style() == Qt::NoPen)
    ::QPainter::drawRect(r);
  else
    ::QPainter::drawRect(r.adjusted(0, 0, -1, -1));
}

void QPainter::fillRect(int x, int y, int w, int h, const QBrush& brush) {
  QRect r;
  if (within(x, y, w, h, &r)) ::QPainter::fillRect(r, brush);
}

void QPainter::fillRect(const QRect& in, const QBrush& brush) {
  QRect r;
  if (within(in, &r)) ::QPainter::fillRect(r, brush);
}

void QPainter::drawPixmap(int x, int y, const QPixmap& pm, int sx, int sy, int sw, int sh) {
  // In 64 bits: the source corner may be anywhere an int reaches.
  if (sw < 0) sw = int(std::clamp<long long>(pm.width() - (long long)sx, INT_MIN, INT_MAX));
  if (sh < 0) sh = int(std::clamp<long long>(pm.height() - (long long)sy, INT_MIN, INT_MAX));
  if (sw <= 0 || sh <= 0 || pm.isNull()) return;
  QPixmap copy;
  ::QPainter::drawPixmap(x, y, readable(pm, copy), sx, sy, sw, sh);
}

void QPainter::drawPixmap(int x, int y, const QPixmap& pm) {
  QPixmap copy;
  ::QPainter::drawPixmap(x, y, readable(pm, copy));
}

const QPixmap& QPainter::readable(const QPixmap& pm, QPixmap& copy) const {
  if (!device_ || device_->devType() != QInternal::Pixmap || pm.isNull() ||
      static_cast<const QPixmap*>(device_)->cacheKey() != pm.cacheKey())
    return pm;
  copy = pm.copy();
  return copy;
}

void QPainter::drawText(int x, int y, int w, int h, int flags, const QString& text, int len, QRect* brect) {
  QRect r;
  if (within(x, y, w, h, &r))
    drawTextWithin(r, flags, text, len, brect);
  else if (brect)
    *brect = QRect();
}

void QPainter::drawText(const QRect& in, int flags, const QString& text, int len, QRect* brect) {
  QRect r;
  if (within(in, &r))
    drawTextWithin(r, flags, text, len, brect);
  else if (brect)
    *brect = QRect();
}

void QPainter::drawTextWithin(const QRect& r, int flags, const QString& text, int len, QRect* brect) {
  const QString shown = len < 0 ? text : text.left(len);
  QRect bounds;
  ::QPainter::drawText(r, alignmentToQt6(flags), shown, &bounds);
  if (brect) *brect = bounds;
}

}  // namespace q3
