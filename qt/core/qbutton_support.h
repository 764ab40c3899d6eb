// The button wrappers' calls into Qt, and the key sequence convertor.
//
// A button wrapper can hold a compat button (one Python made, or one compat
// code made) or a plain Qt 6 button that Qt made itself (a dialog button
// box's, a tool bar's). Only the first has the Qt 3 button part, so each Qt 3
// function asks q3::buttonOps() and runs the Qt 3 default non-virtually,
// falling back to the Qt 6 equivalent for a plain button; no pointer is ever
// cast to a compat class the object does not have.
//
// Protected methods run only on objects Python made (the parser refuses the
// others), which are always compat buttons: they reach the class's own
// implementation through the button part, whatever derived class the object
// is, so QButton.mousePressEvent(pushButton, e) is as safe as
// pushButton.mousePressEvent(e). Every button class's derived native class
// is built over qtc::WidgetCalls, for QWidget's own protected functions.
//
// Everything here runs with the interpreter lock released (inside the
// wrappers' native calls), except the convertor and __int__.
#pragma once

#include "sip/sip.h"

#include "compat/q3buttonops.h"
#include "compat/q3checkbox.h"
#include "compat/q3pushbutton.h"
#include "compat/q3radiobutton.h"
#include "compat/qt3constants.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>

int sipConvertToQKeySequence(PyObject* obj, QKeySequence** out, int* iserr);
/// int(QKeySequence): the Qt 3 key code with Qt 3 modifier bits.
PyObject* sipQKeySequence_int(PyObject*, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

[[noreturn]] void refuseProtected();

/// The button part of an object Python made (protected methods only).
inline q3::ButtonOps* ownButton(::QAbstractButton* b) {
  q3::ButtonOps* o = q3::buttonOps(b);
  if (!o) refuseProtected();
  return o;
}

/// The compat class of an object Python made as one of that class.
template <class T, class B>
inline T* own(B* b) {
  T* c = dynamic_cast<T*>(b);
  if (!c) refuseProtected();
  return c;
}

/// A protected event method: the class's own handler; None is refused
/// because every Qt handler reads its event.
inline void ownHandler(::QAbstractButton* b, q3::ButtonOps::Handler h, QEvent* e, const char* noneMessage) {
  if (!e) throw sipError{PyExc_TypeError, noneMessage};
  ownButton(b)->ownHandler(h, e);
}

/// A painter argument of drawButton and drawButtonLabel: the style draws
/// through it, so None is refused.
inline q3::QPainter* painter(q3::QPainter* p, const char* noneMessage) {
  if (!p) throw sipError{PyExc_TypeError, noneMessage};
  return p;
}

#define QTC_BUTTON(b, q3call, qt6call) \
  ([&] { \
    if (q3::ButtonOps* o = q3::buttonOps(b)) return o->q3call; \
    return (b)->qt6call; \
  }())

/// A Qt 6 button's state in Qt 3 values (Off 0, NoChange 1, On 2).
inline int state(::QAbstractButton* b) {
  if (const q3::ButtonOps* o = q3::buttonOps(b)) return o->state();
  if (auto* box = qobject_cast<::QCheckBox*>(b)) return int(box->checkState());
  return b->isChecked() ? q3::ButtonOps::On : q3::ButtonOps::Off;
}

inline int toggleType(::QAbstractButton* b) {
  if (const q3::ButtonOps* o = q3::buttonOps(b)) return o->toggleType();
  auto* box = qobject_cast<::QCheckBox*>(b);
  if (box && box->isTristate()) return q3::ButtonOps::Tristate;
  return b->isCheckable() ? q3::ButtonOps::Toggle : q3::ButtonOps::SingleShot;
}

inline bool isExclusiveToggle(::QAbstractButton* b) {
  if (const q3::ButtonOps* o = q3::buttonOps(b)) return o->isExclusiveToggle();
  return b->isCheckable() && b->autoExclusive();
}

/// A copy of the button's Qt 3 pixmap (a later setPixmap or setText must not
/// change what Python holds), or null.
inline QPixmap* pixmap(::QAbstractButton* b) {
  const q3::ButtonOps* o = q3::buttonOps(b);
  const QPixmap* pm = o ? o->pixmap() : nullptr;
  return pm ? new QPixmap(*pm) : nullptr;
}

inline void setPixmap(::QAbstractButton* b, const QPixmap& pm) {
  if (q3::ButtonOps* o = q3::buttonOps(b)) o->q3::ButtonOps::setPixmap(pm);
  else b->setIcon(QIcon(pm));
}

/// Qt 3's toggle(): through setOn, and so the virtual setState.
inline void toggle(::QAbstractButton* b) {
  if (q3::ButtonOps* o = q3::buttonOps(b)) o->toggle();
  else b->toggle();
}

// The push button's own functions, non-virtually.

inline void setOn(::QPushButton* b, bool on) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) c->q3::QPushButton::setOn(on);
  else if (b->isCheckable()) b->setChecked(on);
}

inline void setToggleButton(::QPushButton* b, bool on) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) c->q3::QPushButton::setToggleButton(on);
  else b->setCheckable(on);
}

inline void setDefault(::QPushButton* b, bool on) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) c->q3::QPushButton::setDefault(on);
  else b->setDefault(on);
}

inline void setAutoDefault(::QPushButton* b, bool on) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) c->q3::QPushButton::setAutoDefault(on);
  else b->setAutoDefault(on);
}

inline void setIconSet(::QPushButton* b, const q3::QIconSet& icon) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) c->setIconSet(icon);
  else b->setIcon(icon.icon());
}

inline QSize sizeHint(::QPushButton* b) {
  if (auto* c = dynamic_cast<q3::QPushButton*>(b)) return c->q3::QPushButton::sizeHint();
  return b->::QPushButton::sizeHint();
}

inline QSize sizeHint(::QRadioButton* b) {
  if (auto* c = dynamic_cast<q3::QRadioButton*>(b)) return c->q3::QRadioButton::sizeHint();
  return b->::QRadioButton::sizeHint();
}

inline QSize sizeHint(::QCheckBox* b) {
  if (auto* c = dynamic_cast<q3::QCheckBox*>(b)) return c->q3::QCheckBox::sizeHint();
  return b->::QCheckBox::sizeHint();
}

/// QRadioButton.setChecked: Qt 3's slot, which reaches the virtual setState.
inline void setChecked(::QRadioButton* b, bool on) {
  if (auto* c = dynamic_cast<q3::QRadioButton*>(b)) c->q3::QRadioButton::setChecked(on);
  else b->setChecked(on);
}

/// QCheckBox.setChecked: the virtual setState with On or Off.
inline void setChecked(::QCheckBox* b, bool on) {
  if (auto* c = dynamic_cast<q3::QCheckBox*>(b)) c->setChecked(on);
  else b->setChecked(on);
}

inline void setNoChange(::QCheckBox* b) {
  if (auto* c = dynamic_cast<q3::QCheckBox*>(b)) {
    c->setNoChange();
  } else {
    b->setTristate(true);
    b->setCheckState(Qt::PartiallyChecked);
  }
}

inline void setTristate(::QCheckBox* b, bool on) {
  if (auto* c = dynamic_cast<q3::QCheckBox*>(b)) c->setTristate(on);
  else b->setTristate(on);
}

inline bool isTristate(::QCheckBox* b) {
  if (auto* c = dynamic_cast<q3::QCheckBox*>(b)) return c->isTristate();
  return b->isTristate();
}

}  // namespace qtc
