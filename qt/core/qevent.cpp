// The event classes' Qt 3 view of Qt 6 events (see the header).
#include "qt/core/qevent.h"

#include "compat/core/q3dropevent.h"
#include "compat/qt3constants.h"
#include "compat/core/qt3events.h"
#include "sipclassbase.h"
#include "sipclass_QCloseEvent.h"
#include "sipclass_QContextMenuEvent.h"
#include "sipclass_QCustomEvent.h"
#include "sipclass_QDragEnterEvent.h"
#include "sipclass_QDragLeaveEvent.h"
#include "sipclass_QDragMoveEvent.h"
#include "sipclass_QDropEvent.h"
#include "sipclass_QEvent.h"
#include "sipclass_QFocusEvent.h"
#include "sipclass_QHideEvent.h"
#include "sipclass_QKeyEvent.h"
#include "sipclass_QMouseEvent.h"
#include "sipclass_QMoveEvent.h"
#include "sipclass_QPaintEvent.h"
#include "sipclass_QPoint.h"
#include "sipclass_QResizeEvent.h"
#include "sipclass_QShowEvent.h"
#include "sipclass_QTimerEvent.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QGuiApplication>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <mutex>
#include <vector>

#include "compat/core/q3application.h"

namespace {

using namespace q3::qt3;

[[noreturn]] void refuse(PyObject* type, const char* message) { throw sipError{type, message}; }

/// Releases a custom event's reference to its Python data.
void releaseData(void* data) {
  if (!data || !Py_IsInitialized() || _Py_IsFinalizing()) return;
  PyGILState_STATE s = sipEnsureLock();
  Py_DECREF(static_cast<PyObject*>(data));
  PyGILState_Release(s);
}

/// Takes a reference for the event; called with the interpreter lock released.
void* keepData(PyObject* data) {
  PyGILState_STATE s = sipEnsureLock();
  Py_INCREF(data);
  PyGILState_Release(s);
  return data;
}

// Qt 6.4 numbers its own events below this; from here to User only an
// application's own types appear, which Qt 3 passed on as they were.
constexpr int kFirstFreeQt6Type = 222;

int fromQt6(int qt6Type) {
  if (qt6Type >= kFirstFreeQt6Type && qt6Type < User) return qt6Type;
  return q3::eventTypeFromQt6(qt6Type);
}

template <class E>
bool is(void* p) {
  return dynamic_cast<E*>(static_cast<QEvent*>(p)) != nullptr;
}

// Qt 3's focus reason was process-wide: the reason of the last focus change
// (or the one the application set), with one previous value to go back to.
int currentReason = OtherReason;
int previousReason = OtherReason;

}  // namespace

