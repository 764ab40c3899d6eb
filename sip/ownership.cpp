// Ownership: who deletes a native object, and what becomes of a wrapper when
// its instance or its object goes.
//
// Overview: a PythonOwned object is deleted when its wrapper goes; a
// NativeOwned wrapper keeps its instance alive until native code lets go
// (sipTransfer moves an object between the two). A wrapper is detached when
// its object dies (its QPointer guard, or the derived class's destructor),
// after which a use raises RuntimeError instead of reaching freed memory.
//
// Implementation: the shared __del__ (a C finalizer while the class keeps it)
// takes the wrapper out of the dying instance, and out of its dict, at once; a Python-owned wrapper
// that a cached bound method keeps alive stays in the address map as an
// orphan, whose ownership a new instance of the object takes over. A member's
// wrapper holds its holder's wrapper and is detached with it.
//
// Life cycle: a wrapper is owned by its instance (and the instance dict,
// once Python has seen it) and by any cached bound method; a NativeOwned
// wrapper owns a reference to its instance, which the collector need not walk
// meanwhile (holdForNative).
// Released inside a call from Qt, a QObject is deleted once that is safe
// (sipDeleteWhenSafe).
//
// Concurrency: runs with the interpreter lock held; native destructors run
// with it released, except those of classes marked sipLeafRelease.
#include "sip/sip.h"
#include "sip/safedelete.h"
#include "sip/runtime_p.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <new>

using namespace sipRuntime;

namespace sipRuntime {

void releaseNative(sipThisType* w, void* ptr) {
  const sipClassDef* cls = w->cls;
  if (!cls->release) return;
  // The application object is not deleted from its own loop; its release
  // waits for the outermost level itself (see sipDeferToOutermost).
  if (QObject* o = guarded(w); o && sipCallbackDepth() > 0 && o != QCoreApplication::instance()) {
    // Released inside a call from Qt: Qt may still be running the object
    // (its own signal or event handler), so it goes once control returns
    // to the event loop, or to the program's own code.
    sipDeleteWhenSafe(o);
    return;
  }
  // Released by a worker thread, an object that lives on the application's
  // thread goes there, where its events and timers are.
  if (QObject* o = guarded(w); o && o->thread() != QThread::currentThread()) {
    o->deleteLater();
    return;
  }
  int flags = w->flags;
  if (cls->extra && (cls->extra->flags & sipLeafRelease)) {
    try {
      cls->release(ptr, flags);
    } catch (...) {
    }
    return;
  }
  PyThreadState* ts = PyEval_SaveThread();
  try {
    cls->release(ptr, flags);
  } catch (...) {
    // A destructor that throws cannot be reported anywhere useful.
  }
  sipTakeLock(ts);
  if (sipOutermostWorkPending) sipScheduleOutermostWork();
}

void holdForNative(const sipThisType* w, PyObject* inst) {
  Py_INCREF(inst);
  const sipExtraType* extra = w->cls->extra;
  if (extra && (extra->flags & sipUntrackedWhileHeld) && PyObject_GC_IsTracked(inst)) PyObject_GC_UnTrack(inst);
}

void releaseFromNative(PyObject* inst) {
  if (Py_REFCNT(inst) > 1 && !PyObject_GC_IsTracked(inst)) PyObject_GC_Track(inst);
  Py_DECREF(inst);
}

void wrapperDealloc(PyObject* obj) {
  auto* w = reinterpret_cast<sipThisType*>(obj);
  void* ptr = w->cppPtr;
  if (ptr && !(w->flags & sipIndirectPointer) && !guardDead(w)) {
    if (!(w->flags & sipSimpleWrapper) && w->cls->clearBack) w->cls->clearBack(ptr);
    if (w->flags & sipPythonOwned) {
      mapRemove(w);
      releaseNative(w, ptr);
    }
  }
  sipDeleteThis(w);
}

}  // namespace sipRuntime

