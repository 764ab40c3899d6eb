// The event classes' Qt 3 view of Qt 6 events, and the event wrapping rule.
//
// Overview: Python sees every event with Qt 3.0.5's type numbers, button and
// modifier bits and key codes, translated through compat's qt3constants and
// qt3events. `sipQEventSubClassConvertor` chooses an event's Python class
// from its Qt 3 type; `sipQtcWrapEvent` is what a virtual handler or event
// filter calls to hand Qt's event to Python.
//
// Implementation: Qt 6 events keep what they have in common with Qt 3; what
// Qt 6 lacks (a key event's ASCII code and mouse state as given, a paint
// event's erase flag, a context-menu event's consumed flag, a custom event's
// Python data) lives in the small subclasses below, which Python's
// constructors make. A convertor answer is checked against the native class,
// so an event Python made as a plain QEvent of a mouse type never reaches
// Python as a QMouseEvent.
//
// Life cycle: a wrapper made by sipQtcWrapEvent is not owned by Python and is
// detached when the innermost sipTempScope ends (the handler's), so a kept
// wrapper never reaches the dead event. A custom event owns one reference to
// its data object and releases it (taking the interpreter lock) when it is
// destroyed or given other data; one that Python made detaches its wrappers
// when it is destroyed.
//
// Concurrency: the constructors' helpers run with the interpreter lock
// released; the wrapping functions need it held.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3customevent.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QString>

#include <initializer_list>

class QDropEvent;