namespace qtc {

CustomEvent::~CustomEvent() {
  if (!Py_IsInitialized() || _Py_IsFinalizing()) return;
  PyGILState_STATE s = sipEnsureLock();
  sipDetachAddress(static_cast<QEvent*>(this));
  PyGILState_Release(s);
}

int eventType(const QEvent* e) {
  if (auto* c = dynamic_cast<const q3::QCustomEvent*>(e)) {
    auto* own = dynamic_cast<const CustomEvent*>(c);
    return own && own->qt3Type_ >= 0 ? own->qt3Type_ : c->qt3Type();
  }
  const int t = fromQt6(e->type());
  return t == q3::NotDelivered ? 0 : t;
}

QEvent::Type checkedType(long type, std::initializer_list<QEvent::Type> fits) {
  if (type < 0 || type > MaxUser) refuse(PyExc_ValueError, "event type out of range");
  const int t = q3::eventTypeToQt6(int(type));
  if (fits.size() && std::none_of(fits.begin(), fits.end(), [t](QEvent::Type f) { return int(f) == t; }))
    refuse(PyExc_ValueError, "event type not supported by this event class");
  return QEvent::Type(t == q3::NotDelivered ? int(type) : t);
}

namespace {

// Qt reads an event of these types as nothing more than a QEvent. An event of
// any other type is cast by Qt to the class of its type (a mouse event, a
// child event), so a plain or custom event made from Python never carries it.
bool plainType(int qt6Type) {
  switch (qt6Type) {
    case QEvent::None:
    case QEvent::Leave:
    case QEvent::Create:
    case QEvent::Destroy:
    case QEvent::Quit:
    case QEvent::ParentChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::Clipboard:
    case QEvent::Speech:
    case QEvent::DeferredDelete:
    case QEvent::DragResponse:
    case QEvent::LayoutRequest:
    case QEvent::ShowWindowRequest:
    case QEvent::ActivateControl:
    case QEvent::DeactivateControl: return true;
    default: return qt6Type >= kFirstFreeQt6Type;
  }
}

// The Qt 6 type under which a custom event of a type Qt would misread
// travels: one of the application's own range, which Qt passes on untouched;
// the event keeps its Qt 3 type for Python.
constexpr QEvent::Type kCarrierType = QEvent::Type(QEvent::User - 1);

/// A custom event of Qt 3 type `type` that Qt can deliver safely.
CustomEvent* customEvent(int type, void* data, q3::QCustomEvent::DataRelease release) {
  const int t = q3::eventTypeToQt6(type);
  const int qt6 = t == q3::NotDelivered ? type : t;
  if (plainType(qt6) && (t == q3::NotDelivered || fromQt6(t) == type)) return new CustomEvent(type, data, release);
  auto* e = new CustomEvent(type, plainType(qt6) ? QEvent::Type(qt6) : kCarrierType);
  e->setData(data, release);
  return e;
}

}  // namespace

QEvent* newEvent(long type) {
  const QEvent::Type t = checkedType(type, {});
  // The types whose Qt 6 class adds nothing get that class, so Qt's handlers
  // run as in Qt 3; those whose class carries data Python gave no value for
  // travel in a custom event that keeps the Qt 3 number.
  switch (int(t)) {
    case QEvent::Show: return new QShowEvent();
    case QEvent::Hide: return new QHideEvent();
    case QEvent::Close: return newCloseEvent();
    case QEvent::DragLeave: return new QDragLeaveEvent();
    default: break;
  }
  if (!plainType(t) || q3::eventTypeToQt6(int(type)) == q3::NotDelivered || fromQt6(t) != type)
    return customEvent(int(type), nullptr, nullptr);
  return new QEvent(t);
}

q3::QCustomEvent* newCustomEvent(long type, PyObject* data) {
  checkedType(type, {});
  if (!data) return customEvent(int(type), nullptr, nullptr);
  return customEvent(int(type), keepData(data), releaseData);
}

QEvent* copyCustomEvent(const QEvent* e) {
  // A copy takes a reference of its own, so each event releases its own.
  if (auto* c = dynamic_cast<const q3::QCustomEvent*>(e)) {
    if (c->data() && c->release() == releaseData)
      return customEvent(eventType(e), keepData(static_cast<PyObject*>(c->data())), releaseData);
    return customEvent(eventType(e), c->data(), nullptr);
  }
  return customEvent(eventType(e), nullptr, nullptr);
}

PyObject* customData(QEvent* e) {
  auto* c = dynamic_cast<q3::QCustomEvent*>(e);
  // Only data the binding stored is a Python object.
  return c && c->release() == releaseData ? static_cast<PyObject*>(c->data()) : nullptr;
}

void setCustomData(QEvent* e, PyObject* data) {
  auto* c = dynamic_cast<q3::QCustomEvent*>(e);
  if (!c) refuse(PyExc_TypeError, "this event holds no data");
  c->setData(keepData(data), releaseData);
}

QEvent* newCloseEvent() {
  auto* e = new QCloseEvent();
  e->ignore();  // Qt 3's close events start not accepted
  return e;
}

bool erased(const QPaintEvent* e) {
  if (auto* p = dynamic_cast<const PaintEvent*>(e)) return p->erased_;
  return true;  // Qt 3 erased a widget before painting it unless told not to
}

QEvent* newFocusEvent(long type) {
  return new QFocusEvent(checkedType(type, {QEvent::FocusIn, QEvent::FocusOut}), q3::focusReasonToQt6(currentReason));
}

int focusReason() { return currentReason; }

void setFocusReason(long reason) {
  previousReason = currentReason;
  currentReason = q3::focusReasonFromQt6(q3::focusReasonToQt6(int(reason)));
}

void resetFocusReason() { currentReason = previousReason; }

void noteFocusReason(Qt::FocusReason reason) {
  previousReason = currentReason;
  currentReason = q3::focusReasonFromQt6(reason);
}

KeyEvent::KeyEvent(QEvent::Type t, int key, int ascii, int state, const QString& text, bool autorep, int count)
    : QKeyEvent(t, q3::keyToQt6(key), q3::modifiersToQt6(state), text, autorep, quint16(count)),
      ascii_(ascii),
      state_(state) {}

QEvent* newKeyEvent(long type, int key, int ascii, int state, const QString* text, bool autorep, short count) {
  return new KeyEvent(checkedType(type, {QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride}), key, ascii,
                      state, text ? *text : QString(), autorep, count);
}

int keyAscii(const QKeyEvent* e) {
  if (auto* k = dynamic_cast<const KeyEvent*>(e)) return k->ascii_;
  return q3::keyAscii(e);
}

int keyState(const QKeyEvent* e) {
  if (auto* k = dynamic_cast<const KeyEvent*>(e)) return k->state_;
  return q3::keyState(e);
}

int keyStateAfter(const QKeyEvent* e) {
  // The bit of a modifier key that the event itself presses or releases.
  const int own = q3::keyState(e) ^ q3::keyStateAfter(e);
  if (auto* k = dynamic_cast<const KeyEvent*>(e)) return k->state_ ^ own;
  return q3::keyStateAfter(e);
}

QEvent* newMouseEvent(long type, const QPoint& pos, const QPoint* global, int button, int state) {
  // Qt 6 makes a mouse event from the pointing device's own record of its
  // point, which it updates and copies anew for each event, on no lock: two
  // threads making one at once (a worker and the GUI thread delivering a
  // mouse event) free the same copy twice. A worker posts another event to
  // the GUI thread and has the mouse event made there; without an
  // application, the events threads make take turns.
  if (sipOffGuiThread()) refuse(PyExc_RuntimeError, "QMouseEvent objects must be created in the GUI thread");
  static std::mutex making;
  const std::lock_guard<std::mutex> hold(making);
  const QEvent::Type t = checkedType(
      type, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseMove});
  const Qt::MouseButton b = q3::mouseButtonToQt6(button);
  // Qt 3 gives the state before the event, Qt 6 the buttons after it.
  Qt::MouseButtons after = q3::mouseButtonsToQt6(state);
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
    after |= b;
  else if (t == QEvent::MouseButtonRelease)
    after &= ~b;
  const QPoint g = global ? *global : (qGuiApp ? QCursor::pos() : pos);
  return new QMouseEvent(t, QPointF(pos), QPointF(g), b, after, q3::modifiersToQt6(state));
}

