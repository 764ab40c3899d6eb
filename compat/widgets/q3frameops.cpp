// The Qt 3 frame part (see the header).
#include "compat/widgets/q3frameops.h"

#include <climits>

#include <QStyle>
#include <algorithm>
#include <QStyleOptionFrame>
#include <QStyleOptionTabWidgetFrame>
#include <qdrawutil.h>

namespace q3 {

FrameOps* frameOps(::QWidget* w) { return dynamic_cast<FrameOps*>(w); }
const FrameOps* frameOps(const ::QWidget* w) { return dynamic_cast<const FrameOps*>(w); }

namespace {

// Line widths and margins at the 32-bit limits would overflow the frame's
// geometry; no frame is wider than a widget can be.
constexpr long long kMaxFrameWidth = 16777215;  // QWIDGETSIZE_MAX
int clampWidth(long long w) { return int(std::clamp(w, -kMaxFrameWidth, kMaxFrameWidth)); }

}  // namespace

int FrameOps::shapeWidth() const {
  const bool plain = frameShadow() == Plain;
  switch (frameShape()) {
    case NoFrame: return 0;
    case Box:
    case HLine:
    case VLine: return clampWidth(plain ? lineWidth_ : 2LL * lineWidth_ + midLineWidth_);
    case Panel:
    case StyledPanel:
    case PopupPanel:
    case LineEditPanel:
    case TabWidgetPanel: return clampWidth(lineWidth_);
    case WinPanel: return 2;  // a Windows panel ignores the line width
    case MenuBarPanel: return frame_->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, frame_);
    case ToolBarPanel: return frame_->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, frame_);
    default: return 0;
  }
}

int FrameOps::frameWidth() const { return clampWidth((long long)shapeWidth() + margin_); }

QRect FrameOps::frameRect() const { return ownFrameRect_ ? frameRect_ : frame_->rect(); }

QRect FrameOps::contentsRect() const {
  const int w = frameWidth();
  return frameRect().adjusted(w, w, -w, -w);
}

QSize FrameOps::frameSizeHint() const {
  switch (frameShape()) {
    case HLine: return QSize(-1, 3);
    case VLine: return QSize(3, -1);
    default: return frame_->::QWidget::sizeHint();
  }
}

void FrameOps::updateFrameGeometry() {
  const QRect outer = frame_->rect();
  const QRect inner = contentsRect();
  // Qt keeps a widget's margins in 16 bits and reads wider ones back as
  // something else; a margin it cannot hold would differ on every resize
  // and re-enter the resize handling without end.
  const auto margin = [](long long m) { return int(std::clamp(m, 0LL, 32767LL)); };
  frame_->setContentsMargins(
      margin((long long)inner.left() - outer.left()), margin((long long)inner.top() - outer.top()),
      margin((long long)outer.right() - inner.right()), margin((long long)outer.bottom() - inner.bottom()));
  frame_->update();
}

void FrameOps::setFrameStyle(int style) {
  style_ = style & (MShape | MShadow);
  updateFrameGeometry();
}

void FrameOps::setLineWidth(int w) {
  lineWidth_ = qMax(0, w);
  updateFrameGeometry();
}

void FrameOps::setMidLineWidth(int w) {
  midLineWidth_ = qMax(0, w);
  updateFrameGeometry();
}

void FrameOps::setMargin(int m) {
  margin_ = qMax(0, m);
  updateFrameGeometry();
}

void FrameOps::setFrameRect(const QRect& r) {
  // Qt's width() and height() are ints: the far edges are kept where the
  // extents fit.
  auto fit = [](int nearEdge, int farEdge) {
    return int(std::min<long long>(farEdge, nearEdge + (long long)INT_MAX - 1));
  };
  ownFrameRect_ = r.isValid();
  frameRect_ = ownFrameRect_
                   ? QRect(QPoint(r.left(), r.top()), QPoint(fit(r.left(), r.right()), fit(r.top(), r.bottom())))
                   : QRect();
  updateFrameGeometry();
}

void FrameOps::paintFrame(QPainter* p) {
  drawFrame(p);
  p->save();
  p->setClipRect(contentsRect(), Qt::IntersectClip);
  drawContents(p);
  p->restore();
}

