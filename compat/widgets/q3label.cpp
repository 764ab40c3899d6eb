// q3::QLabel (see the header).
#include "compat/widgets/q3label.h"

#include <QAbstractTextDocumentLayout>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

#include "compat/qt3constants.h"

namespace q3 {

QLabel::QLabel(::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QLabel>(parent) { init(name, flags); }

QLabel::QLabel(const QString& text, ::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QLabel>(parent) {
  init(name, flags);
  QLabel::setText(text);
}

QLabel::QLabel(::QWidget* buddy, const QString& text, ::QWidget* parent, const char* name, unsigned flags)
    : FrameBase<::QLabel>(parent) {
  init(name, flags);
  QLabel::setText(text);
  QLabel::setBuddy(buddy);
}

void QLabel::init(const char* name, unsigned flags) {
  initQt3(name, flags);
  // Qt 3's default: leading edge, vertically centred, tabs expanded.
  alignment_ = qt3::AlignAuto | qt3::AlignVCenter | qt3::ExpandTabs;
  const Qt::Alignment a(alignmentToQt6(alignment_) & 0x1ff);
  if (::QLabel::alignment() != a) ::QLabel::setAlignment(a);
}

void QLabel::setText(const QString& text) {
  pixmap_.reset();
  movie_.reset();
  ::QLabel::setText(text);
  update();
}

void QLabel::setPixmap(const QPixmap& pixmap) {
  movie_.reset();
  pixmap_ = pixmap;
  ::QLabel::setPixmap(pixmap);
  update();
}

void QLabel::setMovie(const QMovie& movie) {
  pixmap_.reset();
  movie_ = movie;
  ::QLabel::setMovie(movie.movie());
  update();
}

void QLabel::clear() {
  pixmap_.reset();
  movie_.reset();
  ::QLabel::clear();
  update();
}

void QLabel::setBuddy(::QWidget* buddy) {
  buddy_ = buddy;
  ::QLabel::setBuddy(buddy);
  update();
}

void QLabel::setAlignment(int alignment) {
  alignment_ = alignment;
  ::QLabel::setAlignment(Qt::Alignment(alignmentToQt6(alignment) & 0x1ff));
  ::QLabel::setWordWrap(alignment & qt3::WordBreak);
  update();
}

void QLabel::setTextFormat(int format) {
  const bool known = format == Qt::PlainText || format == Qt::RichText;
  ::QLabel::setTextFormat(known ? Qt::TextFormat(format) : Qt::AutoText);
  update();
}

void QLabel::setIndent(int indent) {
  indent_ = indent;
  updateGeometry();
  update();
}

int QLabel::effectiveIndent() const {
  if (indent_ >= 0) return indent_;
  return frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
}

QRect QLabel::indentedContents() const {
  QRect cr = contentsRect();
  const int m = effectiveIndent();
  if (m > 0) {
    if ((alignment_ & qt3::AlignHorizontal_Mask) == qt3::AlignAuto || (alignment_ & qt3::AlignLeft))
      cr.setLeft(cr.left() + m);
    if (alignment_ & qt3::AlignRight) cr.setRight(cr.right() - m);
    if (alignment_ & qt3::AlignTop) cr.setTop(cr.top() + m);
    if (alignment_ & qt3::AlignBottom) cr.setBottom(cr.bottom() - m);
  }
  return cr;
}

bool QLabel::isRichText() const {
  const Qt::TextFormat f = ::QLabel::textFormat();
  return f == Qt::RichText || (f == Qt::AutoText && Qt::mightBeRichText(text()));
}

void QLabel::drawContents(QPainter* p) {
  const QRect cr = indentedContents();
  const int align6 = alignmentToQt6(alignment_);
  QStyle* st = style();

  const QPixmap* shown = pixmap();
  QPixmap frame;
  if (movie_) {
    frame = movie_->framePixmap();
    shown = &frame;
  }
  if (shown && !shown->isNull()) {
    QPixmap pm = *shown;
    if (!isEnabled()) {
      QStyleOption opt;
      opt.initFrom(this);
      pm = st->generatedIconPixmap(QIcon::Disabled, pm, &opt);
    }
    st->drawItemPixmap(p, cr, align6 & 0x1ff, pm);
    return;
  }

  if (isRichText()) {
    QTextDocument doc;
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    doc.setHtml(text());
    doc.setTextWidth(cr.width());
    const int h = qRound(doc.size().height());
    int y = cr.top();
    if (alignment_ & qt3::AlignBottom)
      y = cr.bottom() + 1 - h;
    else if (alignment_ & qt3::AlignVCenter)
      y = cr.top() + (cr.height() - h) / 2;
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    p->save();
    p->translate(cr.left(), y);
    ctx.clip = QRectF(0, 0, cr.width(), cr.height());
    doc.documentLayout()->draw(p, ctx);
    p->restore();
    return;
  }

  int flags = align6;
  // The accelerator of a buddy is underlined; without a buddy "&" is text.
  if (buddy_) flags |= Qt::TextShowMnemonic;
  st->drawItemText(p, cr, flags, palette(), isEnabled(), text(), foregroundRole());
}

QSize QLabel::sizeHint() const {
  QSize s = ::QLabel::sizeHint();
  const int m = effectiveIndent();
  if (m > 0) s += QSize(m, (alignment_ & (qt3::AlignTop | qt3::AlignBottom)) ? m : 0);
  return s;
}

QSize QLabel::minimumSizeHint() const {
  QSize s = ::QLabel::minimumSizeHint();
  const int m = effectiveIndent();
  if (m > 0) s += QSize(m, 0);
  return s;
}

}  // namespace q3
#include "moc_q3label.cpp"