ContextMenuEvent::ContextMenuEvent(Reason r, const QPoint& pos, const QPoint& global, int state)
    : QContextMenuEvent(r, pos, global, q3::modifiersToQt6(state)), state_(state) {}

QEvent* newContextMenuEvent(long reason, const QPoint& pos, const QPoint* global, int state) {
  if (reason < QContextMenuEvent::Mouse || reason > QContextMenuEvent::Other)
    refuse(PyExc_ValueError, "unknown context menu reason");
  const QPoint g = global ? *global : (qGuiApp ? QCursor::pos() : pos);
  return new ContextMenuEvent(QContextMenuEvent::Reason(reason), pos, g, state);
}

int contextState(const QContextMenuEvent* e) {
  if (auto* c = dynamic_cast<const ContextMenuEvent*>(e)) return c->state_;
  return q3::buttonStateFromQt6(QGuiApplication::mouseButtons(), e->modifiers());
}

// Qt 6 has no consumed flag: a toolkit event reads as consumed while accepted.
bool isConsumed(const QContextMenuEvent* e) {
  if (auto* c = dynamic_cast<const ContextMenuEvent*>(e)) return c->consumed_;
  return e->isAccepted();
}

void consume(QContextMenuEvent* e) {
  if (auto* c = dynamic_cast<ContextMenuEvent*>(e)) c->consumed_ = true;
}

void acceptContext(QContextMenuEvent* e, bool accept) {
  e->setAccepted(accept);
  if (auto* c = dynamic_cast<ContextMenuEvent*>(e)) c->consumed_ = accept;
}

}  // namespace qtc

