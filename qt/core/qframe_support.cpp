// The frame wrappers' calls into Qt (see the header).
#include "qt/core/qframe_support.h"

#include <QLabel>

#include "compat/qt3constants.h"

void sipProtectedQFramePaintEvent(::QWidget* frame, QPaintEvent*) {
  if (q3::FrameOps* f = q3::frameOps(frame)) {
    q3::QPainter p(frame);
    f->paintFrame(&p);
  }
}

void sipProtectedDrawFrame(::QWidget* frame, q3::QPainter* p) {
  if (q3::FrameOps* f = q3::frameOps(frame)) f->q3::FrameOps::drawFrame(p);
}

namespace qtc {

namespace {

constexpr const char* protectedAccess =
    "No access to protected functions or signals for object not created from Python";

::QFrame* plainFrame(::QWidget* w) { return qobject_cast<::QFrame*>(w); }

}  // namespace

FrameAccess& frameAccess(::QWidget* w) {
  if (auto* a = dynamic_cast<FrameAccess*>(w)) return *a;
  throw sipError{PyExc_RuntimeError, protectedAccess};
}

q3::FrameOps& protectedFrameOps(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return *f;
  throw sipError{PyExc_RuntimeError, protectedAccess};
}

int frameStyle(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->frameStyle();
  if (::QFrame* f = plainFrame(w)) return f->frameStyle();
  return q3::FrameOps::NoFrame;
}

int frameShape(::QWidget* w) { return frameStyle(w) & q3::FrameOps::MShape; }
int frameShadow(::QWidget* w) { return frameStyle(w) & q3::FrameOps::MShadow; }

int frameWidth(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->frameWidth();
  if (::QFrame* f = plainFrame(w)) return f->frameWidth();
  return 0;
}

int lineWidth(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->lineWidth();
  if (::QFrame* f = plainFrame(w)) return f->lineWidth();
  return 0;
}

int midLineWidth(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->midLineWidth();
  if (::QFrame* f = plainFrame(w)) return f->midLineWidth();
  return 0;
}

int margin(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->margin();
  if (auto* l = qobject_cast<::QLabel*>(w)) return l->margin();
  return 0;
}

QRect frameRect(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->frameRect();
  if (::QFrame* f = plainFrame(w)) return f->frameRect();
  return w->rect();
}

QRect contentsRect(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->contentsRect();
  return w->contentsRect();
}

QSize frameSizeHint(::QWidget* w) {
  if (q3::FrameOps* f = q3::frameOps(w)) return f->frameSizeHint();
  if (::QFrame* f = plainFrame(w)) return f->::QFrame::sizeHint();
  return w->::QWidget::sizeHint();
}

void setFrameStyle(::QWidget* w, int style) {
  if (q3::FrameOps* f = q3::frameOps(w)) {
    f->q3::FrameOps::setFrameStyle(style);
  } else if (::QFrame* f = plainFrame(w)) {
    f->setFrameStyle(q3::frameShapeToQt6(style & q3::FrameOps::MShape) | q3::frameShadowToQt6(style));
  }
}

void setLineWidth(::QWidget* w, int width) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->q3::FrameOps::setLineWidth(width);
  else if (::QFrame* f = plainFrame(w)) f->setLineWidth(width);
}

void setMidLineWidth(::QWidget* w, int width) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->q3::FrameOps::setMidLineWidth(width);
  else if (::QFrame* f = plainFrame(w)) f->setMidLineWidth(width);
}

void setMargin(::QWidget* w, int margin) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->q3::FrameOps::setMargin(margin);
  else if (auto* l = qobject_cast<::QLabel*>(w)) l->setMargin(margin);
}

void setFrameRect(::QWidget* w, const QRect& r) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->q3::FrameOps::setFrameRect(r);
  else if (::QFrame* f = plainFrame(w)) f->setFrameRect(r);
}

void setFrameShape(::QWidget* w, int shape) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->setFrameShape(shape);
  else setFrameStyle(w, (frameStyle(w) & q3::FrameOps::MShadow) | (shape & q3::FrameOps::MShape));
}

