// The widget wrapper's calls into Qt.
//
// A QWidget wrapper can hold a compat widget (one Python made, or one made by
// compat code) or a plain Qt 6 widget that Qt made itself. Only the first has
// the Qt 3 mixin, so each Qt 3 function asks q3::widgetOps() and runs the Qt 3
// default non-virtually (never a Python override: the wrapper is the default),
// falling back to the Qt 6 equivalent for a plain widget.
#pragma once

#include "sip/sip.h"

#include "compat/q3colorgroup.h"
#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"

#include <QCloseEvent>
#include <QColor>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <utility>

/// For virtual handlers whose result is a widget.
::QWidget* sipForceConvertToQWidget(PyObject* obj, int* iserr);

namespace qtc {

/// QWidget's own implementation of its protected functions, for any widget
/// Python made: Qt's ::QWidget handlers, and the Qt 3 defaults of the
/// functions Qt 6 lacks. Never a Python override, never a subclass's code.
class WidgetAccess {
 public:
  virtual void qtcWidgetCustomEvent(QEvent* e) = 0;
  virtual void qtcWidgetMousePressEvent(QMouseEvent* e) = 0;
  virtual void qtcWidgetMouseReleaseEvent(QMouseEvent* e) = 0;
  virtual void qtcWidgetMouseDoubleClickEvent(QMouseEvent* e) = 0;
  virtual void qtcWidgetMouseMoveEvent(QMouseEvent* e) = 0;
  virtual void qtcWidgetKeyPressEvent(QKeyEvent* e) = 0;
  virtual void qtcWidgetKeyReleaseEvent(QKeyEvent* e) = 0;
  virtual void qtcWidgetEnterEvent(QEnterEvent* e) = 0;
  virtual void qtcWidgetLeaveEvent(QEvent* e) = 0;
  virtual void qtcWidgetPaintEvent(QPaintEvent* e) = 0;
  virtual void qtcWidgetMoveEvent(QMoveEvent* e) = 0;
  virtual void qtcWidgetResizeEvent(QResizeEvent* e) = 0;
  virtual void qtcWidgetCloseEvent(QCloseEvent* e) = 0;
  virtual void qtcWidgetContextMenuEvent(QContextMenuEvent* e) = 0;
  virtual void qtcWidgetDragEnterEvent(QDragEnterEvent* e) = 0;
  virtual void qtcWidgetDragMoveEvent(QDragMoveEvent* e) = 0;
  virtual void qtcWidgetDragLeaveEvent(QDragLeaveEvent* e) = 0;
  virtual void qtcWidgetDropEvent(QDropEvent* e) = 0;
  virtual void qtcWidgetShowEvent(QShowEvent* e) = 0;
  virtual void qtcWidgetHideEvent(QHideEvent* e) = 0;
  virtual bool qtcWidgetFocusNextPrevChild(bool next) = 0;
  virtual void qtcWidgetWindowActivationChange(bool oldActive) = 0;
  virtual void qtcWidgetDestroy(bool destroyWindow, bool destroySubWindows) = 0;
  virtual void qtcWidgetClearWState(unsigned bits) = 0;

 protected:
  ~WidgetAccess() = default;
};

/// The base of every widget class's derived native class: B is its compat
/// class (a q3::WidgetBase). The wrappers find the interface by a cross-cast,
/// so a protected call never casts an object to a class it does not have.
template <class B>
class WidgetCalls : public B, public WidgetAccess {
 public:
  template <class... A>
  explicit WidgetCalls(A&&... args) : B(std::forward<A>(args)...) {}