void FrameOps::drawContents(QPainter*) {}

void FrameOps::drawFrame(QPainter* p) {
  if (!p || !p->isActive()) return;  // Qt's drawing helpers need a painter on a device
  QRect r = frameRect();
  const QPalette& pal = frame_->palette();
  const bool plain = frameShadow() == Plain;
  const bool sunken = frameShadow() == Sunken;
  const QColor fg = pal.color(QPalette::WindowText);
  QStyle* style = frame_->style();
  // Lines past the middle of the rectangle only paint over each other; Qt's
  // helpers draw one line per unit of width, so a huge width would not end.
  // A frame rectangle far larger than its device (set with setFrameRect)
  // has no middle in reach either: no more lines are drawn than the device
  // is wide or high (and at least 1024).
  QPaintDevice* device = p->device();
  const int maxLines = device ? std::max({1024, device->width(), device->height()}) : 1024;
  const int half = int(std::max<long long>(0, ((long long)std::min(r.width(), r.height()) + 1) / 2));
  const int lw = std::min({lineWidth_, half, maxLines});
  const int mlw = std::min({midLineWidth_, half, maxLines});
  // Edges far outside the device are drawn where they are still out of
  // sight: lines on them cost the rasteriser as much as visible ones.
  if (device && p->worldTransform().isInvertible()) {
    const int margin = 2 * (lw + mlw) + 2;
    const QRect seen = p->worldTransform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    const QRect reach = seen.adjusted(-margin, -margin, margin, margin);
    if (!reach.intersects(r)) return;
    r = r.intersected(reach);
  }

  auto styled = [&](QStyle::PrimitiveElement pe) {
    QStyleOptionFrame opt;
    opt.initFrom(frame_);
    opt.rect = r;
    opt.lineWidth = lw;
    opt.midLineWidth = mlw;
    if (sunken)
      opt.state |= QStyle::State_Sunken;
    else if (!plain)
      opt.state |= QStyle::State_Raised;
    style->drawPrimitive(pe, &opt, p, frame_);
  };

  switch (frameShape()) {
    case NoFrame: break;
    case Box:
      if (plain)
        qDrawPlainRect(p, r, fg, lw);
      else
        qDrawShadeRect(p, r, pal, sunken, lw, mlw);
      break;
    case Panel:
      if (plain)
        qDrawPlainRect(p, r, fg, lw);
      else
        qDrawShadePanel(p, r, pal, sunken, lw);
      break;
    case WinPanel:
      if (plain)
        qDrawPlainRect(p, r, fg, 2);
      else
        qDrawWinPanel(p, r, pal, sunken);
      break;
    case HLine:
    case VLine: {
      // As Qt 3, the line ends one past the rectangle: a flat-capped Qt 6
      // line then covers every pixel across it.
      QPoint p1, p2;
      if (frameShape() == HLine) {
        p1 = QPoint(r.x(), r.y() + r.height() / 2);
        p2 = QPoint(r.x() + r.width(), p1.y());
      } else {
        p1 = QPoint(r.x() + r.width() / 2, r.y());
        p2 = QPoint(p1.x(), r.y() + r.height());
      }
      if (plain) {
        p->save();
        p->setPen(QPen(fg, lw, Qt::SolidLine, Qt::FlatCap));
        p->drawLine(p1, p2);
        p->restore();
      } else {
        qDrawShadeLine(p, p1, p2, pal, sunken, lw, mlw);
      }
      break;
    }
    case StyledPanel:
      if (plain)
        qDrawPlainRect(p, r, fg, lw);
      else
        styled(QStyle::PE_Frame);
      break;
    case PopupPanel: styled(QStyle::PE_FrameMenu); break;
    case MenuBarPanel: styled(QStyle::PE_PanelMenuBar); break;
    case ToolBarPanel: styled(QStyle::PE_PanelToolBar); break;
    case LineEditPanel: styled(QStyle::PE_FrameLineEdit); break;
    case TabWidgetPanel: {
      QStyleOptionTabWidgetFrame opt;
      opt.initFrom(frame_);
      opt.rect = r;
      opt.lineWidth = lw;
      style->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, p, frame_);
      break;
    }
    default: break;
  }
}

}  // namespace q3
