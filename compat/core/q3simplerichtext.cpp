// q3::QSimpleRichText (see the header).
#include "compat/core/q3simplerichtext.h"

#include <QAbstractTextDocumentLayout>
#include <QUrl>

#include "compat/core/q3mime.h"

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

namespace {

/// What a paint device answers about itself, kept: the layout asks its
/// device at every relayout, long after the painter that named it ended.
class DeviceMetrics : public QPaintDevice {
 public:
  explicit DeviceMetrics(const QPaintDevice& d) {
    values_[PdmWidth] = d.width();
    values_[PdmHeight] = d.height();
    values_[PdmWidthMM] = d.widthMM();
    values_[PdmHeightMM] = d.heightMM();
    values_[PdmNumColors] = d.colorCount();
    values_[PdmDepth] = d.depth();
    values_[PdmDpiX] = d.logicalDpiX();
    values_[PdmDpiY] = d.logicalDpiY();
    values_[PdmPhysicalDpiX] = d.physicalDpiX();
    values_[PdmPhysicalDpiY] = d.physicalDpiY();
    values_[PdmDevicePixelRatio] = d.devicePixelRatio();
    values_[PdmDevicePixelRatioScaled] = qRound(d.devicePixelRatioF() * devicePixelRatioFScale());
  }
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    return m >= PdmWidth && m <= PdmDevicePixelRatioScaled ? values_[m] : QPaintDevice::metric(m);
  }

 private:
  int values_[PdmDevicePixelRatioScaled + 1] = {};
};

}  // namespace

void QSimpleRichText::setWidth(::QPainter* p, int width) {
  // A painter that is not active has no device to measure with (one on a
  // device without a paint engine names it all the same).
  QPaintDevice* device = p && p->isActive() ? p->device() : nullptr;
  auto kept = device ? std::make_unique<DeviceMetrics>(*device) : nullptr;
  doc_->documentLayout()->setPaintDevice(kept.get());
  metrics_ = std::move(kept);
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
  if (!p || !p->isActive()) return;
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