namespace qtc {

namespace {

// Qt 6 asks the platform's drag support for the default action.
void needApplication() {
  if (!qGuiApp) refuse(PyExc_RuntimeError, "drop events need the application object");
}

}  // namespace

QEvent::Type dropType(long type) {
  needApplication();
  return checkedType(type, {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop});
}

const QDropEvent& dropCopySource(const QDropEvent& e) {
  needApplication();
  return e;
}

QEvent* copyEvent(const QEvent* e) {
  // A drop event's copy is a drop event Qt makes, as a new one is.
  if (dynamic_cast<const QDropEvent*>(e)) needApplication();
  return e->clone();
}

namespace {

// Qt's own events keep their position where Qt 6 keeps it.
struct DropBase : QDropEvent {
  static constexpr QPointF QDropEvent::*pos = &DropBase::m_pos;
};

}  // namespace

void setDropPoint(QDropEvent* e, const QPoint& pos) {
  if (auto* d = dynamic_cast<q3::DropEvent*>(e))
    d->setPoint(pos);
  else
    e->*DropBase::pos = QPointF(pos);
}

QPoint* dropPoint(QDropEvent* e) {
  auto* d = dynamic_cast<q3::DropEvent*>(e);
  return d ? &d->point() : nullptr;
}

bool isActionAccepted(const QDropEvent* e) {
  if (auto* d = dynamic_cast<const q3::DropEvent*>(e)) return d->isActionAccepted();
  return e->isAccepted() && e->dropAction() == e->proposedAction();
}

// Accepting the action accepts the event as well and keeps the action set.
void acceptAction(QDropEvent* e, bool accept) {
  if (auto* d = dynamic_cast<q3::DropEvent*>(e)) d->setActionAccepted(accept);
  if (accept) e->accept();
}

// An event Python made answers with QDropEvent's own code, not a Python
// subclass's (only provides asks format virtually, as Qt 3's did); Qt's
// events answer from their data.
QByteArray dropFormat(const QDropEvent* e, int index) {
  if (auto* d = dynamic_cast<const q3::DropEvent*>(e)) return d->q3::DropEvent::format(index);
  const QMimeData* m = e->mimeData();
  const QStringList formats = m ? m->formats() : QStringList();
  return index >= 0 && index < formats.size() ? formats.at(index).toLatin1() : QByteArray();
}

bool dropProvides(const QDropEvent* e, const char* format) {
  if (auto* d = dynamic_cast<const q3::DropEvent*>(e)) return d->q3::QMimeSource::provides(format);
  const QMimeData* m = e->mimeData();
  return m && format && m->hasFormat(QString::fromLatin1(format));
}

QByteArray dropEncodedData(const QDropEvent* e, const char* format) {
  if (auto* d = dynamic_cast<const q3::DropEvent*>(e)) return d->q3::DropEvent::encodedData(format);
  const QMimeData* m = e->mimeData();
  return m && format ? m->data(QString::fromLatin1(format)) : QByteArray();
}

QByteArray dropData(const QDropEvent* e, const char* format) {
  // Qt 3's data() asks encodedData through the virtual table.
  if (auto* d = dynamic_cast<const q3::DropEvent*>(e))
    return static_cast<const q3::QMimeSource*>(d)->encodedData(format);
  return dropEncodedData(e, format);
}

namespace {
// The events QApplication.sendEvent is delivering, innermost last; changed
// and read with the interpreter lock held, from any thread.
std::vector<const QEvent*> eventsSent;
// Qt's application destructor deletes the events still posted while it
// holds the posted-event list's lock, and an event made in Python takes the
// interpreter lock as it goes: a thread posting then, with the interpreter
// lock held as posts are, would wait for the list's lock for ever. Posts are
// dropped from the start of the application's end on. Under the lock.
bool applicationGoing = false;
}  // namespace

Sending::Sending(const QEvent* e) : event(e) { eventsSent.push_back(e); }

Sending::~Sending() { eventsSent.pop_back(); }  // sends nest

void setApplicationGoing(bool going) { applicationGoing = going; }

void postTriggerEvent(QObject* receiver) {
  if (!applicationGoing) QCoreApplication::postEvent(receiver, new q3::QCustomEvent(QEvent::User + 3));
}

void postThreadEvent(PyObject* eventObject, QObject* receiver, QEvent* event) {
  // Refused as the parser refuses None for a reference.
  if (!event) throw sipError{PyExc_RuntimeError, "Cannot pass None as argument 1 in this call"};
  // Qt deletes a posted event after delivery, so only an event Python owns
  // is handed over. One that Qt owns (an event handler's argument) or that
  // was posted before is refused: Qt must never delete an event it does not
  // own, nor the same event twice.
  const sipThisType* w = sipGetWrapper(eventObject);
  // An event being sent is deleted by its sender's caller once it is
  // delivered, so it is not posted either.
  if (!w || !(w->flags & sipPythonOwned) || std::find(eventsSent.begin(), eventsSent.end(), event) != eventsSent.end())
    throw sipError{PyExc_RuntimeError, "the event belongs to Qt: only an event made in Python can be posted, once"};
  // Custom events, and the events of derived classes (drop events made in
  // Python, whose destructor detaches the wrapper and which answer Qt
  // through the Python subclass), detach their wrappers when they go. Any
  // other event's wrappers are detached now, so the Python object never
  // reaches the event once Qt has it. A derived event must keep its
  // wrapper: detaching it would let the wrapper go while the event still
  // points at it.
  const bool detachesItself =
      dynamic_cast<q3::QCustomEvent*>(event) || (w->cls->clearBack && !(w->flags & sipSimpleWrapper));
  if (applicationGoing) return;
  sipTransfer(eventObject, true);
  if (!detachesItself) sipDetachAddress(event);
  QCoreApplication::postEvent(receiver, event);
}

}  // namespace qtc

