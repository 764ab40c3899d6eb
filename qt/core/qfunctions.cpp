// Helpers of the module functions (see qfunctions.h).
#include "qt/core/qfunctions.h"

#include "compat/core/q3colorgroup.h"
#include "compat/qt3constants.h"

#include <QBitmap>
#include <QCoreApplication>
#include <qdrawutil.h>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace qtc {

namespace {

// Qt 3 kept a pixmap's mask as a bitmap beside its pixels, so the pixels
// under the mask kept their colour; Qt 6 turns a mask into premultiplied
// alpha, which leaves them black. Masking keeps the pixels as they were
// before: each entry holds a copy of the masked pixmap (sharing its data,
// so the cache key stays the pixmap's while nothing changes it) and the
// unmasked pixels. Painting on the pixmap detaches it from the entry, and
// an entry whose copy is the last holder of its data is dropped.
struct Unmasked {
  QPixmap masked;
  QPixmap pixels;
};
std::mutex unmaskedLock;
std::vector<Unmasked>& unmasked() {
  static auto* list = new std::vector<Unmasked>();
  return *list;
}

void keepUnmasked(const QPixmap& masked, const QPixmap& pixels) {
  std::lock_guard<std::mutex> hold(unmaskedLock);
  auto& all = unmasked();
  all.erase(std::remove_if(all.begin(), all.end(), [](const Unmasked& u) { return u.masked.isDetached(); }), all.end());
  all.push_back({masked, pixels});
}

/// The pixels of `pm` without its mask: those it had before it was masked,
/// else its own made opaque.
QPixmap unmaskedPixels(const QPixmap& pm) {
  if (!pm.hasAlpha()) return pm;
  QPixmap kept;
  {
    std::lock_guard<std::mutex> hold(unmaskedLock);
    for (const Unmasked& u : unmasked())
      if (u.masked.cacheKey() == pm.cacheKey()) kept = u.pixels;
  }
  const QPixmap& from = kept.isNull() ? pm : kept;
  return from.hasAlpha() ? QPixmap::fromImage(from.toImage().convertToFormat(QImage::Format_RGB32)) : from;
}

}  // namespace

