// QTimer's single shots (see qtimer.h).
//
// A shot to a Python callable is a small QObject that owns the callable: Qt's
// single-shot timer calls it once on the GUI thread, and it deletes itself
// after the call, or at the application's end when the shot never came.
#include "qt/core/qtimer.h"

#include <QCoreApplication>

namespace {

class PythonShot : public QObject {
 public:
  explicit PythonShot(PyObject* callable) : callable_(Py_NewRef(callable)) {}
  ~PythonShot() override { drop(); }

  void fire() {
    if (callable_ && sipCallbacksAllowed()) {
      PyGILState_STATE gs = PyGILState_Ensure();
      {
        sipCallbackScope scope;
        PyObject* r = PyObject_CallNoArgs(callable_);
        if (r) Py_DECREF(r);
        else sipReportCallbackError();
        Py_CLEAR(callable_);
      }
      PyGILState_Release(gs);
    }
    deleteLater();
  }

 private:
  void drop() {
    if (!callable_ || !sipCallbacksAllowed()) return;  // the interpreter is gone: nothing to release
    PyGILState_STATE gs = PyGILState_Ensure();
    Py_CLEAR(callable_);
    PyGILState_Release(gs);
  }

  PyObject* callable_;  // owned until the shot fires
};

}  // namespace

namespace qtc {

void singleShot(int ms, QObject* receiver, const char* member) { QTimer::singleShot(ms, receiver, member); }

void singleShot(int ms, PyObject* callable) {
  auto* shot = new PythonShot(callable);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (shot->thread() != app->thread()) shot->moveToThread(app->thread());
    QObject::connect(app, &QCoreApplication::aboutToQuit, shot, &QObject::deleteLater);
  }
  QTimer::singleShot(ms, shot, [shot] { shot->fire(); });
}

}  // namespace qtc