namespace {

bool isWrapper(PyObject* obj) { return Py_TYPE(obj)->tp_dealloc == wrapperDealloc; }

// Takes "sipThis" out of the dying instance's attributes when it holds a
// wrapper, so a dict Python kept no longer shows one; anything else Python
// code put there stays.
void forgetReadable(PyObject* inst) {
  PyObject* v = _PyObject_GenericGetAttrWithDict(inst, sipThisName, nullptr, 1);
  if (v && isWrapper(v) && PyObject_GenericSetAttr(inst, sipThisName, nullptr) < 0) PyErr_Clear();
  Py_XDECREF(v);
  if (PyErr_Occurred()) PyErr_Clear();
}

// Detaches the wrapper of an instance that goes, whose reference `w` the
// caller has taken over from the instance.
void detachWrapper(sipThisType* w) {
  // Kept alive by a cached bound method, a Python-owned wrapper stays in
  // the map as an orphan: lookups never return its dead instance, but a
  // new instance made for the object takes over its ownership.
  if (Py_REFCNT(w) <= 1 || !(w->flags & sipPythonOwned) || !w->cppPtr) mapRemove(w);
  // The native object keeps its back-pointer until the wrapper goes (its
  // dealloc clears it): a call from Qt meanwhile finds the wrapper without
  // an instance, so it runs Qt's code, and an abstract function reports
  // that it has no Python method.
  PyObject* self = w->sipSelf;
  w->sipSelf = nullptr;
  if (w->flags & sipNativeOwned) {
    w->flags &= ~sipNativeOwned;
    if (self) releaseFromNative(self);
  }
  Py_DECREF(w);
}

// The shared __del__: detach the wrapper from the dying instance at once, so
// a cached bound method that outlives it never reaches a freed instance.
void detachInstance(PyObject* inst) {
  auto* o = reinterpret_cast<sipInstanceObject*>(inst);
  sipThisType* w = o->wrapper;
  if (!w) return;
  o->wrapper = nullptr;
  if (w->flags & sipDictShown) forgetReadable(inst);
  detachWrapper(w);
}

PyObject* sharedDel(PyObject*, PyObject* inst) {
  if (!PyObject_TypeCheck(inst, &sipWrapper_Type)) {
    PyErr_SetString(PyExc_TypeError, "__del__() argument must be a wrapped instance");
    return nullptr;
  }
  detachInstance(inst);
  Py_RETURN_NONE;
}

}  // namespace

namespace sipRuntime {

// tp_finalize of the classes whose __del__ is still the shared one: what
// calling it does, without the lookup and the call of a Python-level
// method. A class that gets a __del__ of its own is given CPython's
// finalizer again by the interpreter, which then calls that method.
void sharedFinalize(PyObject* inst) {
  if (!PyErr_Occurred()) [[likely]] {
    detachInstance(inst);
    if (PyErr_Occurred()) PyErr_Clear();
    return;
  }
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  detachInstance(inst);
  PyErr_Restore(type, value, tb);
}

PyMethodDef delDef = {"__del__", sharedDel, METH_O, nullptr};

void detachGone(PyObject* inst) {
  auto* o = reinterpret_cast<sipInstanceObject*>(inst);
  sipThisType* w = o->wrapper;
  o->wrapper = nullptr;
  // Its references are gone: nothing is left to release.
  if (w->sipSelf == inst) {
    w->sipSelf = nullptr;
    w->flags &= ~sipNativeOwned;
  }
  detachWrapper(w);
}

// The wrappers of the object's members go with its own: they are detached
// (their holder's reference stays until they go themselves).
void detachMembers(sipThisType* w) {
  if (!w->more) return;
  while (sipThisType* m = w->more->members) {
    w->more->members = m->more->nextMember;
    m->more->nextMember = nullptr;
    m->cppPtr = nullptr;
  }
}

sipWrapperMore* moreOf(sipThisType* w) {
  if (!w->more) w->more = new (std::nothrow) sipWrapperMore();
  return w->more;
}

void freeMore(sipThisType* w) {
  if (!w->more) return;
  if (w->more->pySignals) sipFreePySignals(w);
  delete w->more;
  w->more = nullptr;
}

}  // namespace sipRuntime

sipThisType* sipGetWrapper(PyObject* inst) {
  return isInstance(inst) ? reinterpret_cast<sipInstanceObject*>(inst)->wrapper : nullptr;
}

void sipDetach(sipThisType* w) {
  mapRemove(w);
  w->cppPtr = nullptr;
  if (w->more && w->more->members) [[unlikely]]
    detachMembers(w);
  if (w->flags & sipNativeOwned) {
    w->flags &= ~sipNativeOwned;
    PyObject* self = w->sipSelf;
    w->sipSelf = nullptr;
    if (self) releaseFromNative(self);
  }
}