PyTypeObject* sipQEventSubClassConvertor(void* p) {
  const int t = qtc::eventType(static_cast<QEvent*>(p));
  PyTypeObject* cls = nullptr;
  bool fits = true;
  switch (t) {
    case Timer:
      cls = sipClass_QTimerEvent;
      fits = is<QTimerEvent>(p);
      break;
    case MouseButtonPress:
    case MouseButtonRelease:
    case MouseButtonDblClick:
    case MouseMove:
      cls = sipClass_QMouseEvent;
      fits = is<QMouseEvent>(p);
      break;
    case KeyPress:
    case KeyRelease:
      cls = sipClass_QKeyEvent;
      fits = is<QKeyEvent>(p);
      break;
    case FocusIn:
    case FocusOut:
      cls = sipClass_QFocusEvent;
      fits = is<QFocusEvent>(p);
      break;
    case Paint:
      cls = sipClass_QPaintEvent;
      fits = is<QPaintEvent>(p);
      break;
    case Move:
      cls = sipClass_QMoveEvent;
      fits = is<QMoveEvent>(p);
      break;
    case Resize:
      cls = sipClass_QResizeEvent;
      fits = is<QResizeEvent>(p);
      break;
    case Show:
      cls = sipClass_QShowEvent;
      fits = is<QShowEvent>(p);
      break;
    case Hide:
      cls = sipClass_QHideEvent;
      fits = is<QHideEvent>(p);
      break;
    case Close:
      cls = sipClass_QCloseEvent;
      fits = is<QCloseEvent>(p);
      break;
    case DragEnter:
      cls = sipClass_QDragEnterEvent;
      fits = is<QDragEnterEvent>(p);
      break;
    case DragMove:
      cls = sipClass_QDragMoveEvent;
      fits = is<QDragMoveEvent>(p);
      break;
    case DragLeave:
      cls = sipClass_QDragLeaveEvent;
      fits = is<QDragLeaveEvent>(p);
      break;
    case Drop:
      cls = sipClass_QDropEvent;
      fits = is<QDropEvent>(p);
      break;
    case ContextMenu:
      cls = sipClass_QContextMenuEvent;
      fits = is<QContextMenuEvent>(p);
      break;
    default: cls = t >= User ? sipClass_QCustomEvent : sipClass_QEvent; break;
  }
  return fits ? cls : sipClass_QEvent;
}

bool sipQtcEventReachesPython(const QEvent* e) {
  if (dynamic_cast<const q3::QCustomEvent*>(e)) return true;
  return fromQt6(e->type()) != q3::NotDelivered && !q3::QApplication::childEventTaken(e);
}

bool sipQtcFilterResult(const QEvent* e, bool taken) { return taken && !q3::QApplication::passTakenChildEvent(e); }

PyObject* sipQtcWrapEvent(QEvent* e) {
  if (!e) Py_RETURN_NONE;
  PyTypeObject* cls = sipQEventSubClassConvertor(e);
  if (cls == sipClass_QFocusEvent) qtc::noteFocusReason(static_cast<QFocusEvent*>(e)->reason());
  return sipMapCppToSelfTemp(e, cls);
}

PyObject* sipQDropEvent_pos(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QDropEvent* e = nullptr;
  if (!sipParseSelf(&rec, self, args, nargs, sipClass_QDropEvent, &e)) return sipNoMethod(&rec, "QDropEvent", "pos");
  if (QPoint* own = qtc::dropPoint(e)) return sipWrapMember(own, sipClass_QPoint, self, args);
  return sipWrapNew(new QPoint(e->position().toPoint()), sipClass_QPoint);
}
