// The relays nested on one thread, and the overflow they unwind from.
//
// Overview: each delivery of a Qt signal into a Python slot (a proxy's) or
// into a native member (a bracketed connection's) is one relay of its
// thread's nest. Past sipRelayNest::kDepth nested relays the nest overflows
// (see proxy.h): no relay on the thread delivers until the innermost frame
// running at the overflow catches it, as a RecursionError.
//
// Implementation: the nest is plain thread-local data (relay_p.h), counted
// in and out inline by each relay. The overflow records the frames running
// (dispatch.cpp) and what it relayed; a count of the nests unwinding, over
// all threads, lets the return of every call into Qt see with one load
// whether there is anything to catch (sipAfterNative).
//
// Life cycle: a nest lives as long as its thread; the exception a slot
// raised (owned) is held from the overflow until it is caught.
//
// Concurrency: a nest is its thread's own; the count of unwinding nests is
// atomic. Python objects are touched with the interpreter lock held.
#include "sip/relay_p.h"
#include "sip/runtime_p.h"

#include <cstdio>

using namespace sipRuntime;

thread_local constinit RelayNest sipRuntime::tlsNest = {};

void sipRuntime::overflow(const char* signal, const QByteArray& slot, PyObject* error) {
  RelayNest& n = tlsNest;
  if (n.unwinding) {
    Py_XDECREF(error);
    return;
  }
  n.unwinding = true;
  n.frame = sipRuntime::frames;
  n.atEvent = sipRuntime::frameKinds & 1;
  std::snprintf(n.what, sizeof n.what, "%s to %s", signal, slot.constData());
  n.error = error;
  sipRelaysUnwinding.fetch_add(1, std::memory_order_relaxed);
}

namespace {
/// Ends the overflow: its exception is set; lock held.
void takeOverflow() {
  RelayNest& n = tlsNest;
  n.unwinding = false;
  sipRelaysUnwinding.fetch_sub(1, std::memory_order_relaxed);
  PyObject* cause = n.error;
  n.error = nullptr;
  if (cause && cause == n.raised) {
    // The nest's own, raised inside a slot and left unhandled: it goes on.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(cause)), cause);
    Py_DECREF(cause);
    return;
  }
  PyObject* e = PyObject_CallFunction(
      PyExc_RecursionError, "s", QByteArray("maximum recursion depth exceeded relaying ").append(n.what).constData());
  if (!e) {
    Py_XDECREF(cause);
    return;
  }
  if (cause) PyException_SetContext(e, cause);  // Python's own limit, reached in a slot
  n.raised = e;
  PyErr_SetObject(PyExc_RecursionError, e);
  Py_DECREF(e);
}
}  // namespace

PyObject* sipRuntime::takeRecursion() {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return value;
}

std::atomic<int> sipRelaysUnwinding{0};

void sipRuntime::relayFrameEnds() {
  RelayNest& n = tlsNest;
  if (!n.unwinding || n.frame != sipRuntime::frames || !sipCallbacksAllowed()) return;
  // No Python call between the frame and the overflow took it.
  PyGILState_STATE gs = sipEnsureLock();
  sipPendingError pending;
  takeOverflow();
  sipReportCallbackError();
  PyGILState_Release(gs);
}

bool sipAfterNative() {
  if (sipOutermostWorkPending) sipScheduleOutermostWork();
  RelayNest& n = tlsNest;
  if (!n.unwinding || n.atEvent || n.frame != sipRuntime::frames) return true;
  takeOverflow();
  return false;
}
