// q3::QPainter: Qt 3's painter over Qt 6's.
//
// Overview: keeps the Qt 3 painting rules that differ in Qt 6: a rectangle
// of width w covers w pixels with its outline, raster operations, Qt 3's
// alignment and text flags, point-array ranges, and painting on a widget at
// any time (Qt 6 paints widgets only inside their paint events).
// Implementation: outside a paint event, a painter on a compat widget paints
// into the widget's overlay, which the widget draws over itself at its next
// paint (then clears, as a repaint cleared Qt 3's window).
// Qt 3 handed out references to the painter's current font, pen and brush;
// Qt 6's lie in a state object that save, restore and end replace, so the
// painter keeps its own copies, which stay at one address for its life and
// follow every change made through this class.
// Life cycle: as a Qt 6 painter; `end` (or the destructor) asks the widget
// to repaint when the overlay was used. A device that is about to go ends
// the painters still active on it (`endPaintersOn`), so none draws into
// freed memory. Whoever kept references to a painter's font, pen or brush
// hears of its end through the destroy hook.
// Concurrency: GUI thread for widgets; the list of active painters has its
// own lock, as a program may paint a pixmap on another thread.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "compat/core/q3pointarray.h"

namespace q3 {

class QPainter : public ::QPainter {
 public:
  QPainter() = default;
  explicit QPainter(QPaintDevice* device, bool unclipped = false);
  ~QPainter();

  bool begin(QPaintDevice* device, bool unclipped = false);
  bool end();
  /// Ends every painter of this class still active on `device`, which is
  /// about to be destroyed.
  static void endPaintersOn(const QPaintDevice* device);

  /// The current font, pen and brush, at addresses that stay valid while the
  /// painter lives; each call on an active painter brings the copy up to
  /// date (an inactive one keeps what it last had, as Qt 3's did).
  const QFont& font() const;
  const QPen& pen() const;
  const QBrush& brush() const;
  void setFont(const QFont& f);
  void setPen(const QPen& pen);
  void setPen(const QColor& color);
  void setPen(Qt::PenStyle style);
  void setBrush(const QBrush& brush);
  void setBrush(Qt::BrushStyle style);

  /// Called as a painter whose font, pen or brush was handed out goes
  /// (`shareState`), before those objects are destroyed.
  using DestroyHook = void (*)(const QPainter* painter);
  static void setDestroyHook(DestroyHook hook);
  void shareState() const { stateShared_ = true; }
  /// The held copies themselves, without bringing them up to date.
  const QFont& heldFont() const { return font_; }
  const QPen& heldPen() const { return pen_; }
  const QBrush& heldBrush() const { return brush_; }
  /// True while painting goes to a widget's overlay.
  bool isOverlay() const { return overlayWidget_ != nullptr; }

  /// Qt 3 raster operation (CopyROP 0 ... NorROP 15).
  void setRasterOp(int op);
  int rasterOp() const { return rasterOp_; }

  /// The rectangle with corners (x1, y1) and (x2, y2) as Qt can hold it:
  /// Qt keeps a rectangle as its corners and works out x + w - 1, x2 - x1 + 1,
  /// x2 + 1 and x2 - 1 in int, so what lies past the coordinate range (which no
  /// device shows) is cut off, the far edges first, then, for a rectangle
  /// still wider than an int, the negative part. False when nothing is left.
  static bool cornersWithin(long long x1, long long y1, long long x2, long long y2, QRect* r);
  /// The same for Qt 3's corner and size.
  static bool within(int x, int y, int w, int h, QRect* r) {
    return cornersWithin(x, y, x + (long long)w - 1, y + (long long)h - 1, r);
  }
  /// The same for a rectangle as Python may have built it.
  static bool within(const QRect& in, QRect* r) {
    return cornersWithin(in.left(), in.top(), in.right(), in.bottom(), r);
  }

  using ::QPainter::drawRect;
  /// Qt 3: the outline of a w x h rectangle covers exactly w x h pixels.
  void drawRect(int x, int y, int w, int h);
  void drawRect(const QRect& r);

  using ::QPainter::fillRect;
  void fillRect(int x, int y, int w, int h, const QBrush& brush);
  void fillRect(const QRect& r, const QBrush& brush);

  using ::QPainter::drawText;
  /// Qt 3 alignment and text flags; `len` -1 draws all; `brect`, when given,
  /// receives the bounding rectangle of the drawn text.
  void drawText(int x, int y, int w, int h, int flags, const QString& text, int len = -1, QRect* brect = nullptr);
  void drawText(const QRect& r, int flags, const QString& text, int len = -1, QRect* brect = nullptr);

  using ::QPainter::drawPixmap;
  /// Qt 3: the source rectangle's -1 width or height reaches the pixmap's
  /// edge; an empty source draws nothing (Qt 6 would draw it all).
  void drawPixmap(int x, int y, const QPixmap& pm, int sx, int sy, int sw = -1, int sh = -1);
  /// Both draw a copy of a pixmap that is the painter's own device (Qt 3
  /// copied a pixmap onto itself; Qt 6 would read what it writes).
  void drawPixmap(int x, int y, const QPixmap& pm);

  using ::QPainter::drawPolygon;
  void drawPolygon(const QPointArray& a, bool winding = false, int index = 0, int npoints = -1) {
    q3::drawPolygon(*this, a, winding, index, npoints);
  }

 private:
  void syncState() const;
  /// `pm`, or a copy in `copy` when `pm` shares its pixels with the device.
  const QPixmap& readable(const QPixmap& pm, QPixmap& copy) const;
  void drawTextWithin(const QRect& r, int flags, const QString& text, int len, QRect* brect);

  QPointer<::QWidget> overlayWidget_;
  const QPaintDevice* device_ = nullptr;  // while active
  int rasterOp_ = 0;
  mutable QFont font_;
  mutable QPen pen_{QBrush(Qt::black), 0};  // Qt 3's default pen was 0 wide
  mutable QBrush brush_;
  mutable bool stateShared_ = false;
};

}  // namespace q3
