// What the frame and label descriptions need beyond their declarations.
//
// Overview: Qt 3 makes many widgets frames that Qt 6 does not (line edits,
// progress bars, group boxes, pop-up menus, bars), so the native type of the
// QFrame wrapper is ::QWidget: every frame-like class casts to it. The
// descriptions' frame route asks q3::frameOps() for the Qt 3 frame part and
// runs its Qt 3 default non-virtually; a plain Qt 6 ::QFrame that Qt made
// gets the Qt 6 equivalent, any other widget a neutral answer.
//
// Implementation: protected methods must reach Qt's implementation
// non-virtually on any frame Python made, whatever its class (QFrame's
// paintEvent called on a label). Each frame class's derived native class is
// built over FrameCalls<compat class>: WidgetCalls gives the handlers that
// frames take from QWidget, and the FrameAccess interface the one a frame
// class has of its own (resizeEvent: QFrame's, or QLabel's on a label); the
// wrappers find both by a cross-cast, so no object is ever cast to a class it
// does not have.
//
// Life cycle: stateless; the helpers act on the wrapper's object.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include "sip/sip.h"

#include "compat/widgets/q3frameops.h"
#include "compat/widgets/q3label.h"
#include "compat/core/q3painter.h"
#include "qt/widgets/qwidget.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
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

/// The frame class's own resizeEvent, for a frame Python made.
class FrameAccess {
 public:
  virtual void qtcResizeEvent(QResizeEvent* e) = 0;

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

  void qtcResizeEvent(QResizeEvent* e) override { B::resizeEvent(e); }
};

/// The protected-call part of a frame Python made; throws the protected-access
/// error for any other object (a frame class built without FrameCalls).
FrameAccess& frameAccess(::QWidget* w);
/// The Qt 3 frame part of a compat frame Python made, for the protected
/// methods that run a Qt 3 default (drawFrame, drawContents).
q3::FrameOps& protectedFrameOps(::QWidget* w);

// The Qt 6 side of frame and label methods that a plain Qt 6 frame has no
// single call for; frame styles are in Qt 3 values.
void setPlainFrameStyle(::QFrame* f, int style);
int plainMargin(::QFrame* f);
void setPlainMargin(::QFrame* f, int margin);
void setPlainAlignment(::QLabel* l, int alignment);

}  // namespace qtc
