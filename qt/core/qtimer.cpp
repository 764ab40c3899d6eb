// QTimer's single shots (see qtimer.h).
//
// A shot to a Python callable is a small QObject that owns the callable: Qt's
// single-shot timer calls it once on the GUI thread, and it deletes itself
// after the call, or at the application's end when the shot never came. A
// shot to a receiver's Python signal is the same, holding the receiver weakly
// as a connection does.
#include "qt/core/qtimer.h"

#include <QCoreApplication>

#include <memory>

#include "sip/proxy.h"

namespace {

class PythonShot : public QObject {
 public:
  explicit PythonShot(PyObject* callable) : callable_(Py_NewRef(callable)) {}
  ~PythonShot() override { drop(); }

  void fire() {
    if (callable_ && sipCallbacksAllowed()) {
      PyGILState_STATE gs = sipEnsureLock();
      {
        sipCallbackScope scope;
        PyObject* r = PyObject_CallNoArgs(callable_);
        if (r)
          Py_DECREF(r);
        else
          sipReportCallbackError();
        Py_CLEAR(callable_);
      }
      PyGILState_Release(gs);
    }
    deleteLater();
  }

 private:
  void drop() {
    if (!callable_ || !sipCallbacksAllowed()) return;  // the interpreter is gone: nothing to release
    PyGILState_STATE gs = sipEnsureLock();
    Py_CLEAR(callable_);
    PyGILState_Release(gs);
  }

  PyObject* callable_;  // owned until the shot fires
};

/// A shot that emits a Python signal of its receiver, if it is still there.
class SignalShot : public QObject {
 public:
  SignalShot() : slot_(new sipSlot) {}
  ~SignalShot() override { drop(); }

  /// With the lock held.
  bool set(PyObject* receiver, const char* member) { return slot_->setSignal(receiver, member); }

  void fire() {
    if (slot_ && sipCallbacksAllowed()) {
      PyGILState_STATE gs = sipEnsureLock();
      {
        sipCallbackScope scope;
        PyObject* none = PyTuple_New(0);
        if (!none || sipEmitToSlot(slot_.get(), none) < 0) sipReportCallbackError();
        Py_XDECREF(none);
        slot_.reset();
      }
      PyGILState_Release(gs);
    }
    deleteLater();
  }

 private:
  void drop() {
    if (!slot_) return;
    if (!sipCallbacksAllowed()) {
      (void)slot_.release();  // the interpreter is gone: nothing to release
      return;
    }
    PyGILState_STATE gs = sipEnsureLock();
    slot_.reset();
    PyGILState_Release(gs);
  }

  std::unique_ptr<sipSlot> slot_;  // freed with the lock held
};

/// A shot made with the lock held, deleted with the application if it never fires.
template <class Shot>
void arm(int ms, Shot* shot) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (shot->thread() != app->thread()) shot->moveToThread(app->thread());
    QObject::connect(app, &QCoreApplication::aboutToQuit, shot, &QObject::deleteLater);
  }
  QTimer::singleShot(ms, shot, [shot] { shot->fire(); });
}

}  // namespace

namespace qtc {

void singleShot(int ms, PyObject* rx, const char* member) {
  sipThisType* w = sipGetWrapper(rx);
  auto* receiver = w ? static_cast<QObject*>(sipGetCppPtr(w, sipObjectClass())) : nullptr;
  if (!receiver) {
    PyErr_Clear();
    throw sipError{PyExc_RuntimeError, "Underlying C/C++ object has been deleted"};
  }
  if (member[0] != '9') {
    QTimer::singleShot(ms, receiver, member);
    return;
  }
  auto* shot = new SignalShot;
  const bool ok = shot->set(rx, member);
  if (!ok) {
    PyErr_Clear();
    delete shot;
    throw sipError{PyExc_TypeError, "the receiver cannot be held by a signal"};
  }
  arm(ms, shot);
}

void singleShot(int ms, PyObject* callable) { arm(ms, new PythonShot(callable)); }

}  // namespace qtc