uint32_t word(PyObject* v) {
  if (PyUnicode_Check(v) || PyBytes_Check(v) || !PyIndex_Check(v))
    throw sipError{PyExc_TypeError, "a colour value must be an int"};
  PyObject* n = PyNumber_Index(v);
  if (!n) {
    PyErr_Clear();
    throw sipError{PyExc_TypeError, "a colour value must be an int"};
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(n, &overflow);
  Py_DECREF(n);
  if (overflow || value < INT32_MIN || value > UINT32_MAX)
    throw sipError{PyExc_OverflowError, "colour value out of 32-bit range"};
  return static_cast<uint32_t>(value);
}

QStringList imageInputFormats() {
  QStringList names;
  for (const QByteArray& f : QImageReader::supportedImageFormats()) {
    QString name = QString::fromLatin1(f).toUpper();
    // Qt 3 named each format once: JPEG, not its alias JPG.
    if (name == QLatin1String("JPG") || names.contains(name)) continue;
    names.append(name);
  }
  return names;
}

QByteArray appName() {
  if (!QCoreApplication::instance()) return QByteArray();
  QByteArray name = QCoreApplication::applicationName().toUtf8();
  return name.isEmpty() ? QByteArray() : name;
}

namespace {

constexpr int kDefaultEffectTime = 150;

// Coordinates and sizes past this draw nothing Qt 3 could show, and keep
// Qt's frame arithmetic (x + w, 2 * lineWidth) within an int.
int clampCoord(int v) { return std::clamp(v, -(1 << 24), 1 << 24); }

// One axis of a frame, cut to that range; in 64 bits, so that what can be
// seen of a wider frame stays where it was.
void cutFrame(long long& pos, long long& size) {
  if (size <= 0) {
    pos = clampCoord(int(std::clamp<long long>(pos, INT_MIN, INT_MAX)));
    size = clampCoord(int(std::clamp<long long>(size, INT_MIN, INT_MAX)));
    return;
  }
  const long long far = std::min<long long>(pos + size, 1 << 24);
  pos = std::clamp<long long>(pos, -(1 << 24), 1 << 24);
  size = std::max(far - pos, 0LL);
}

}  // namespace

void fadeEffect(QWidget* w, int time) {
  w->setWindowOpacity(time == 0 ? 1.0 : 0.0);
  w->show();
  if (time == 0) return;
  auto* a = new QPropertyAnimation(w, "windowOpacity", w);
  a->setDuration(time < 0 ? kDefaultEffectTime : time);
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void scrollEffect(QWidget* w, int orient, int time) {
  const QRect full = w->geometry();
  w->show();
  if (time == 0 || !(orient & 15)) return;
  // The widget grows from its edge opposite the direction it rolls out in.
  QRect start = full;
  if (orient & 1) start.setHeight(1);           // down: from the top
  if (orient & 2) start.setTop(full.bottom());  // up: from the bottom
  if (orient & 4) start.setWidth(1);            // right: from the left
  if (orient & 8) start.setLeft(full.right());  // left: from the right
  auto* a = new QPropertyAnimation(w, "geometry", w);
  a->setDuration(time < 0 ? kDefaultEffectTime : time);
  a->setStartValue(start);
  a->setEndValue(full);
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

int buttonDefaultIndicatorWidth(QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ButtonDefaultIndicator); }

// Qt's drawing helpers read the painter's device: an inactive painter draws
// nothing, as its own drawing calls do.
void drawPlainRect(::QPainter* p, long long x, long long y, long long w, long long h, const QColor& c, int lineWidth,
                   const QBrush* fill) {
  if (!p->isActive()) return;
  cutFrame(x, w);
  cutFrame(y, h);
  qDrawPlainRect(p, int(x), int(y), int(w), int(h), c, std::clamp(lineWidth, 0, 1 << 16), fill);
}

void drawShadePanel(::QPainter* p, long long x, long long y, long long w, long long h, const q3::QColorGroup& g,
                    bool sunken, int lineWidth, const QBrush* fill) {
  if (!p->isActive()) return;
  cutFrame(x, w);
  cutFrame(y, h);
  qDrawShadePanel(p, int(x), int(y), int(w), int(h), g.toPalette(), sunken, std::clamp(lineWidth, 0, 1 << 16), fill);
}

void grayscalePixmap(const QPixmap& source, QPixmap* dest) {
  const QImage img = unmaskedPixels(source).toImage().convertToFormat(QImage::Format_RGB32);
  QImage grey(img.width(), img.height(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int v = int(qGreen(in[x]) * 0.59 + qRed(in[x]) * 0.30 + qBlue(in[x]) * 0.11);
      out[x] = qRgb(v, v, v);
    }
  }
  *dest = QPixmap::fromImage(grey);
  const QBitmap mask = source.mask();
  if (!mask.isNull()) {
    const QPixmap pixels = *dest;
    dest->setMask(mask);
    keepUnmasked(*dest, pixels);
  }
}

void heuristicMask(QPixmap* p, bool clipTight) {
  if (p->isNull()) return;
  const QPixmap pixels = unmaskedPixels(*p);
  p->setMask(p->createHeuristicMask(clipTight));
  keepUnmasked(*p, pixels);
}

void bitBlt(QPaintDevice* dst, int dx, int dy, QPaintDevice* src, int sx, int sy, int sw, int sh, int rop,
            bool ignoreMask) {
  // Pixels are read from a pixmap, or from what a widget shows.
  QPixmap pixels;
  if (src->devType() == QInternal::Pixmap) {
    pixels = *static_cast<QPixmap*>(src);
  } else if (src->devType() == QInternal::Widget) {
    pixels = static_cast<QWidget*>(src)->grab();
  } else if (src->devType() == QInternal::Image) {
    pixels = QPixmap::fromImage(*static_cast<QImage*>(src));
  } else {
    return;
  }
  if (pixels.isNull()) return;
  const QRect bounds = pixels.rect();
  sx = std::clamp(sx, 0, bounds.width());
  sy = std::clamp(sy, 0, bounds.height());
  sw = sw < 0 ? bounds.width() - sx : std::min(sw, bounds.width() - sx);
  sh = sh < 0 ? bounds.height() - sy : std::min(sh, bounds.height() - sy);
  if (sw <= 0 || sh <= 0) return;
  if (ignoreMask) pixels = unmaskedPixels(pixels);
  QPaintEngine* engine = dst->paintingActive() ? dst->paintEngine() : nullptr;
  ::QPainter* active = engine ? engine->painter() : nullptr;
  ::QPainter own;
  ::QPainter* p = active;
  if (!p) {
    if (!own.begin(dst)) return;
    p = &own;
  }
  p->save();
  p->resetTransform();
  p->setClipping(false);
  QPainter::CompositionMode mode = q3::rasterOpToQt6(rop);
  if (mode == QPainter::CompositionMode_Source && !ignoreMask) mode = QPainter::CompositionMode_SourceOver;
  p->setCompositionMode(mode);
  p->drawPixmap(QPoint(clampCoord(dx), clampCoord(dy)), pixels, QRect(sx, sy, sw, sh));
  p->restore();
}

}  // namespace qtc