  void qtcWidgetCustomEvent(QEvent* e) override { this->::QWidget::customEvent(e); }
  void qtcWidgetMousePressEvent(QMouseEvent* e) override { this->::QWidget::mousePressEvent(e); }
  void qtcWidgetMouseReleaseEvent(QMouseEvent* e) override { this->::QWidget::mouseReleaseEvent(e); }
  void qtcWidgetMouseDoubleClickEvent(QMouseEvent* e) override { this->::QWidget::mouseDoubleClickEvent(e); }
  void qtcWidgetMouseMoveEvent(QMouseEvent* e) override { this->::QWidget::mouseMoveEvent(e); }
  void qtcWidgetKeyPressEvent(QKeyEvent* e) override { this->::QWidget::keyPressEvent(e); }
  void qtcWidgetKeyReleaseEvent(QKeyEvent* e) override { this->::QWidget::keyReleaseEvent(e); }
  void qtcWidgetEnterEvent(QEnterEvent* e) override { this->::QWidget::enterEvent(e); }
  void qtcWidgetLeaveEvent(QEvent* e) override { this->::QWidget::leaveEvent(e); }
  void qtcWidgetPaintEvent(QPaintEvent* e) override { this->::QWidget::paintEvent(e); }
  void qtcWidgetMoveEvent(QMoveEvent* e) override { this->::QWidget::moveEvent(e); }
  void qtcWidgetResizeEvent(QResizeEvent* e) override { this->::QWidget::resizeEvent(e); }
  void qtcWidgetCloseEvent(QCloseEvent* e) override { this->::QWidget::closeEvent(e); }
  void qtcWidgetContextMenuEvent(QContextMenuEvent* e) override { this->::QWidget::contextMenuEvent(e); }
  void qtcWidgetDragEnterEvent(QDragEnterEvent* e) override { this->::QWidget::dragEnterEvent(e); }
  void qtcWidgetDragMoveEvent(QDragMoveEvent* e) override { this->::QWidget::dragMoveEvent(e); }
  void qtcWidgetDragLeaveEvent(QDragLeaveEvent* e) override { this->::QWidget::dragLeaveEvent(e); }
  void qtcWidgetDropEvent(QDropEvent* e) override { this->::QWidget::dropEvent(e); }
  void qtcWidgetShowEvent(QShowEvent* e) override { this->::QWidget::showEvent(e); }
  void qtcWidgetHideEvent(QHideEvent* e) override { this->::QWidget::hideEvent(e); }
  bool qtcWidgetFocusNextPrevChild(bool next) override { return this->::QWidget::focusNextPrevChild(next); }
  void qtcWidgetWindowActivationChange(bool oldActive) override {
    this->q3::WidgetOps::windowActivationChange(oldActive);
  }
  void qtcWidgetDestroy(bool w, bool sub) override { this->q3::WidgetOps::destroy(w, sub); }
  void qtcWidgetClearWState(unsigned bits) override { this->q3::WidgetOps::clearWState(bits); }
};

/// The protected-call part of a widget Python made, whatever its class;
/// throws the protected-access RuntimeError for any other widget.
WidgetAccess& widgetAccess(::QWidget* w);

// Runs q3(ops) on a compat widget, else qt6().
template <class Q3, class Q6>
inline auto viaOps(::QWidget* w, Q3 q3, Q6 qt6) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return q3(o);
  return qt6();
}

#define QTC_OPS(w, q3call, qt6call) \
  ::qtc::viaOps((w), [&](q3::WidgetOps* o) { return o->q3::WidgetOps::q3call; }, [&] { return (w)->qt6call; })

inline QString caption(::QWidget* w) { return w->windowTitle(); }

inline void setFocusPolicy(::QWidget* w, long policy) {
  QTC_OPS(w, setFocusPolicy(int(policy)), setFocusPolicy(q3::focusPolicyToQt6(int(policy))));
}

inline void setBackgroundMode(::QWidget* w, long mode) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->q3::WidgetOps::setBackgroundMode(int(mode));
}

inline void setBackgroundMode(::QWidget* w, long mode, long visual) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->q3::WidgetOps::setBackgroundMode(int(mode), int(visual));
}

inline void drawText(::QWidget* w, int x, int y, const QString& s) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->drawText(x, y, s);
}

// Qt 3's close(alsoDelete): a plain Qt 6 widget is closed, and deleted later when asked.
inline bool close(::QWidget* w, bool alsoDelete) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->q3::WidgetOps::close(alsoDelete);
  const bool closed = w->close();
  if (closed && alsoDelete) w->deleteLater();
  return closed;
}

// close() and resize(QSize) reach the virtual Qt 3 function, and so a Python override.
inline bool closeVirtual(::QWidget* w) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->close(false);
  return w->close();
}

inline void resizeVirtual(::QWidget* w, const QSize& s) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->resize(s.width(), s.height());
  else w->resize(s);
}

inline void* winId(::QWidget* w) { return reinterpret_cast<void*>(static_cast<quintptr>(w->winId())); }

// Palette, font, cursor and icon results are copies: Qt replaces or frees
// the widget's own objects when they change, and a wrapper of one would
// outlive it.

/// The colour group of the state the widget is in (disabled, active or inactive window).
inline q3::QColorGroup colorGroup(const ::QWidget* w) {
  if (const q3::WidgetOps* o = q3::widgetOps(w)) return o->colorGroup();
  const QPalette::ColorGroup g = !w->isEnabled()      ? QPalette::Disabled
                                 : w->isActiveWindow() ? QPalette::Active
                                                       : QPalette::Inactive;
  return q3::QColorGroup(w->palette(), g);
}

inline QColor paletteForegroundColor(const ::QWidget* w) { return w->palette().color(w->foregroundRole()); }

/// A copy of the icon set with setIcon, or null: Qt 6's windowIcon() falls
/// back to the application's icon, which Qt 3's icon() did not.
QPixmap* icon(::QWidget* w);

void setIcon(::QWidget* w, const QPixmap& icon);
void setPaletteBackgroundColor(::QWidget* w, const QColor& color);
void setPaletteForegroundColor(::QWidget* w, const QColor& color);

/// `part` (an object inside `w`, as its geometry rectangle) for a wrapper
/// that shows the widget's later changes; every wrapper of it is detached
/// when the widget is destroyed, so none is used after that.
void watchPart(::QObject* holder, const void* part);
template <class T>
const T& liveView(::QWidget* w, const T& part) {
  watchPart(w, &part);
  return part;
}

}  // namespace qtc
