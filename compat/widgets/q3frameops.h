// The Qt 3 frame part of every widget that is a frame in Qt 3.
//
// Overview: `FrameOps` holds Qt 3's frame style, line widths, margin and
// frame rectangle, declares the frame's virtual functions (drawFrame,
// drawContents and the setters) and draws all twelve Qt 3 shapes itself, so
// the same frame works on a Qt 6 QFrame and on Qt 6 widgets that are no
// frames (line edit, progress bar, group box, menus, bars). `FrameBase<B>`
// paints through drawFrame and drawContents.
//
// Implementation: the frame width (shape rule plus margin) becomes the
// widget's contents margins, which Qt 6 code (layouts, a label's sizeHint)
// already honours; a Qt 6 QFrame base is kept at NoFrame so that it adds
// nothing, and the margins are put back after Qt 6 resets them on a style
// change.
//
// Life cycle: part of the widget object.
// Concurrency: GUI thread only.
#pragma once

#include <QFrame>
#include <QPainter>
#include <QPaintEvent>
#include <QRect>

#include <type_traits>

#include "compat/core/q3painter.h"
#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"

namespace q3 {

class FrameOps {
 public:
  /// Qt 3's shapes and shadows (qt3constants.h), one enumeration so that
  /// "Box | Sunken" is one style value.
  using enum qt3::FrameStyle;

  explicit FrameOps(::QWidget* self) : frame_(self) {}
  virtual ~FrameOps() = default;
  FrameOps(const FrameOps&) = delete;
  FrameOps& operator=(const FrameOps&) = delete;

  // Qt 3 virtual functions.
  virtual void drawFrame(QPainter* p);
  /// Qt 3's QFrame draws nothing inside; classes with contents override it.
  virtual void drawContents(QPainter* p);
  virtual void setFrameRect(const QRect& r);
  virtual void setMidLineWidth(int w);
  virtual void setMargin(int m);
  virtual void setLineWidth(int w);
  virtual void setFrameStyle(int style);

  int frameStyle() const { return style_; }
  int frameShape() const { return style_ & MShape; }
  int frameShadow() const { return style_ & MShadow; }
  /// Through the virtual setFrameStyle, as Qt 3.
  void setFrameShape(int shape) { setFrameStyle((style_ & MShadow) | (shape & MShape)); }
  void setFrameShadow(int shadow) { setFrameStyle((style_ & MShape) | (shadow & MShadow)); }
  int lineWidth() const { return lineWidth_; }
  int midLineWidth() const { return midLineWidth_; }
  int margin() const { return margin_; }
  /// Width of the drawn frame plus the margin, as Qt 3 counts it.
  int frameWidth() const;
  /// The rectangle the frame is drawn in (the whole widget unless set).
  QRect frameRect() const;
  /// The frame rectangle less the frame width.
  QRect contentsRect() const;
  /// Qt 3's QFrame::sizeHint: a line asks for 3 pixels across, any other
  /// frame what a plain widget asks for.
  QSize frameSizeHint() const;

  /// Paints as Qt 3's QFrame: frame, then contents clipped to contentsRect.
  void paintFrame(QPainter* p);

 protected:
  /// Brings the widget's contents margins in line with the frame.
  void updateFrameGeometry();

 private:
  int shapeWidth() const;

  ::QWidget* const frame_;
  int style_ = NoFrame;
  int lineWidth_ = 1;
  int midLineWidth_ = 0;
  int margin_ = 0;
  QRect frameRect_;
  bool ownFrameRect_ = false;  // false: follows the widget's rectangle
};

/// The frame part of a compat widget, or null.
FrameOps* frameOps(::QWidget* w);
const FrameOps* frameOps(const ::QWidget* w);

template <class B>
class FrameBase : public WidgetBase<B>, public FrameOps {
 public:
  template <class... A>
  requires(!(std::is_base_of_v<WidgetOps, std::remove_cvref_t<A>> || ...)) explicit FrameBase(A&&... args)
      : WidgetBase<B>(std::forward<A>(args)...), FrameOps(this) {
    if constexpr (std::is_base_of_v<::QFrame, B>)
      if (B::frameStyle() != ::QFrame::NoFrame) B::setFrameStyle(::QFrame::NoFrame);
  }

  // Qt 3's shape and shadow names win over Qt 6 QFrame's (same values 0..6).
  using enum qt3::FrameStyle;

  // Qt 6's QFrame has a non-virtual drawFrame of its own.
  using FrameOps::contentsRect;
  using FrameOps::drawContents;
  using FrameOps::drawFrame;
  using FrameOps::frameRect;
  using FrameOps::frameShadow;
  using FrameOps::frameShape;
  using FrameOps::frameStyle;
  using FrameOps::frameWidth;
  using FrameOps::lineWidth;
  using FrameOps::margin;
  using FrameOps::midLineWidth;
  using FrameOps::setFrameRect;
  using FrameOps::setFrameShadow;
  using FrameOps::setFrameShape;
  using FrameOps::setFrameStyle;
  using FrameOps::setLineWidth;
  using FrameOps::setMargin;
  using FrameOps::setMidLineWidth;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintFrame(&p);
  }

  bool event(QEvent* e) override {
    const bool result = WidgetBase<B>::event(e);
    if (e->type() == QEvent::Resize) updateFrameGeometry();
    return result;
  }

  void changeEvent(QEvent* e) override {
    WidgetBase<B>::changeEvent(e);
    if (e->type() == QEvent::StyleChange) updateFrameGeometry();
  }
};

}  // namespace q3