void setFrameShadow(::QWidget* w, int shadow) {
  if (q3::FrameOps* f = q3::frameOps(w)) f->setFrameShadow(shadow);
  else setFrameStyle(w, (frameStyle(w) & q3::FrameOps::MShape) | (shadow & q3::FrameOps::MShadow));
}

namespace {

q3::QLabel* compatLabel(::QLabel* l) { return dynamic_cast<q3::QLabel*>(l); }

}  // namespace

void labelSetText(::QLabel* l, const QString& text) {
  if (q3::QLabel* q = compatLabel(l)) q->q3::QLabel::setText(text);
  else l->setText(text);
}

void labelSetPixmap(::QLabel* l, const QPixmap& pixmap) {
  if (q3::QLabel* q = compatLabel(l)) q->q3::QLabel::setPixmap(pixmap);
  else l->setPixmap(pixmap);
}

void labelSetMovie(::QLabel* l, const q3::QMovie& movie) {
  // A plain label keeps only a guarded pointer: the movie plays while a
  // handle on it lives elsewhere.
  if (q3::QLabel* q = compatLabel(l)) q->q3::QLabel::setMovie(movie);
  else l->setMovie(movie.movie());
}

void labelSetBuddy(::QLabel* l, ::QWidget* buddy) {
  if (q3::QLabel* q = compatLabel(l)) q->q3::QLabel::setBuddy(buddy);
  else l->setBuddy(buddy);
}

void labelSetAlignment(::QLabel* l, int alignment) {
  if (q3::QLabel* q = compatLabel(l)) {
    q->q3::QLabel::setAlignment(alignment);
  } else {
    l->setAlignment(Qt::Alignment(q3::alignmentToQt6(alignment) & 0x1ff));
    l->setWordWrap(alignment & q3::qt3::WordBreak);
  }
}

void labelSetIndent(::QLabel* l, int indent) {
  if (q3::QLabel* q = compatLabel(l)) q->setIndent(indent);
  else l->setIndent(indent);
}

void labelSetTextFormat(::QLabel* l, int format) {
  if (q3::QLabel* q = compatLabel(l)) q->setTextFormat(format);
  else l->setTextFormat(format == Qt::PlainText || format == Qt::RichText ? Qt::TextFormat(format) : Qt::AutoText);
}

void labelSetFont(::QLabel* l, const QFont& font) {
  if (q3::QLabel* q = compatLabel(l)) q->q3::WidgetOps::setFont(font);
  else l->setFont(font);
}

void labelClear(::QLabel* l) {
  if (q3::QLabel* q = compatLabel(l)) q->q3::QLabel::clear();
  else l->clear();
}

QSize labelSizeHint(::QLabel* l) {
  if (q3::QLabel* q = compatLabel(l)) return q->q3::QLabel::sizeHint();
  return l->::QLabel::sizeHint();
}

QSize labelMinimumSizeHint(::QLabel* l) {
  if (q3::QLabel* q = compatLabel(l)) return q->q3::QLabel::minimumSizeHint();
  return l->::QLabel::minimumSizeHint();
}

QPixmap* labelPixmap(::QLabel* l) {
  if (q3::QLabel* q = compatLabel(l)) return q->pixmap() ? new QPixmap(*q->pixmap()) : nullptr;
  const QPixmap pm = l->pixmap();
  return pm.isNull() ? nullptr : new QPixmap(pm);
}

q3::QMovie* labelMovie(::QLabel* l) {
  // A plain label's movie is a Qt 6 object with no Qt 3 handle to share.
  if (q3::QLabel* q = compatLabel(l)) return q->movie() ? new q3::QMovie(*q->movie()) : nullptr;
  return nullptr;
}

q3::QLabel& protectedLabel(::QLabel* l) {
  if (q3::QLabel* q = compatLabel(l)) return *q;
  throw sipError{PyExc_RuntimeError, protectedAccess};
}

}  // namespace qtc