void sipDeleteThis(sipThisType* w) {
  mapRemove(w);
  if (sipThisType* owner = w->more ? w->more->owner : nullptr) [[unlikely]] {
    for (sipThisType** link = &owner->more->members; *link; link = &(*link)->more->nextMember) {
      if (*link == w) {
        *link = w->more->nextMember;
        break;
      }
    }
    w->more->owner = nullptr;
    Py_DECREF(owner);  // may release the holder, now that nothing refers to it
  }
  freeMore(w);
  PyTypeObject* t = Py_TYPE(w);
  t->tp_free(w);
  Py_DECREF(t);
}

[[gnu::noinline]] static void* noApplication(const sipClassDef* cls) {
  PyErr_Format(PyExc_RuntimeError, "%s needs a QApplication", cls->name);
  return nullptr;
}

[[gnu::noinline]] static void* deleted() {
  PyErr_SetString(PyExc_RuntimeError, "Underlying C/C++ object has been deleted");
  return nullptr;
}

void* sipGetCppPtr(sipThisType* w, PyTypeObject* cls) {
  void* p = w->cppPtr;
  if (!p) return deleted();
  if (w->flags & sipIndirectPointer) {
    p = *static_cast<void**>(p);
    if (!p) return deleted();
  }
  if (guardDead(w)) {
    sipDetach(w);
    return deleted();
  }
  const sipClassDef* c = w->cls;
  if ((c->checks & sipNeedsApplication) && !QCoreApplication::instance()) return noApplication(c);
  if (*c->classVar == cls || !c->extra || !c->extra->cast) return p;
  void* r = c->extra->cast(p, cls);
  if (!r) PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", cls->tp_name);
  return r;
}

void* sipGetComplexCppPtr(sipThisType* w, PyTypeObject* cls) {
  if (w->flags & sipSimpleWrapper) {
    PyErr_SetString(PyExc_RuntimeError,
                    "No access to protected functions or signals for object not created from Python");
    return nullptr;
  }
  return sipGetCppPtr(w, cls);
}

void* sipConvertToCpp(PyObject* inst, PyTypeObject* cls, int* iserr) {
  if (inst == Py_None) return nullptr;
  sipThisType* w = sipGetWrapper(inst);
  if (!w) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_AttributeError, "sipThis");
    *iserr = 1;
    return nullptr;
  }
  void* p = sipGetCppPtr(w, cls);
  if (!p) *iserr = 1;
  return p;
}

PyObject* sipWrapMember(void* member, PyTypeObject* cls, PyObject* self, PyObject* const* args) {
  sipThisType* owner = self ? reinterpret_cast<sipThisType*>(self) : sipGetWrapper(args[0]);
  if (!owner || !owner->cppPtr || guardDead(owner)) {
    deleted();
    return nullptr;
  }
  // Not entered in the address map: the member shares addresses with other
  // objects' wrappers, and no lookup may find it once its holder is gone.
  PyObject* inst = sipNewCppToSelf(member, cls, sipSimpleWrapper);
  sipThisType* w = inst ? sipGetWrapper(inst) : nullptr;
  if (!w) return inst;
  mapRemove(w);
  sipWrapperMore* more = moreOf(w);
  sipWrapperMore* holder = moreOf(owner);
  if (!more || !holder) {
    // Without the links the member could outlive its holder's object.
    w->cppPtr = nullptr;
    Py_DECREF(inst);
    return PyErr_NoMemory();
  }
  more->owner = reinterpret_cast<sipThisType*>(Py_NewRef(owner));
  more->nextMember = holder->members;
  holder->members = w;
  return inst;
}

void sipTransfer(PyObject* inst, bool toNative) {
  if (!inst || inst == Py_None) return;
  sipThisType* w = sipGetWrapper(inst);
  if (!w) {
    PyErr_Clear();
    return;
  }
  if (toNative) {
    w->flags &= ~sipPythonOwned;
    if (!(w->flags & sipNativeOwned)) {
      w->flags |= sipNativeOwned;
      holdForNative(w, inst);
    }
  } else {
    w->flags |= sipPythonOwned;
    if (w->flags & sipNativeOwned) {
      w->flags &= ~sipNativeOwned;
      releaseFromNative(inst);
    }
  }
}
