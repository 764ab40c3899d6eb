// Qt 3 semantics of the colour, brush, pen, font and cursor classes (see the header).
#include "qt/core/qvalues_support.h"

#include <QGuiApplication>

namespace qtc {

namespace {

// Qt 6 aborts the process when a font database or a cursor is needed before
// the application object exists.
void needApplication(const char* message) {
  if (!QGuiApplication::instance()) throw sipError{PyExc_RuntimeError, message};
}

bool knownCursorShape(long s) {
  return (s >= q3::qt3::ArrowCursor && s <= q3::qt3::WhatsThisCursor) || s == q3::qt3::BitmapCursor;
}

}  // namespace

Qt::BrushStyle brushStyle(long style) {
  if ((style >= Qt::NoBrush && style <= Qt::DiagCrossPattern) || style == Qt::TexturePattern)
    return Qt::BrushStyle(style);
  throw sipError{PyExc_ValueError, "unknown brush style"};
}

QBrush* newBrush(const QColor& color, long style) {
  const Qt::BrushStyle s = brushStyle(style);
  // A custom pattern without its pixmap paints nothing, as Qt 6's brush
  // would after warning.
  return new QBrush(color, s == Qt::TexturePattern ? Qt::NoBrush : s);
}

QPen* newPen(const QColor& color, long width, long style, long cap, long join) {
  if (width < 0) throw sipError{PyExc_ValueError, "negative pen width"};
  if (style < Qt::NoPen || style > Qt::DashDotDotLine) throw sipError{PyExc_ValueError, "unknown pen style"};
  if (cap != Qt::FlatCap && cap != Qt::SquareCap && cap != Qt::RoundCap)
    throw sipError{PyExc_ValueError, "unknown pen cap style"};
  if (join != Qt::MiterJoin && join != Qt::BevelJoin && join != Qt::RoundJoin)
    throw sipError{PyExc_ValueError, "unknown pen join style"};
  return new QPen(QBrush(color), qreal(width), Qt::PenStyle(style), Qt::PenCapStyle(cap), Qt::PenJoinStyle(join));
}

void setPenWidth(QPen& pen, long width) {
  if (width < 0) throw sipError{PyExc_ValueError, "negative pen width"};
  pen.setWidth(int(width));
}

QFont* newFont(const QString& family, int pointSize, int weight, bool italic) {
  auto* f = new QFont(family);
  if (pointSize > 0) f->setPointSize(pointSize);
  setWeight(*f, weight);
  f->setItalic(italic);
  return f;
}

int styleHint(const QFont& f) {
  switch (f.styleHint()) {
    case QFont::Helvetica: case QFont::Times: case QFont::Courier: case QFont::OldEnglish:
    case QFont::System: case QFont::AnyStyle:
      return f.styleHint();
    case QFont::Monospace:
      return QFont::TypeWriter;
    default:  // Qt 6's cursive and fantasy hints
      return QFont::AnyStyle;
  }
}

QFontMetrics* newFontMetrics(const QFont& f) {
  needApplication("QFontMetrics needs a QApplication");
  return new QFontMetrics(f);
}

QFontInfo* newFontInfo(const QFont& f) {
  needApplication("QFontInfo needs a QApplication");
  return new QFontInfo(f);
}

int textWidth(const QFontMetrics& m, const QString& s, int n) {
  return m.horizontalAdvance(n < 0 || n >= s.size() ? s : s.left(n));
}

QCursor* newCursor(long shape) {
  needApplication("QCursor needs a QApplication");
  if (!knownCursorShape(shape)) throw sipError{PyExc_ValueError, "unknown cursor shape"};
  return new QCursor(q3::cursorShapeToQt6(int(shape)));
}

void setCursorShape(QCursor& c, long shape) {
  if (!knownCursorShape(shape)) throw sipError{PyExc_ValueError, "unknown cursor shape"};
  c.setShape(q3::cursorShapeToQt6(int(shape)));
}

}  // namespace qtc
