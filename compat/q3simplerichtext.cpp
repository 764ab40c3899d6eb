// q3::QSimpleRichText (see the header).
#include "compat/q3simplerichtext.h"

#include <QAbstractTextDocumentLayout>
#include <QUrl>

#include "compat/q3mime.h"

namespace q3 {

QSimpleRichText::QSimpleRichText(const QString& text, const QFont& font, const QString& context)
    : doc_(std::make_unique<TextDocument>(nullptr)) {
  // Images are read as a text edit reads them, never by Qt 6's own loader.
  static_cast<TextDocument*>(doc_.get())->context = context;
  doc_->setDefaultFont(font);
  doc_->setDocumentMargin(0);
  doc_->setHtml(text);
  adjustSize();
}

void QSimpleRichText::setWidth(::QPainter* p, int width) {
  doc_->documentLayout()->setPaintDevice(p ? p->device() : nullptr);
  setWidth(width);
}

void QSimpleRichText::setWidth(int width) { doc_->setTextWidth(qMax(0, width)); }
int QSimpleRichText::width() const { return qRound(doc_->textWidth()); }
int QSimpleRichText::height() const { return qCeil(doc_->size().height()); }
int QSimpleRichText::widthUsed() const { return qCeil(doc_->idealWidth()); }

void QSimpleRichText::adjustSize() {
  doc_->setTextWidth(-1);
  doc_->adjustSize();
}

void QSimpleRichText::draw(::QPainter* p, int x, int y, const QRect& clip, const QColorGroup& cg,
                           const QBrush* paper) const {
  if (!p) return;
  p->save();
  p->translate(x, y);
  QRect local = clip.isValid() ? clip.translated(-x, -y) : QRect(0, 0, width(), height());
  if (paper) p->fillRect(local.intersected(QRect(0, 0, width(), height())), *paper);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette = cg.toPalette();
  ctx.clip = local;
  p->setClipRect(local, Qt::IntersectClip);
  doc_->documentLayout()->draw(p, ctx);
  p->restore();
}

}  // namespace q3
