// QApplication's wrapper: the argument list that Qt consumes in place, the
// hooks around construction and the event loop, SystemExit from a callback,
// and the release that leaves the top-level widgets to the application.
//
// Life cycle: the argument block and its strings are made once per
// application and never freed (Qt keeps using them). A SystemExit raised in
// a call from Qt is kept here until exec_loop has returned and raises it.
// Concurrency: GUI thread.
#include "qt/core/qapplication.h"

#include "qt/core/module.h"
#include "qt/core/qevent.h"
#include "sip/guithread.h"
#include "sipclassbase.h"
#include "sipclass_QApplication.h"
#include "sipclass_QEvent.h"
#include "sipclass_QObject.h"
#include "sipclass_QWidget.h"
#include "sip_QApplication.h"

#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

namespace {

PyObject* pendingExit = nullptr;  // owned: the code of a SystemExit raised inside Qt

void exitFromCallback(PyObject* code) {
  Py_XSETREF(pendingExit, Py_NewRef(code));
  int status = code == Py_None ? 0 : PyLong_Check(code) ? int(PyLong_AsLong(code)) : 1;
  PyErr_Clear();
  QCoreApplication::exit(status);
}

/// Two halves of n pointers each, null-terminated: Qt's vector, and the order before Qt.
char** makeArgvFromList(PyObject* list, int n) {
  auto** block = new (std::nothrow) char*[2 * n + 2]();
  if (!block) return reinterpret_cast<char**>(PyErr_NoMemory());
  for (int i = 0; i < n; ++i) {
    PyObject* item = PyList_GET_ITEM(list, i);
    PyObject* bytes = PyUnicode_Check(item) ? PyUnicode_EncodeFSDefault(item)
                      : PyBytes_Check(item) ? Py_NewRef(item)
                                            : nullptr;
    if (!bytes) {
      if (!PyErr_Occurred())
        PyErr_Format(PyExc_TypeError, "argument %d of QApplication() must be a str, not %s", i, Py_TYPE(item)->tp_name);
      return nullptr;  // the block is left: Qt never saw it
    }
    block[i] = block[n + 1 + i] = strdup(PyBytes_AS_STRING(bytes));
    Py_DECREF(bytes);
  }
  return block;
}

bool removeConsumedArgs(PyObject* list, int n, char** block) {
  char** kept = block;
  Py_ssize_t index = 0;
  for (int i = 0; i < n; ++i) {
    if (*kept == block[n + 1 + i]) {
      ++kept;
      ++index;
    } else if (PySequence_DelItem(list, index) < 0) {
      return false;
    }
  }
  return true;
}

/// The option `name` of an argument list ("-platform x" or "-platform=x"), or null.
const char* optionValue(char** argv, int n, const char* name) {
  const size_t len = std::strlen(name);
  for (int i = 1; i < n; ++i) {
    if (std::strncmp(argv[i], name, len)) continue;
    if (argv[i][len] == '=') return argv[i] + len + 1;
    if (!argv[i][len] && i + 1 < n) return argv[i + 1];
  }
  return nullptr;
}

/// Why Qt's X11 platform would not start, or an empty string. Qt ends the
/// process when its platform cannot open the display, so the display is
/// tried first; other platforms (offscreen, fallback lists) are Qt's to judge.
std::string missingDisplay(char** argv, int n) {
  const char* platform = optionValue(argv, n, "-platform");
  if (!platform) platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) {
    if (std::strncmp(platform, "xcb", 3) || (platform[3] && platform[3] != ':')) return {};
  } else if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    return {};
  }
  const char* display = optionValue(argv, n, "-display");
  if (!display) display = std::getenv("DISPLAY");
  if (!display || !*display) return "cannot connect to the X display: DISPLAY is not set";
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  static void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
  auto open = x11 ? reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay")) : nullptr;
  auto close = x11 ? reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay")) : nullptr;
  if (!open || !close) return {};
  void* d = nullptr;
  PyThreadState* released = PyEval_SaveThread();
  d = open(display);
  if (d) close(d);
  sipTakeLock(released);
  if (d) return {};
  return std::string("cannot connect to the X display \"") + display + "\"";
}

/// Whether Qt is delivering events on this thread: a slot or handler, or
/// an event's own data let go (a custom event's, once delivered). Qt's
/// loop runs on GLib's default context (see hasPendingEvents).
bool insideEventDelivery() {
  using Depth = int (*)();
  static const auto depth = reinterpret_cast<Depth>(dlsym(RTLD_DEFAULT, "g_main_depth"));
  return sipCallbackDepth() > 0 || (depth && depth() > 0);
}

void destroyApplication(void* ptr);

/// The application goes once control is back in Python at the outermost
/// level; called without the interpreter lock.
void destroyLater(q3::QApplication* app) {
  PyGILState_STATE gs = sipEnsureLock();
  sipDeferToOutermost(destroyApplication, app);
  PyGILState_Release(gs);
}

