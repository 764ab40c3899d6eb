// What the spin-box and slider descriptions need beyond their declarations:
// their own Qt event handlers for their protected methods.
//
// Overview: the protected key, mouse, resize and paint handlers of a spin box
// or slider run the widget's own Qt code (Qt 6's spin box or slider under the
// compat routes), never a Python override. Their derived native classes are
// built over RangeWidgetCalls, which implements RangeWidgetAccess; the
// wrappers find it by a cross-cast, so an object Python did not make gets the
// protected-access error.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include "qt/widgets/qwidget.h"

namespace qtc {

class RangeWidgetAccess {
 public:
  virtual void qtcRangeKeyPressEvent(QKeyEvent* e) = 0;
  virtual void qtcRangeMousePressEvent(QMouseEvent* e) = 0;
  virtual void qtcRangeMouseReleaseEvent(QMouseEvent* e) = 0;
  virtual void qtcRangeMouseMoveEvent(QMouseEvent* e) = 0;
  virtual void qtcRangeResizeEvent(QResizeEvent* e) = 0;
  virtual void qtcRangePaintEvent(QPaintEvent* e) = 0;

 protected:
  ~RangeWidgetAccess() = default;
};

template <class B>
class RangeWidgetCalls : public WidgetCalls<B>, public RangeWidgetAccess {
 public:
  template <class... A>
  explicit RangeWidgetCalls(A&&... args) : WidgetCalls<B>(std::forward<A>(args)...) {}

  void qtcRangeKeyPressEvent(QKeyEvent* e) override { B::keyPressEvent(e); }
  void qtcRangeMousePressEvent(QMouseEvent* e) override { B::mousePressEvent(e); }
  void qtcRangeMouseReleaseEvent(QMouseEvent* e) override { B::mouseReleaseEvent(e); }
  void qtcRangeMouseMoveEvent(QMouseEvent* e) override { B::mouseMoveEvent(e); }
  void qtcRangeResizeEvent(QResizeEvent* e) override { B::resizeEvent(e); }
  void qtcRangePaintEvent(QPaintEvent* e) override { B::paintEvent(e); }
};

/// The protected-call part of a spin box or slider Python made; throws the
/// protected-access error for any other object.
inline RangeWidgetAccess& rangeWidgetAccess(::QWidget* w) {
  auto* a = dynamic_cast<RangeWidgetAccess*>(w);
  if (!a) refuseProtected();
  return *a;
}

}  // namespace qtc
