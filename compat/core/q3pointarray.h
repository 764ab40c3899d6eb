// q3::QPointArray: Qt 3's point array, whose copies share their points
// (Qt 3's explicit sharing), with range-checked drawing helpers.
#pragma once

#include <QPainter>
#include <QPolygon>

#include <memory>

namespace q3 {

class QPointArray {
 public:
  QPointArray();
  explicit QPointArray(int size);
  explicit QPointArray(const QPolygon& points);
  /// Shares the points: a change through either is seen by both.
  QPointArray(const QPointArray&) = default;
  QPointArray& operator=(const QPointArray&) = default;
  /// An independent copy.
  QPointArray copy() const { return QPointArray(*d_); }

  int size() const { return int(d_->size()); }
  bool isEmpty() const { return d_->isEmpty(); }
  /// Resizes; a negative size is refused.
  bool resize(int size);
  /// Sets one point; false (and no change) for an index outside the array.
  bool setPoint(int index, int x, int y);
  bool setPoint(int index, const QPoint& p) { return setPoint(index, p.x(), p.y()); }
  /// The point at an index, or (0, 0) outside the array.
  QPoint point(int index) const;
  QRect boundingRect() const { return d_->boundingRect(); }
  void translate(int dx, int dy) { d_->translate(dx, dy); }

  const QPolygon& polygon() const { return *d_; }

 private:
  std::shared_ptr<QPolygon> d_;
};

/// The painter's point-array drawing, Qt 3 style: `count` -1 means to the
/// end; a range reaching past the end is clipped to it; a start outside the
/// array or too few points draws nothing.
void drawPolygon(::QPainter& p, const QPointArray& a, bool winding = false, int index = 0, int count = -1);
void drawPolyline(::QPainter& p, const QPointArray& a, int index = 0, int count = -1);
void drawLineSegments(::QPainter& p, const QPointArray& a, int index = 0, int lines = -1);
void drawPoints(::QPainter& p, const QPointArray& a, int index = 0, int count = -1);

}  // namespace q3