void destroyApplication(void* ptr) {
  auto* app = static_cast<q3::QApplication*>(ptr);
  if (app != q3::applicationObject) return;  // went already (deleteLater, then released)
  // Qt's loop goes on with the application's dispatcher once this returns.
  if (insideEventDelivery() && sipCallbacksAllowed()) return destroyLater(app);
  if (sipCallbacksAllowed()) {
    // Qt destroys the top-level widgets with the application: their
    // wrappers must not delete them again.
    PyGILState_STATE gs = sipEnsureLock();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (sipThisType* wr = sipFindWrapper(w, sipClass_QWidget)) wr->flags &= ~sipPythonOwned;
    qtc::setApplicationGoing(true);
    PyGILState_Release(gs);
  }
  // Workers making or painting pixmaps, laying out text, ... finish first.
  sipApplicationEnds();
  delete app;
  sipApplicationGone();
}

void deleteApplicationLater(q3::QApplication* app) {
  if (sipCallbacksAllowed()) destroyLater(app);
}

}  // namespace

PyObject* sipNewQApplication(PyObject* self, PyObject* args) {
  void* ptr;
  int flags;
  if (sipGetPending(self, &ptr, &flags)) return sipCreateThis(self, ptr, &sipDef_QApplication, flags);
  PyObject* const* argv = &PyTuple_GET_ITEM(args, 0);
  sipParseRec rec;
  PyObject* list;
  if (!sipParseArgs(&rec, nullptr, argv, PyTuple_GET_SIZE(args), "T", &PyList_Type, &list))
    return sipNoCtor(&rec, "QApplication");
  sipRunOutermostWork();  // an application released from a slot goes first
  if (q3::applicationObject) {
    PyErr_SetString(PyExc_RuntimeError, "A QApplication object already exists");
    return nullptr;
  }
  const int n = int(PyList_GET_SIZE(list));
  char** block = makeArgvFromList(list, n);
  if (!block) return nullptr;
  if (const std::string why = missingDisplay(block, n); !why.empty()) {
    PyErr_Format(PyExc_RuntimeError,
                 "QApplication: %s (to run without one, set QT_QPA_PLATFORM=offscreen or start the "
                 "program under Xvfb, as qthost's scripts/with-display does)",
                 why.c_str());
    return nullptr;
  }
  qtc::setApplicationGoing(false);
  static int* argc = new int(0);
  *argc = n;
  q3::QApplication* app = nullptr;
  SIP_NATIVE(app = sipNewDerivedQApplication(*argc, block));
  app->deferredDelete = deleteApplicationLater;
  sipQtcApp = app;
  // destroyed() can also be emitted from Python (a timer or connection to
  // the signal): only the application's own end, which comes after its
  // destructor has let go of applicationObject, counts.
  QObject::connect(app, &QObject::destroyed, [app] {
    if (q3::applicationObject == app) return;
    sipQtcApp = nullptr;
    sipGuiThread.store(nullptr, std::memory_order_relaxed);
  });
  // GUI objects' methods are called on this thread from now on.
  sipGuiThread.store(__builtin_thread_pointer(), std::memory_order_relaxed);
  sipQtcMakeGuiGlobals();
  sipSetExitHandler(exitFromCallback);
  // Plug-ins are loaded from Qt's own paths: the current directory may be anyone's.
  if (!removeConsumedArgs(list, n, block)) PyErr_Clear();
  sipCallHook("__qtcQAppHook__");
  PyObject* r = sipCreateThis(self, static_cast<QApplication*>(app), &sipDef_QApplication, sipPythonOwned);
  if (r) sipSetPyThisQApplication(app, sipGetWrapper(self));
  return r;
}

void sipReleaseQApplication(void* ptr, int) {
  auto* app = static_cast<q3::QApplication*>(static_cast<QApplication*>(ptr));
  // Released while Qt delivers events (from a slot or handler, or with an
  // event's data): the loop doing it (a dialog's, a menu's, processEvents)
  // still runs on the application's dispatcher, so destroyApplication waits.
  destroyApplication(app);
}

PyObject* sipQApplication_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* cpp;
  if (!sipParseArgs(&rec, self, args, nargs, "m", sipClass_QApplication, &cpp))
    return sipNoMethod(&rec, "QApplication", "exec_loop");
  sipCallHook("__qtcPreEventLoopHook__");
  int rc = 0;
  SIP_NATIVE(rc = QApplication::exec());
  sipCallHook("__qtcPostEventLoopHook__");
  if (pendingExit) {
    PyObject* code = pendingExit;
    pendingExit = nullptr;
    PyErr_SetObject(PyExc_SystemExit, code);
    Py_DECREF(code);
    return nullptr;
  }
  return PyLong_FromLong(rc);
}

PyObject* sipQApplication_sendEvent(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QObject* receiver;
  QEvent* event;
  if (!sipParseArgs(&rec, nullptr, args, nargs, "J0J0", sipClass_QObject, &receiver, sipClass_QEvent, &event))
    return sipNoMethod(&rec, "QApplication", "sendEvent");
  if (!QCoreApplication::instance() || !receiver || !event) Py_RETURN_FALSE;
  // A sent event runs the receiver's handlers at once, on this thread.
  if (sipOffGuiThreadFor(args[0])) return sipRefuseOffGuiThreadFor(args[0], "QApplication", "sendEvent");
  bool r = false;
  const qtc::Sending sending(event);
  SIP_NATIVE(r = QCoreApplication::sendEvent(receiver, event));
  return PyBool_FromLong(r);
}
