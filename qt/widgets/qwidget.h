// What the widget descriptions need beyond their declarations: the
// protected-call route of widgets Python made, and the Qt 6 side of Qt 3
// functions that a plain Qt 6 widget (one Qt made itself) has no single call
// for.
//
// Overview: a QWidget wrapper can hold a compat widget (one Python made, or
// one made by compat code) or a plain Qt 6 widget. The descriptions' [q3]
// methods run the Qt 3 default of the first non-virtually (never a Python
// override: the wrapper is the default) and Qt 6's equivalent on the second.
//
// Implementation: protected methods reach QWidget's own code through
// WidgetAccess, found by a cross-cast on the derived native class of every
// widget class (WidgetCalls), so no object is cast to a class it lacks.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3colorgroup.h"
#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"
#include "qt/core/qgeometry.h"

#include <type_traits>

#include <QCloseEvent>
#include <QColor>
#include <QIcon>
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

[[noreturn]] void refuseProtected();

/// The compat class of an object Python made as one of that class
/// (protected methods that run a class's own Qt 3 code).
template <class T, class B>
inline T* own(B* b) {
  T* c = dynamic_cast<T*>(b);
  if (!c) refuseProtected();
  return c;
}

/// The protected-call part of a widget Python made, whatever its class;
/// throws the protected-access RuntimeError for any other widget.
WidgetAccess& widgetAccess(::QWidget* w);

/// A new copy of `*p`, or null: results that Qt 3 handed out as the widget's
/// own objects are copies, since Qt replaces or frees those when they change.
template <class T>
inline T* copyOf(const T* p) {
  return p ? new T(*p) : nullptr;
}
/// A new copy of a pixmap, or null for a null pixmap.
inline QPixmap* copyOf(const QPixmap& pm) { return pm.isNull() ? nullptr : new QPixmap(pm); }

// Qt 3's close(alsoDelete): a plain Qt 6 widget is closed, and deleted later when asked.
inline bool close(::QWidget* w, bool alsoDelete) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->q3::WidgetOps::close(alsoDelete);
  const bool closed = w->close();
  if (closed && alsoDelete) w->deleteLater();
  return closed;
}

// The Qt 6 side of Qt 3 functions a plain widget has no counterpart of.

/// The colour group of the state the widget is in (disabled, active or inactive window).
inline q3::QColorGroup colorGroup(const ::QWidget* w) {
  const QPalette::ColorGroup g = !w->isEnabled()       ? QPalette::Disabled
                                 : w->isActiveWindow() ? QPalette::Active
                                                       : QPalette::Inactive;
  return q3::QColorGroup(w->palette(), g);
}

/// A copy of the window icon set on the widget itself, or null: Qt 6's
/// windowIcon() falls back to the application's icon, which Qt 3's icon() did not.
QPixmap* windowIcon(::QWidget* w);
/// Qt 3's background colour: the background role's colour, filled.
void fillBackground(::QWidget* w, const QColor& color);
void setForeground(::QWidget* w, const QColor& color);

/// `part` (an object inside `w`, as its geometry rectangle) for a wrapper
/// that shows the widget's later changes; every wrapper of it is detached
/// when the widget is destroyed, so none is used after that.
void watchPart(::QObject* holder, const void* part);
template <class T>
const T& liveView(::QWidget* w, const T& part) {
  watchPart(w, &part);
  if constexpr (std::is_same_v<T, QRect>) watchWidgetRect(&part);
  return part;
}

}  // namespace qtc
