// What the frame and label descriptions need beyond their declarations.
//
// Overview: Qt 3 makes many widgets frames that Qt 6 does not (line edits,
// progress bars, group boxes, pop-up menus, bars), so the native type of the
// QFrame wrapper is ::QWidget: every frame-like class casts to it. The
// descriptions' frame route asks q3::frameOps() for the Qt 3 frame part and
// runs its Qt 3 default non-virtually; a plain Qt 6 ::QFrame that Qt made
// gets the Qt 6 equivalent, any other widget a neutral answer.
//
// Implementation: QFrame's paintEvent runs Qt 3's frame painting on any
// compat frame (QFrame's paintEvent called on a label); the other protected
// methods are called through the derived class of the frame Python made.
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

/// Qt 3's QFrame::paintEvent for any compat frame: the frame, then the
/// contents, each through its virtual function. `e` may be null.
void sipProtectedQFramePaintEvent(::QWidget* frame, QPaintEvent* e);

namespace qtc {

// The Qt 6 side of frame and label methods that a plain Qt 6 frame has no
// single call for; frame styles are in Qt 3 values.
void setPlainFrameStyle(::QFrame* f, int style);
int plainMargin(::QFrame* f);
void setPlainMargin(::QFrame* f, int margin);
void setPlainAlignment(::QLabel* l, int alignment);

}  // namespace qtc