/// The Python class the event's type selects (never null).
PyTypeObject* sipQEventSubClassConvertor(void* event);
/// False for the event types Qt 6 has and Qt 3 had not: those never reach
/// Python, nor does a child event that a filter of Python's took.
bool sipQtcEventReachesPython(const QEvent* e);
/// What Qt gets from a Python event filter that answered `taken`: a child
/// event it took goes on to its receiver's own handling all the same (see
/// q3application.h).
bool sipQtcFilterResult(const QEvent* e, bool taken);
/// A new reference to the event's wrapper, of the class its type selects and
/// not owned by Python: the existing one for an event Python made, otherwise
/// one detached when the current sipTempScope ends. None for null.
PyObject* sipQtcWrapEvent(QEvent* e);
/// QDropEvent.pos(): the point of an event Python made wrapped in place,
/// a copy of the position of Qt's own.
PyObject* sipQDropEvent_pos(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

/// The Qt 3 type of an event; 0 for the types that do not reach Python.
int eventType(const QEvent* e);
/// A Qt 3 event type as a Qt 6 one; ValueError outside 0..65535 and, when
/// `fits` names the Qt 6 types of an event class, for any other type.
QEvent::Type checkedType(long qt3Type, std::initializer_list<QEvent::Type> fits);

/// A custom event made by Python: when the toolkit deletes it after
/// delivering it, its wrappers are detached, so the Python object that was
/// posted raises instead of reading a dead event.
class CustomEvent : public q3::QCustomEvent {
 public:
  using q3::QCustomEvent::QCustomEvent;
  /// An event of a Qt 3 type that Qt 6 knows under a type it shares with
  /// another Qt 3 type (ParentPaletteChange is Qt 6's PaletteChange).
  CustomEvent(int qt3Type, QEvent::Type qt6Type) : q3::QCustomEvent(qt6Type), qt3Type_(qt3Type) {}
  /// A copy shares the data but does not hold it (see q3::QCustomEvent).
  CustomEvent(const CustomEvent&) = default;
  CustomEvent* clone() const override { return new CustomEvent(*this); }
  ~CustomEvent() override;
  int qt3Type_ = -1;  // -1: the compat event's own
};

QEvent* newEvent(long type);
q3::QCustomEvent* newCustomEvent(long type, PyObject* data);
QEvent* copyCustomEvent(const QEvent* e);
PyObject* customData(QEvent* e);  // borrowed; null when none
void setCustomData(QEvent* e, PyObject* data);

QEvent* newCloseEvent();

class PaintEvent : public QPaintEvent {
 public:
  PaintEvent(const QRect& r, bool erased) : QPaintEvent(r), erased_(erased) {}
  PaintEvent* clone() const override { return new PaintEvent(*this); }
  bool erased_;
};
bool erased(const QPaintEvent* e);

QEvent* newFocusEvent(long type);
int focusReason();
void setFocusReason(long reason);
void resetFocusReason();
/// Records the reason of a focus event on its way to Python.
void noteFocusReason(Qt::FocusReason reason);

/// A key event made from Qt 3's arguments keeps its ASCII code and the mouse
/// bits of its state, which a Qt 6 key event has no place for.
class KeyEvent : public QKeyEvent {
 public:
  KeyEvent(QEvent::Type t, int key, int ascii, int state, const QString& text, bool autorep, int count);
  KeyEvent* clone() const override { return new KeyEvent(*this); }
  int ascii_;
  int state_;
};
QEvent* newKeyEvent(long type, int key, int ascii, int state, const QString* text, bool autorep, short count);
int keyAscii(const QKeyEvent* e);
int keyState(const QKeyEvent* e);
int keyStateAfter(const QKeyEvent* e);

QEvent* newMouseEvent(long type, const QPoint& pos, const QPoint* global, int button, int state);

class ContextMenuEvent : public QContextMenuEvent {
 public:
  ContextMenuEvent(Reason r, const QPoint& pos, const QPoint& global, int state);
  ContextMenuEvent* clone() const override { return new ContextMenuEvent(*this); }
  int state_;
  bool consumed_ = true;
};
QEvent* newContextMenuEvent(long reason, const QPoint& pos, const QPoint* global, int state);
int contextState(const QContextMenuEvent* e);
bool isConsumed(const QContextMenuEvent* e);
void consume(QContextMenuEvent* e);
void acceptContext(QContextMenuEvent* e, bool accept);

// Drop events Python makes are q3::DropEvents (compat/core/q3dropevent.h): MIME
// sources of their own, whose answers Qt 6 reads through their data.
/// The Qt 6 type of a drop event Python makes; RuntimeError without the
/// application, ValueError for a type that is no drop event's.
QEvent::Type dropType(long type);
/// `e`, to be copied into a new drop event; RuntimeError without the
/// application, which Qt 6 asks as every drop event is made.
const QDropEvent& dropCopySource(const QDropEvent& e);
/// A copy of `e` made through QEvent's constructor; RuntimeError for a drop
/// event without the application, as its own class's copy raises.
QEvent* copyEvent(const QEvent* e);
void setDropPoint(QDropEvent* e, const QPoint& pos);
/// The point of a drop event Python made (its own, see q3::DropEvent), or
/// null for Qt's own events, whose position is a copy.
QPoint* dropPoint(QDropEvent* e);
bool isActionAccepted(const QDropEvent* e);
void acceptAction(QDropEvent* e, bool accept);
/// QDropEvent's own answers as a MIME source; provides asks format
/// virtually, as Qt 3's did.
QByteArray dropFormat(const QDropEvent* e, int index);
bool dropProvides(const QDropEvent* e, const char* format);
QByteArray dropEncodedData(const QDropEvent* e, const char* format);
/// Qt 3's QDropEvent::data: encodedData through the virtual table.
QByteArray dropData(const QDropEvent* e, const char* format);

/// Notes `event` as being sent for the scope's length: it cannot be posted
/// meanwhile. Made and ended with the interpreter lock held.
struct Sending {
  explicit Sending(const QEvent* e);
  ~Sending();
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;
  const QEvent* const event;
};

/// Posts `event` (the native object of `eventObject`) to `receiver`'s thread:
/// Qt's posting is thread-safe. An event Python owns belongs to Qt from now
/// on; any other (Qt's, or one posted before) is refused with RuntimeError.
/// Called with the interpreter lock held. Once the application object goes,
/// nothing is posted: the event stays Python's.
void postThreadEvent(PyObject* eventObject, QObject* receiver, QEvent* event);
/// Posts `receiver` a custom event without data, unless the application
/// object has gone. Called with the interpreter lock held.
void postTriggerEvent(QObject* receiver);
/// From the start of the application object's end (`going`) to the next
/// application object, posts are dropped. Called with the lock held.
void setApplicationGoing(bool going);

}  // namespace qtc
