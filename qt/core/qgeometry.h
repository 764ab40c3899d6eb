// Qt 3 semantics of the geometry and date classes over their Qt 6 natives,
// for the generated QPoint, QSize, QRect, QPointArray, QSizePolicy and QDate
// wrappers. The helpers run with the interpreter lock released; a refused
// argument throws sipError, which the wrapper raises once it has the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "sip/sip.h"

#include "compat/core/q3pointarray.h"
#include "compat/qt3constants.h"

#include <QDate>
#include <QRect>
#include <QSize>
#include <QSizePolicy>

QSize* sipForceConvertToQSize(PyObject* obj, int* iserr);
QRect* sipForceConvertToQRect(PyObject* obj, int* iserr);

namespace qtc {

// Qt 3 took the size and index of a point array as unsigned: a negative size
// asked for gigabytes and an index past the end wrote outside the array.
// A size beyond 64 M points (512 MB; QCOORD_MAX, most often) is a
// MemoryError rather than an allocation that exhausts the machine.
constexpr int kMaxPoints = 1 << 26;

inline q3::QPointArray* newPointArray(int size) {
  if (size < 0) throw sipError{PyExc_ValueError, "negative point array size"};
  if (size > kMaxPoints) throw sipError{PyExc_MemoryError, "point array size too large"};
  return new q3::QPointArray(size);
}

inline void setPoint(q3::QPointArray& a, int index, int x, int y) {
  if (!a.setPoint(index, x, y)) throw sipError{PyExc_IndexError, "point array index out of range"};
}

// The size types a Qt 3 policy may hold; anything else has no meaning in Qt 6.
inline QSizePolicy::Policy sizeType(long t) {
  switch (t) {
    case q3::qt3::Fixed:
    case q3::qt3::Minimum:
    case q3::qt3::Ignored:
    case q3::qt3::MinimumExpanding:
    case q3::qt3::Maximum:
    case q3::qt3::Preferred:
    case q3::qt3::Expanding: return q3::sizeTypeToQt6(int(t));
    default: throw sipError{PyExc_ValueError, "unknown size type"};
  }
}

inline QSizePolicy* newSizePolicy(long h, long v, bool heightForWidth) {
  auto* p = new QSizePolicy(sizeType(h), sizeType(v));
  p->setHeightForWidth(heightForWidth);
  return p;
}

// Qt 3's calendar: years 0..99 mean 1900..1999, and nothing before the
// Gregorian reform of 14 September 1752 is a valid date. An invalid date is
// the null date.
inline const QDate kFirstDate{1752, 9, 14};

inline QDate checked(const QDate& d) { return d.isValid() && d >= kFirstDate ? d : QDate(); }

inline QDate* newDate(int y, int m, int d) {
  if (y >= 0 && y <= 99) y += 1900;
  return new QDate(checked(QDate(y, m, d)));
}

inline QDate addDays(const QDate& d, int n) { return d.isNull() ? QDate() : checked(d.addDays(n)); }
inline QDate addMonths(const QDate& d, int n) { return d.isNull() ? QDate() : checked(d.addMonths(n)); }
inline QDate addYears(const QDate& d, int n) { return d.isNull() ? QDate() : checked(d.addYears(n)); }

// Rectangles and points at the 32-bit limits. Qt 6's inline geometry adds
// and subtracts coordinates in int, which overflows (undefined behaviour)
// at QCOORD_MAX; Qt 3's coordinates wrapped around. These compute in 64 bits
// and wrap to 32, reading and writing only the stored edges.

inline int wrap(long long v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

/// A rectangle from a corner and a size, its far edges wrapped.
inline QRect rect(int x, int y, int w, int h) {
  QRect r;
  r.setCoords(x, y, wrap(x + (long long)w - 1), wrap(y + (long long)h - 1));
  return r;
}

inline QRect* newRect(int x, int y, int w, int h) {
  auto* r = new QRect;
  r->setCoords(x, y, wrap(x + (long long)w - 1), wrap(y + (long long)h - 1));
  return r;
}
// A widget's own geometry rectangle, reached through a live view (see
// qtc::liveView), is Qt's data, read by Qt's inline arithmetic: a write
// through a view keeps its width and height inside 0..QWIDGETSIZE_MAX, the
// range Qt itself keeps a widget's size in, by moving the far edge, and its
// position within q3::kWidgetPositionLimit. Other rectangles are written as
// they are, at the cost of one load.
extern std::atomic<int> widgetRectCount;
void watchWidgetRect(const QRect* r);
void unwatchWidgetRect(const QRect* r);
void keepWidgetRect(QRect* r);
inline void written(QRect& r) {
  if (widgetRectCount.load(std::memory_order_relaxed)) [[unlikely]]
    keepWidgetRect(&r);
}

inline int width(const QRect& r) { return wrap((long long)r.right() - r.left() + 1); }
inline int height(const QRect& r) { return wrap((long long)r.bottom() - r.top() + 1); }
inline void setWidth(QRect& r, int w) {
  r.setRight(wrap(r.left() + (long long)w - 1));
  written(r);
}
inline void setHeight(QRect& r, int h) {
  r.setBottom(wrap(r.top() + (long long)h - 1));
  written(r);
}
inline void moveBy(QRect& r, int dx, int dy) {
  r.setCoords(wrap(r.left() + (long long)dx), wrap(r.top() + (long long)dy), wrap(r.right() + (long long)dx),
              wrap(r.bottom() + (long long)dy));
  written(r);
}
inline void setLeft(QRect& r, int v) { r.setLeft(v), written(r); }
inline void setTop(QRect& r, int v) { r.setTop(v), written(r); }
inline void setRight(QRect& r, int v) { r.setRight(v), written(r); }
inline void setBottom(QRect& r, int v) { r.setBottom(v), written(r); }
inline QSize size(const QRect& r) { return QSize(width(r), height(r)); }
/// Qt 3's rule, in 64 bits: a point lies within the edges, so a rectangle
/// whose left edge is right of its right edge (or top below bottom) holds no
/// point, whatever its corners.
inline bool contains(const QRect& r, const QPoint& p, bool proper) {
  auto inside = [proper](long long v, long long lo, long long hi) {
    return proper ? v > lo && v < hi : v >= lo && v <= hi;
  };
  return inside(p.x(), r.left(), r.right()) && inside(p.y(), r.top(), r.bottom());
}
inline int manhattanLength(const QPoint& p) { return wrap(std::llabs(p.x()) + std::llabs(p.y())); }

}  // namespace qtc
