// Helpers of the module functions: Qt 3's colour arithmetic and queries.
#pragma once

#include "sip/sip.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

class QPainter;
class QPaintDevice;
class QPixmap;
class QWidget;
class QColor;
class QBrush;
namespace q3 {
class QColorGroup;
}

namespace qtc {

/// Qt 3's packed colour word, as a signed 32-bit int.
inline int rgba(int r, int g, int b, int a) {
  return static_cast<int32_t>((uint32_t(a) & 0xff) << 24 | (uint32_t(r) & 0xff) << 16 | (uint32_t(g) & 0xff) << 8 |
                              (uint32_t(b) & 0xff));
}

/// Qt 3's grey level: (11r + 16g + 5b) / 32, truncated toward zero, in 64 bits
/// so that values at the 32-bit limits cannot overflow.
inline int gray(int r, int g, int b) {
  return static_cast<int32_t>((11 * int64_t(r) + 16 * int64_t(g) + 5 * int64_t(b)) / 32);
}

/// A packed colour given as a signed or an unsigned 32-bit int (0xff000000
/// as Qt 3's unsigned word); the lock is held.
uint32_t word(PyObject* v);

QStringList imageInputFormats();

/// Qt 3's window effects, run as Qt 6 animations: the widget fades in, or
/// rolls out in the directions of Qt 3's scroll flags (1 down, 2 up, 4
/// right, 8 left). A negative time is Qt 3's default; 0 shows at once.
void fadeEffect(QWidget* w, int time);
void scrollEffect(QWidget* w, int orient, int time);
int buttonDefaultIndicatorWidth(QWidget* w);

/// Qt's frame drawing, with the rectangle and line width kept within what
/// its arithmetic can take.
void drawPlainRect(::QPainter* p, long long x, long long y, long long w, long long h, const QColor& c, int lineWidth,
                   const QBrush* fill);
void drawShadePanel(::QPainter* p, long long x, long long y, long long w, long long h, const q3::QColorGroup& g,
                    bool sunken, int lineWidth, const QBrush* fill);
/// A rectangle's width or height from its edges, in 64 bits.
inline long long extent(int near, int far) { return (long long)far - near + 1; }
/// The same, cut to what an int holds.
inline int intExtent(int near, int far) {
  const long long e = extent(near, far);
  return e > INT32_MAX ? INT32_MAX : e < INT32_MIN ? INT32_MIN : int(e);
}

/// Qt 3's grey pixmap: each pixel's 0.59 G + 0.30 R + 0.11 B, the mask kept.
void grayscalePixmap(const QPixmap& source, QPixmap* dest);
void heuristicMask(QPixmap* p, bool clipTight);

/// Copies the source rectangle of `src` (-1: to its edge) to (dx, dy) of
/// `dst` with Qt 3's raster operation: through the painter active on `dst`
/// when there is one, else through a painter of its own.
void bitBlt(QPaintDevice* dst, int dx, int dy, QPaintDevice* src, int sx, int sy, int sw, int sh, int rop,
            bool ignoreMask);
/// The application's name, or null (None) when it has none.
QByteArray appName();

}  // namespace qtc
