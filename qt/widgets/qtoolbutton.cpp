// The tool button's tool-bar constructors (see the header).
#include "qt/widgets/qtoolbutton.h"

#include "sip/proxy.h"

namespace qtc {
namespace {

void connect(PyObject* button, PyObject* receiver, const char* member) {
  PyObject* r = sipConnectRx(button, "2clicked()", receiver, member);
  if (r)
    Py_DECREF(r);
  else
    sipReportCallbackError();
}

}  // namespace

void connectClicked(PyObject* button, PyObject* callable) {
  PyGILState_STATE gs = sipEnsureLock();
  connect(button, callable, nullptr);
  PyGILState_Release(gs);
}

void connectClicked(PyObject* button, QObject* receiver, const char* member) {
  if (!receiver || !member || nativeMember(member)) return;  // made by the constructor itself
  PyGILState_STATE gs = sipEnsureLock();
  if (PyObject* rx = sipMapCppToSelf(receiver, sipObjectClass())) {
    connect(button, rx, member);
    Py_DECREF(rx);
  } else {
    sipReportCallbackError();
  }
  PyGILState_Release(gs);
}

}  // namespace qtc
