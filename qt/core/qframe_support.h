// The frame wrappers' calls into Qt.
//
// Overview: Qt 3 makes many widgets frames that Qt 6 does not (line edits,
// progress bars, group boxes, pop-up menus, bars), so the native type of the
// QFrame wrapper is ::QWidget: every frame-like class casts to it. A frame
// method asks q3::frameOps() for the Qt 3 frame part and runs its Qt 3
// default non-virtually; a plain Qt 6 ::QFrame that Qt made gets the Qt 6
// equivalent, any other widget a neutral answer.
//
// Implementation: protected methods must reach Qt's implementation
// non-virtually on any frame Python made, whatever its class (QFrame's
// paintEvent called on a label). Each frame class's derived native class is
// built over FrameCalls<compat class>, which implements the FrameAccess
// interface with the nearest native implementation, over WidgetCalls (the
// widget's own functions, destroy and clearWState among them); the wrappers
// find both by a cross-cast, so no object is ever cast to a class it does not
// have.
//
// Life cycle: stateless; the helpers act on the wrapper's object.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include "sip/sip.h"

#include "compat/q3frameops.h"
#include "compat/q3label.h"
#include "compat/q3painter.h"
#include "qt/core/qwidget_support.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include <utility>

/// Qt 3's QFrame::paintEvent for any compat frame: the frame, then the
/// contents, each through its virtual function. `e` may be null.
void sipProtectedQFramePaintEvent(::QWidget* frame, QPaintEvent* e);
/// Qt 3's QFrame::drawFrame for any compat frame, never a Python override.
void sipProtectedDrawFrame(::QWidget* frame, q3::QPainter* p);

namespace qtc {

/// Qt's implementation of the protected functions of a frame Python made.
class FrameAccess {
 public:
  virtual void qtcCustomEvent(QEvent* e) = 0;
  virtual void qtcMousePressEvent(QMouseEvent* e) = 0;
  virtual void qtcMouseReleaseEvent(QMouseEvent* e) = 0;
  virtual void qtcMouseDoubleClickEvent(QMouseEvent* e) = 0;
  virtual void qtcMouseMoveEvent(QMouseEvent* e) = 0;
  virtual void qtcKeyPressEvent(QKeyEvent* e) = 0;
  virtual void qtcKeyReleaseEvent(QKeyEvent* e) = 0;
  virtual void qtcEnterEvent(QEnterEvent* e) = 0;
  virtual void qtcLeaveEvent(QEvent* e) = 0;
  virtual void qtcMoveEvent(QMoveEvent* e) = 0;
  virtual void qtcResizeEvent(QResizeEvent* e) = 0;
  virtual void qtcCloseEvent(QCloseEvent* e) = 0;
  virtual void qtcContextMenuEvent(QContextMenuEvent* e) = 0;
  virtual void qtcDragEnterEvent(QDragEnterEvent* e) = 0;
  virtual void qtcDragMoveEvent(QDragMoveEvent* e) = 0;
  virtual void qtcDragLeaveEvent(QDragLeaveEvent* e) = 0;
  virtual void qtcDropEvent(QDropEvent* e) = 0;
  virtual void qtcShowEvent(QShowEvent* e) = 0;
  virtual void qtcHideEvent(QHideEvent* e) = 0;
  virtual bool qtcFocusNextPrevChild(bool next) = 0;

 protected:
  ~FrameAccess() = default;
};

/// The base of a frame class's derived native class: B is its compat class.
/// Over WidgetCalls, so QWidget's protected methods reach a frame too.
template <class B>
class FrameCalls : public WidgetCalls<B>, public FrameAccess {
 public:
  template <class... A>
  explicit FrameCalls(A&&... args) : WidgetCalls<B>(std::forward<A>(args)...) {}

