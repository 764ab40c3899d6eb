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
