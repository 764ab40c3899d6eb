// q3::QPointArray (see the header).
#include "compat/core/q3pointarray.h"

namespace q3 {

// Each constructor allocates a polygon and copies share it, so `d_` is never null and the methods
// dereference it unchecked.
QPointArray::QPointArray() : d_(std::make_shared<QPolygon>()) {}
QPointArray::QPointArray(int size) : d_(std::make_shared<QPolygon>(qMax(0, size))) {}
QPointArray::QPointArray(const QPolygon& points) : d_(std::make_shared<QPolygon>(points)) {}

bool QPointArray::resize(int size) {
  if (size < 0) return false;
  d_->resize(size);
  return true;
}

bool QPointArray::setPoint(int index, int x, int y) {
  if (index < 0 || index >= size()) return false;
  d_->setPoint(index, x, y);
  return true;
}

QPoint QPointArray::point(int index) const { return index >= 0 && index < size() ? d_->point(index) : QPoint(); }

namespace {
/// The number of points of [index, index + count) that lie in the array.
int clampRange(const QPointArray& a, int index, int count) {
  // A start equal to the size also counts as outside, so no caller offsets its data pointer from
  // an empty range. With 5 points, index 3 and count 4, `rest` is 2 and the result is 2; a
  // negative count gives the same 2.
  if (index < 0 || index >= a.size()) return 0;
  const int rest = a.size() - index;
  return count < 0 ? rest : qMin(count, rest);
}
}  // namespace

void drawPolygon(::QPainter& p, const QPointArray& a, bool winding, int index, int count) {
  const int n = clampRange(a, index, count);
  if (n < 2) return;
  p.drawPolygon(a.polygon().constData() + index, n, winding ? Qt::WindingFill : Qt::OddEvenFill);
}

void drawPolyline(::QPainter& p, const QPointArray& a, int index, int count) {
  const int n = clampRange(a, index, count);
  if (n < 2) return;
  p.drawPolyline(a.polygon().constData() + index, n);
}

void drawLineSegments(::QPainter& p, const QPointArray& a, int index, int lines) {
  // Points are taken in pairs and halving drops an unpaired last one: 5 points with `lines` -1
  // give 2 lines. From here on `n` counts lines, as `drawLines` expects, not points.
  const int n = clampRange(a, index, lines < 0 ? -1 : 2 * lines) / 2;
  if (n < 1) return;
  p.drawLines(a.polygon().constData() + index, n);
}

void drawPoints(::QPainter& p, const QPointArray& a, int index, int count) {
  const int n = clampRange(a, index, count);
  if (n < 1) return;
  p.drawPoints(a.polygon().constData() + index, n);
}

}  // namespace q3