  void qtcCustomEvent(QEvent* e) override { B::customEvent(e); }
  void qtcMousePressEvent(QMouseEvent* e) override { B::mousePressEvent(e); }
  void qtcMouseReleaseEvent(QMouseEvent* e) override { B::mouseReleaseEvent(e); }
  void qtcMouseDoubleClickEvent(QMouseEvent* e) override { B::mouseDoubleClickEvent(e); }
  void qtcMouseMoveEvent(QMouseEvent* e) override { B::mouseMoveEvent(e); }
  void qtcKeyPressEvent(QKeyEvent* e) override { B::keyPressEvent(e); }
  void qtcKeyReleaseEvent(QKeyEvent* e) override { B::keyReleaseEvent(e); }
  void qtcEnterEvent(QEnterEvent* e) override { B::enterEvent(e); }
  void qtcLeaveEvent(QEvent* e) override { B::leaveEvent(e); }
  void qtcMoveEvent(QMoveEvent* e) override { B::moveEvent(e); }
  void qtcResizeEvent(QResizeEvent* e) override { B::resizeEvent(e); }
  void qtcCloseEvent(QCloseEvent* e) override { B::closeEvent(e); }
  void qtcContextMenuEvent(QContextMenuEvent* e) override { B::contextMenuEvent(e); }
  void qtcDragEnterEvent(QDragEnterEvent* e) override { B::dragEnterEvent(e); }
  void qtcDragMoveEvent(QDragMoveEvent* e) override { B::dragMoveEvent(e); }
  void qtcDragLeaveEvent(QDragLeaveEvent* e) override { B::dragLeaveEvent(e); }
  void qtcDropEvent(QDropEvent* e) override { B::dropEvent(e); }
  void qtcShowEvent(QShowEvent* e) override { B::showEvent(e); }
  void qtcHideEvent(QHideEvent* e) override { B::hideEvent(e); }
  bool qtcFocusNextPrevChild(bool next) override { return B::focusNextPrevChild(next); }
};

/// The protected-call part of a frame Python made; throws the protected-access
/// error for any other object (a frame class built without FrameCalls).
FrameAccess& frameAccess(::QWidget* w);
/// The Qt 3 frame part of a compat frame Python made, for the protected
/// methods that run a Qt 3 default (drawFrame, drawContents).
q3::FrameOps& protectedFrameOps(::QWidget* w);

// Public frame methods: Qt 3's default of a compat frame, Qt 6's of a plain
// ::QFrame, else a frame without style.
int frameStyle(::QWidget* w);
int frameShape(::QWidget* w);
int frameShadow(::QWidget* w);
int frameWidth(::QWidget* w);
int lineWidth(::QWidget* w);
int midLineWidth(::QWidget* w);
int margin(::QWidget* w);
QRect frameRect(::QWidget* w);
QRect contentsRect(::QWidget* w);
QSize frameSizeHint(::QWidget* w);
// Non-virtual: Qt's implementation, never a Python override.
void setFrameStyle(::QWidget* w, int style);
void setLineWidth(::QWidget* w, int width);
void setMidLineWidth(::QWidget* w, int width);
void setMargin(::QWidget* w, int margin);
void setFrameRect(::QWidget* w, const QRect& r);
// Through the virtual setFrameStyle, as Qt 3 did.
void setFrameShape(::QWidget* w, int shape);
void setFrameShadow(::QWidget* w, int shadow);

// Label methods: Qt 3's implementation of a compat label, called
// non-virtually, or Qt 6's for a plain label Qt made.
void labelSetText(::QLabel* l, const QString& text);
void labelSetPixmap(::QLabel* l, const QPixmap& pixmap);
void labelSetMovie(::QLabel* l, const q3::QMovie& movie);
void labelSetBuddy(::QLabel* l, ::QWidget* buddy);
void labelSetAlignment(::QLabel* l, int alignment);
void labelSetIndent(::QLabel* l, int indent);
void labelSetTextFormat(::QLabel* l, int format);
void labelSetFont(::QLabel* l, const QFont& font);
void labelClear(::QLabel* l);
QSize labelSizeHint(::QLabel* l);
QSize labelMinimumSizeHint(::QLabel* l);
/// A copy of the label's pixmap, or null when it shows none: a copy, so that
/// the result outlives a later setPixmap, setText or the label itself.
QPixmap* labelPixmap(::QLabel* l);
/// A handle on the label's movie (copies share the animation), or null.
q3::QMovie* labelMovie(::QLabel* l);
/// The compat label of a label Python made, for the protected drawContents.
q3::QLabel& protectedLabel(::QLabel* l);

}  // namespace qtc
