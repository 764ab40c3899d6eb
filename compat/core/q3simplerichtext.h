// q3::QSimpleRichText: a small piece of rich text laid out to a width and
// drawn with a colour group, over a Qt 6 QTextDocument.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QTextDocument>

#include <memory>

#include "compat/core/q3colorgroup.h"

namespace q3 {

class QSimpleRichText {
 public:
  /// The context is the base for relative image and link names.
  QSimpleRichText(const QString& text, const QFont& font, const QString& context = QString());

  /// Lays the text out to a width; the painter (which may be null, or not
  /// active: screen metrics) gives the device resolution. The device's
  /// metrics are kept, not the device, which may go before the text.
  void setWidth(::QPainter* p, int width);
  void setWidth(int width);
  int width() const;
  int height() const;
  int widthUsed() const;
  /// Chooses a width that gives the text a pleasant shape.
  void adjustSize();
  /// Draws at (x, y), clipped; a null painter draws nothing.
  void draw(::QPainter* p, int x, int y, const QRect& clip, const QColorGroup& cg, const QBrush* paper = nullptr) const;

 private:
  std::unique_ptr<QPaintDevice> metrics_;  // the layout's device, when one was given; outlives doc_
  std::unique_ptr<QTextDocument> doc_;
};

}  // namespace q3
