// q3::QScrollView (see the header).
#include "compat/views/q3scrollview.h"

#include "compat/q3partkeeper.h"

#include <QPointer>

#include "compat/q3parents.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace q3 {

namespace {

/// Step of one line of a scroll bar, as Qt 3's scroll view used.
constexpr int LineStep = 20;
/// Distance from the viewport's edge within which a drag scrolls.
constexpr int AutoScrollMargin = 16;

int barExtent(const ::QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

/// Contents and viewport coordinates differ by an offset of up to INT_MAX:
/// their sums are worked out in 64 bits and cut to the int range.
int cut(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

}  // namespace

QScrollView::ScrollBarMode QScrollView::scrollBarMode(int mode) {
  return mode == AlwaysOff || mode == AlwaysOn ? ScrollBarMode(mode) : Auto;
}

QScrollView::QScrollView(::QWidget* parent, const char* name, unsigned flags)
    : FrameBase<::QFrame>(parent),
      viewport_(new ::QWidget(this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      vbar_(new QScrollBar(Qt::Vertical, this)),
      defaultCorner_(new ::QWidget(this)) {
  initQt3(name, flags);
  viewport_->setObjectName(QStringLiteral("qt_viewport"));
  viewport_->setAutoFillBackground(true);
  viewport_->setBackgroundRole(QPalette::Base);
  viewport_->installEventFilter(this);
  for (::QWidget* part :
       {viewport_.data(), static_cast<::QWidget*>(hbar_.data()), static_cast<::QWidget*>(vbar_.data())})
    keepPart(this, part);
  hbar_->setObjectName(QStringLiteral("qt_hbar"));
  vbar_->setObjectName(QStringLiteral("qt_vbar"));
  hbar_->setRange(0, 0);
  vbar_->setRange(0, 0);
  hbar_->setSingleStep(LineStep);
  vbar_->setSingleStep(LineStep);
  hbar_->hide();
  vbar_->hide();
  defaultCorner_->hide();
  connect(hbar_.data(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
  connect(vbar_.data(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
  autoScrollTimer_.setInterval(100);
  connect(&autoScrollTimer_, &QTimer::timeout, this, [this] { autoScroll(); });
  setFrameStyle(StyledPanel | Sunken);
  ::QWidget::setFocusPolicy(Qt::WheelFocus);
  layoutChildren();
}

QScrollView::~QScrollView() {
  if (viewport_) viewport_->removeEventFilter(this);
}

void QScrollView::setVScrollBarMode(int mode) {
  vMode_ = scrollBarMode(mode);
  updateScrollBars();
}

void QScrollView::setHScrollBarMode(int mode) {
  hMode_ = scrollBarMode(mode);
  updateScrollBars();
}

void QScrollView::setDragAutoScroll(bool on) {
  dragAutoScroll_ = on;
  if (!on) autoScrollTimer_.stop();
}

void QScrollView::resizeContents(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == contentsW_ && h == contentsH_) return;
  contentsW_ = w;
  contentsH_ = h;
  updateScrollBars();
  viewport_->update();
}

void QScrollView::setContentsPos(int x, int y) {
  // The bars clamp to their ranges; the contents move once, to both.
  positioning_ = true;
  hbar_->setValue(x);
  vbar_->setValue(y);
  positioning_ = false;
  scrolled();
}

void QScrollView::drawContents(QPainter*, int, int, int, int) {}

void QScrollView::drawContentsOffset(QPainter* p, int ox, int oy, int cx, int cy, int cw, int ch) {
  p->translate(-qreal(ox), -qreal(oy));
  drawContents(p, cx, cy, cw, ch);
  p->translate(qreal(ox), qreal(oy));
}

void QScrollView::contentsMousePressEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::contentsMouseReleaseEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::contentsMouseDoubleClickEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::contentsMouseMoveEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::contentsDragEnterEvent(QDragEnterEvent*) {}
void QScrollView::contentsDragMoveEvent(QDragMoveEvent*) {}
void QScrollView::contentsDragLeaveEvent(QDragLeaveEvent*) {}
void QScrollView::contentsDropEvent(QDropEvent*) {}
void QScrollView::contentsContextMenuEvent(QContextMenuEvent* e) { e->ignore(); }
void QScrollView::contentsWheelEvent(QWheelEvent* e) { e->ignore(); }

void QScrollView::addChild(::QWidget* child, int x, int y) {
  if (!child || child == viewport_ || holdsWidget(child, this)) return;
  if (child->parentWidget() != viewport_) {
    child->setParent(viewport_);
    child->show();
  }
  moveChild(child, x, y);
}

void QScrollView::moveChild(::QWidget* child, int x, int y) {
  if (!child || child->parentWidget() != viewport_) return;
  child->move(widgetPosition(cut(qint64(x) - contentsX())), widgetPosition(cut(qint64(y) - contentsY())));
}

void QScrollView::removeChild(::QWidget* child) {
  if (child && child->parentWidget() == viewport_) child->setParent(nullptr);
}

int QScrollView::childX(::QWidget* child) const { return child ? cut(qint64(child->x()) + contentsX()) : 0; }
int QScrollView::childY(::QWidget* child) const { return child ? cut(qint64(child->y()) + contentsY()) : 0; }

void QScrollView::setCornerWidget(::QWidget* corner) {
  if (corner == viewport_.data() || corner == hbar_.data() || corner == vbar_.data() || holdsWidget(corner, this))
    return;
  if (corner_ && corner_ != corner) corner_->hide();
  corner_ = corner;
  if (corner && corner->parentWidget() != this) corner->setParent(this);
  layoutChildren();
}

void QScrollView::show() {
  updateScrollBars();
  WidgetOps::show();
}

void QScrollView::resize(int w, int h) {
  WidgetOps::resize(w, h);
  updateScrollBars();
}

void QScrollView::setEnabled(bool enable) { WidgetOps::setEnabled(enable); }

// Qt 3 sized a scroll view in lines of its font, whose height counted the
// base line: one pixel more than Qt 6's.
static int qt3FontHeight(const ::QWidget* w) { return w->fontMetrics().height() + 1; }

QSize QScrollView::sizeHint() const {
  const qint64 f = 2 * frameWidth();
  const int h = qt3FontHeight(this);
  qint64 w = f + contentsW_, hh = f + contentsH_;
  if (vMode_ == AlwaysOn) w += barExtent(this);
  if (hMode_ == AlwaysOn) hh += barExtent(this);
  return QSize(cut(w), cut(hh)).expandedTo(QSize(12 * h, 8 * h)).boundedTo(QSize(36 * h, 24 * h));
}

QSize QScrollView::minimumSizeHint() const {
  const int h = std::max(qt3FontHeight(this), 10);
  const int f = 2 * frameWidth();
  return QSize(6 * h + f, 4 * h + f);
}

int QScrollView::visibleWidth() const { return settled().viewport_->width(); }
int QScrollView::visibleHeight() const { return settled().viewport_->height(); }

void QScrollView::scrollBy(int dx, int dy) {
  // Saturated: a large step at the 32-bit limit must not wrap.
  setContentsPos(cut(qint64(contentsX()) + dx), cut(qint64(contentsY()) + dy));
}

void QScrollView::ensureVisible(int x, int y, int xmargin, int ymargin) {
  const qint64 vw = visibleWidth(), vh = visibleHeight();
  qint64 cx = contentsX(), cy = contentsY();
  xmargin = int(std::min<qint64>(std::max(xmargin, 0), vw / 2));
  ymargin = int(std::min<qint64>(std::max(ymargin, 0), vh / 2));
  if (x < cx + xmargin)
    cx = qint64(x) - xmargin;
  else if (x >= cx + vw - xmargin)
    cx = qint64(x) + xmargin - vw + 1;
  if (y < cy + ymargin)
    cy = qint64(y) - ymargin;
  else if (y >= cy + vh - ymargin)
    cy = qint64(y) + ymargin - vh + 1;
  setContentsPos(int(std::clamp<qint64>(cx, 0, INT_MAX)), int(std::clamp<qint64>(cy, 0, INT_MAX)));
}

void QScrollView::center(int x, int y) {
  setContentsPos(int(std::clamp<qint64>(qint64(x) - visibleWidth() / 2, 0, INT_MAX)),
                 int(std::clamp<qint64>(qint64(y) - visibleHeight() / 2, 0, INT_MAX)));
}

void QScrollView::center(int x, int y, float xmargin, float ymargin) {
  const auto margin = [](float fraction, int size) {
    const double f = fraction > 0 ? std::min(double(fraction), 1.0) : 0.0;  // NaN is no margin
    return int(f / 2.0 * size + 0.5);
  };
  ensureVisible(x, y, margin(xmargin, visibleWidth()), margin(ymargin, visibleHeight()));
}

QPoint QScrollView::contentsToViewport(const QPoint& p) const {
  return QPoint(cut(qint64(p.x()) - contentsX()), cut(qint64(p.y()) - contentsY()));
}

QPoint QScrollView::viewportToContents(const QPoint& p) const {
  return QPoint(cut(qint64(p.x()) + contentsX()), cut(qint64(p.y()) + contentsY()));
}

QSize QScrollView::viewportSize(int w, int h) const {
  const int f = frameWidth();
  const int sb = barExtent(this);
  // In 64 bits: a size near the int limits must not wrap round.
  auto room = [](long long v) { return int(std::clamp<long long>(v, 0, INT_MAX)); };
  int vw = room((long long)w - 2LL * f - margins_.left() - margins_.right());
  int vh = room((long long)h - 2LL * f - margins_.top() - margins_.bottom());
  bool needV = vMode_ == AlwaysOn || (vMode_ == Auto && contentsH_ > vh);
  bool needH = hMode_ == AlwaysOn || (hMode_ == Auto && contentsW_ > vw - (needV ? sb : 0));
  if (!needV && needH && vMode_ == Auto) needV = contentsH_ > vh - sb;
  if (needV) vw = std::max(vw - sb, 0);
  if (needH) vh = std::max(vh - sb, 0);
  return QSize(vw, vh);
}

void QScrollView::updateScrollBars() { layoutChildren(); }

void QScrollView::setMargins(int left, int top, int right, int bottom) {
  margins_ = QMargins(std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0));
  layoutChildren();
}

void QScrollView::layoutChildren() {
  if (inLayout_) return;
  inLayout_ = true;
  const QRect cr = contentsRect().marginsRemoved(margins_);
  const QSize vs = viewportSize(width(), height());
  const bool needV = vs.width() < std::max(cr.width(), 0);
  const bool needH = vs.height() < std::max(cr.height(), 0);
  const int sb = barExtent(this);
  viewport_->setGeometry(cr.x(), cr.y(), vs.width(), vs.height());
  vbar_->setGeometry(cr.x() + vs.width(), cr.y(), sb, vs.height());
  hbar_->setGeometry(cr.x(), cr.y() + vs.height(), vs.width(), sb);
  vbar_->setVisible(needV);
  hbar_->setVisible(needH);
  vbar_->setRange(0, std::max(contentsH_ - vs.height(), 0));
  hbar_->setRange(0, std::max(contentsW_ - vs.width(), 0));
  vbar_->setPageStep(std::max(vs.height(), 1));
  hbar_->setPageStep(std::max(vs.width(), 1));
  ::QWidget* corner = corner_ ? corner_.data() : defaultCorner_;
  if (corner_) defaultCorner_->hide();
  corner->setGeometry(cr.x() + vs.width(), cr.y() + vs.height(), sb, sb);
  corner->setVisible(needH && needV);
  inLayout_ = false;
}

void QScrollView::scrolled() {
  if (positioning_) return;
  const QPoint now(contentsX(), contentsY());
  const QPoint d = lastOffset_ - now;
  lastOffset_ = now;
  if (d.isNull()) return;
  // A slot may scroll again (the moves add up) or delete the view.
  QPointer<QScrollView> self(this);
  emit contentsMoving(now.x(), now.y());
  if (!self) return;
  // Pixels and child widgets move; only the exposed strip is repainted.
  if (std::abs(d.x()) < viewport_->width() && std::abs(d.y()) < viewport_->height())
    viewport_->scroll(d.x(), d.y());
  else {
    for (QObject* o : viewport_->children())
      if (auto* w = qobject_cast<::QWidget*>(o))
        w->move(widgetPosition(cut(qint64(w->x()) + d.x())), widgetPosition(cut(qint64(w->y()) + d.y())));
    viewport_->update();
  }
}

QRect QScrollView::visiblePart(qint64 x1, qint64 y1, qint64 x2, qint64 y2) const {
  const qint64 cx = contentsX(), cy = contentsY();
  x1 = std::max<qint64>(x1 - cx, 0);
  y1 = std::max<qint64>(y1 - cy, 0);
  x2 = std::min<qint64>(x2 - cx, viewport_->width() - 1);
  y2 = std::min<qint64>(y2 - cy, viewport_->height() - 1);
  if (x1 > x2 || y1 > y2) return QRect();
  return QRect(QPoint(int(x1), int(y1)), QPoint(int(x2), int(y2)));
}

void QScrollView::updateContents(int x, int y, int w, int h) {
  const QRect r = visiblePart(x, y, qint64(x) + w - 1, qint64(y) + h - 1);
  if (!r.isEmpty()) viewport_->update(r);
}

void QScrollView::updateContents(const QRect& r) {
  const QRect v = visiblePart(r.left(), r.top(), r.right(), r.bottom());
  if (!v.isEmpty()) viewport_->update(v);
}

void QScrollView::updateContents() { viewport_->update(); }

void QScrollView::repaintContents(int x, int y, int w, int h) {
  const QRect r = visiblePart(x, y, qint64(x) + w - 1, qint64(y) + h - 1);
  if (!r.isEmpty()) viewport_->repaint(r);
}

void QScrollView::repaintContents() { viewport_->repaint(); }

void QScrollView::mousePressEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::mouseReleaseEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::mouseDoubleClickEvent(QMouseEvent* e) { e->ignore(); }
void QScrollView::mouseMoveEvent(QMouseEvent* e) { e->ignore(); }

void QScrollView::contextMenuEvent(QContextMenuEvent* e) {
  if (e->reason() != QContextMenuEvent::Keyboard) {
    e->ignore();
    return;
  }
  const QPoint vp(visibleWidth() / 2, visibleHeight() / 2);
  QContextMenuEvent ce(QContextMenuEvent::Keyboard, viewportToContents(vp), viewport_->mapToGlobal(vp), e->modifiers());
  ce.accept();
  contentsContextMenuEvent(&ce);
  e->setAccepted(ce.isAccepted());
}

void QScrollView::resizeEvent(QResizeEvent* e) {
  ::QFrame::resizeEvent(e);
  updateFrameGeometry();
  layoutChildren();
}

void QScrollView::showEvent(QShowEvent* e) {
  FrameBase<::QFrame>::showEvent(e);
  settled();
  layoutChildren();
}

bool QScrollView::focusNextPrevChild(bool next) { return ::QFrame::focusNextPrevChild(next); }

bool QScrollView::eventFilter(QObject* o, QEvent* e) {
  if (o != viewport_) return ::QFrame::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::Paint:
      settled();
      viewportPaintEvent(static_cast<QPaintEvent*>(e));
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      viewportMouseEvent(me);
      return me->isAccepted();
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: viewportDragEvent(e); return true;
    case QEvent::ContextMenu: {
      auto* ce = static_cast<QContextMenuEvent*>(e);
      viewportContextMenuEvent(ce);
      return ce->isAccepted();
    }
    case QEvent::Wheel: viewportWheelEvent(static_cast<QWheelEvent*>(e)); return true;
    default: return false;
  }
}

void QScrollView::viewportPaintEvent(QPaintEvent* e) {
  // Only the exposed part of the contents is asked for.
  const QRect exposed = e->rect() & QRect(contentsToViewport(QPoint(0, 0)), QSize(contentsW_, contentsH_));
  if (exposed.isEmpty()) return;
  QPainter p(viewport_);
  p.setClipRect(exposed);
  const QRect c(viewportToContents(exposed.topLeft()), exposed.size());
  drawContentsOffset(&p, contentsX(), contentsY(), c.x(), c.y(), c.width(), c.height());
}

void QScrollView::viewportMouseEvent(QMouseEvent* e) {
  const QPointF pos = e->position() + QPointF(contentsX(), contentsY());
  QMouseEvent ce(e->type(), pos, e->scenePosition(), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
  ce.accept();
  switch (e->type()) {
    case QEvent::MouseButtonPress: contentsMousePressEvent(&ce); break;
    case QEvent::MouseButtonRelease:
      autoScrollTimer_.stop();
      contentsMouseReleaseEvent(&ce);
      break;
    case QEvent::MouseButtonDblClick: contentsMouseDoubleClickEvent(&ce); break;
    default: contentsMouseMoveEvent(&ce); break;
  }
  e->setAccepted(ce.isAccepted());
}

void QScrollView::viewportDragEvent(QEvent* e) {
  // Drop positions are translated into contents coordinates for the
  // handlers; what they accept is passed back to Qt's drag.
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* de = static_cast<QDragMoveEvent*>(e);
      const QPointF pos = de->position() + QPointF(contentsX(), contentsY());
      if (e->type() == QEvent::DragEnter) {
        QDragEnterEvent ce(pos.toPoint(), de->possibleActions(), de->mimeData(), de->buttons(), de->modifiers());
        ce.ignore();
        contentsDragEnterEvent(&ce);
        de->setDropAction(ce.dropAction());
        de->setAccepted(ce.isAccepted());
      } else {
        QDragMoveEvent ce(pos.toPoint(), de->possibleActions(), de->mimeData(), de->buttons(), de->modifiers());
        ce.setAccepted(de->isAccepted());
        contentsDragMoveEvent(&ce);
        de->setDropAction(ce.dropAction());
        if (ce.isAccepted())
          de->acceptProposedAction();
        else
          de->ignore();
      }
      if (dragAutoScroll_) {
        const QRect inner =
            viewport_->rect().adjusted(AutoScrollMargin, AutoScrollMargin, -AutoScrollMargin, -AutoScrollMargin);
        if (!inner.contains(de->position().toPoint()))
          autoScrollTimer_.start();
        else
          autoScrollTimer_.stop();
      }
      break;
    }
    case QEvent::DragLeave:
      autoScrollTimer_.stop();
      contentsDragLeaveEvent(static_cast<QDragLeaveEvent*>(e));
      break;
    case QEvent::Drop: {
      autoScrollTimer_.stop();
      auto* de = static_cast<QDropEvent*>(e);
      const QPointF pos = de->position() + QPointF(contentsX(), contentsY());
      QDropEvent ce(pos, de->possibleActions(), de->mimeData(), de->buttons(), de->modifiers());
      ce.ignore();
      contentsDropEvent(&ce);
      de->setDropAction(ce.dropAction());
      de->setAccepted(ce.isAccepted());
      break;
    }
    default: break;
  }
}

void QScrollView::autoScroll() {
  const QPoint p = viewport_->mapFromGlobal(QCursor::pos());
  int dx = 0, dy = 0;
  if (p.x() < AutoScrollMargin)
    dx = -LineStep;
  else if (p.x() > visibleWidth() - AutoScrollMargin)
    dx = LineStep;
  if (p.y() < AutoScrollMargin)
    dy = -LineStep;
  else if (p.y() > visibleHeight() - AutoScrollMargin)
    dy = LineStep;
  if (dx || dy)
    scrollBy(dx, dy);
  else
    autoScrollTimer_.stop();
}

void QScrollView::viewportContextMenuEvent(QContextMenuEvent* e) {
  QContextMenuEvent ce(e->reason(), viewportToContents(e->pos()), e->globalPos(), e->modifiers());
  ce.accept();
  contentsContextMenuEvent(&ce);
  e->setAccepted(ce.isAccepted());
}

void QScrollView::viewportWheelEvent(QWheelEvent* e) {
  QWheelEvent ce(e->position() + QPointF(contentsX(), contentsY()), e->globalPosition(), e->pixelDelta(),
                 e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
  ce.accept();
  contentsWheelEvent(&ce);
  if (ce.isAccepted()) return;
  // Unhandled: the scroll bar of the wheel's direction scrolls.
  const bool horizontal = e->angleDelta().x() != 0 && e->angleDelta().y() == 0;
  QScrollBar* bar = horizontal || (!vbar_->isVisible() && hbar_->isVisible()) ? hbar_ : vbar_;
  QCoreApplication::sendEvent(bar, e);
}

}  // namespace q3
#include "moc_q3scrollview.cpp"
