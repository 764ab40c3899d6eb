// Wrapping: Python instances for native objects.
//
// Overview: an instance is made for an object Python constructs (the class's
// create function, which the class module's __init__ calls) or for one Qt
// hands over (sipNewCppToSelf, and sipMapCppToSelf when the address map has
// none yet); either way its wrapper is kept in the instance, which Python
// reads as its attribute "sipThis", and entered in the address map.
//
// Implementation: to wrap an existing object the class is instantiated with
// the object pending, and the create function takes it (sipGetPending)
// instead of constructing one. A class whose __init__ is still the class
// module's own skips that call: the instance is made and the wrapper attached
// directly.
//
// Life cycle: a wrapper is owned by its instance (and the instance dict,
// once Python has seen it) and by any cached bound method; a NativeOwned wrapper owns a reference to its instance. The
// wrappers sipMapCppToSelfTemp makes are detached when their sipTempScope
// ends.
//
// Concurrency: runs with the interpreter lock held; the pending object is per
// thread, since instantiating a Python class runs bytecode and may switch
// threads.
#include "sip/sip.h"
#include "sip/runtime_p.h"

#include <QObject>
#include <QPointer>

#include <new>
#include <vector>

using namespace sipRuntime;

namespace {

struct Pending {
  void* ptr = nullptr;
  int flags = 0;
  PyTypeObject* cls = nullptr;  // borrowed while the wrap runs
};
thread_local Pending tlsPending;

thread_local std::vector<PyObject*> tlsTemps;  // owned references
thread_local int tlsScopeDepth = 0;

}  // namespace

namespace sipRuntime {

// tp_init of the classes whose __init__ is still the class module's, which
// only passes the arguments on to the class's create function: the same
// call without a Python frame. Anything else (keywords, an instance of a
// class that inherited this slot) runs the __init__ the class finds.
int moduleInitSlot(PyObject* self, PyObject* args, PyObject* kwds) {
  PyTypeObject* t = Py_TYPE(self);
  const sipClassDef* e = entryOf(t);
  if (!e || *e->classVar != t || !e->moduleInit || (kwds && PyDict_GET_SIZE(kwds))) {
    static PyObject* initName = PyUnicode_InternFromString("__init__");
    PyObject* init = _PyType_Lookup(t, initName);  // borrowed
    if (!init) {
      PyErr_SetObject(PyExc_AttributeError, initName);
      return -1;
    }
    Py_INCREF(init);
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    PyObject* full = PyTuple_New(n + 1);
    if (!full) {
      Py_DECREF(init);
      return -1;
    }
    PyTuple_SET_ITEM(full, 0, Py_NewRef(self));
    for (Py_ssize_t i = 0; i < n; ++i) PyTuple_SET_ITEM(full, i + 1, Py_NewRef(PyTuple_GET_ITEM(args, i)));
    PyObject* r = PyObject_Call(init, full, kwds);
    Py_DECREF(full);
    Py_DECREF(init);
    if (!r) return -1;
    Py_DECREF(r);
    return 0;
  }
  PyObject* r = e->create(self, args);
  if (!r) return -1;
  Py_DECREF(r);
  return 0;
}

}  // namespace sipRuntime

bool sipGetPending(PyObject* self, void** ptr, int* flags) {
  Pending& p = tlsPending;
  if (!p.ptr || Py_TYPE(self) != p.cls) return false;
  *ptr = p.ptr;
  *flags = p.flags;
  p.ptr = nullptr;  // taken once
  return true;
}

PyObject* sipCreateThis(PyObject* inst, void* ptr, const sipClassDef* cls, int flags) {
  bool instance = isInstance(inst);
  sipThisType* attached = instance ? reinterpret_cast<sipInstanceObject*>(inst)->wrapper : nullptr;
  if (attached || !cls->wrapperType || !instance) {
    if (flags & sipPythonOwned) {
      // Deleted before the refusal is raised: the deletion reaches Python
      // code (the event filters of the object's parent).
      sipPendingError lookupError;
      sipThisType tmp{};
      tmp.cls = cls;
      tmp.flags = flags;
      releaseNative(&tmp, ptr);
    }
    if (attached || !PyErr_Occurred())
      PyErr_SetString(PyExc_TypeError, attached    ? "Cannot sub-class from more than one wrapped class"
                                       : !instance ? "the object is not an instance of a wrapped class"
                                                   : "class is not registered");
    return nullptr;
  }
  auto* w = PyObject_New(sipThisType, cls->wrapperType);
  if (!w) return nullptr;
  w->cppPtr = ptr;
  w->flags = flags & ~sipDictShown;
  w->inMap = false;
  w->sipSelf = inst;
  w->more = nullptr;
  w->cls = cls;
  reinterpret_cast<sipInstanceObject*>(inst)->wrapper = w;
  if (flags & sipNativeOwned) {
    w->flags &= ~sipPythonOwned;
    holdForNative(w, inst);
  }
  if (objectClass && !(flags & sipIndirectPointer) && PyObject_TypeCheck(inst, objectClass) && cls->extra &&
      cls->extra->cast) {
    if (auto* o = static_cast<QObject*>(cls->extra->cast(ptr, objectClass))) {
      if (sipWrapperMore* more = moreOf(w)) {
        more->guard = o;
        more->guarded = true;
      }
    }
  }
  if (!(flags & sipIndirectPointer)) mapAdd(w);
  Py_RETURN_NONE;
}

// sipNewCppToSelf; `*attached` is set when the instance was made here with
// the wrapper of `ptr` attached.
static PyObject* newCppToSelf(void* ptr, PyTypeObject* cls, int flags, bool* attached) {
  if (!ptr) {
    PyErr_SetString(PyExc_RuntimeError, "Attempt to create a Python instance for a NULL pointer");
    return nullptr;
  }
  // The common case, a registered class whose __init__ is still the class
  // module's: make the instance and attach the wrapper directly, which is
  // what that __init__ would do through sipCallCtor.
  if (const sipClassDef* e = entryOf(cls); e && e->moduleInit && *e->classVar == cls) {
    static PyObject* initName = PyUnicode_InternFromString("__init__");
    if (_PyType_Lookup(cls, initName) == e->moduleInit) {
      static PyObject* noArgs = PyTuple_New(0);
      PyObject* inst = cls->tp_new(cls, noArgs, nullptr);
      if (!inst) return nullptr;
      PyObject* r = sipCreateThis(inst, ptr, e, flags);
      if (!r) {
        Py_DECREF(inst);
        return nullptr;
      }
      Py_DECREF(r);
      *attached = true;
      return inst;
    }
  }
  Pending saved = tlsPending;
  tlsPending = Pending{ptr, flags, cls};
  PyObject* inst = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(cls));
  tlsPending = saved;
  return inst;
}

PyObject* sipNewCppToSelf(void* ptr, PyTypeObject* cls, int flags) {
  bool attached = false;
  return newCppToSelf(ptr, cls, flags, &attached);
}

// A new instance for an object whose wrapper lost its instance: the new one
// takes over the ownership, so the object lives exactly as long as Python
// can reach it.
static PyObject* adopt(sipThisType* orphan, void* ptr, PyTypeObject* cls) {
  int flags = orphan->flags | sipSimpleWrapper;
  Py_INCREF(orphan);
  mapRemove(orphan);
  orphan->flags &= ~sipPythonOwned;
  PyObject* inst = sipNewCppToSelf(ptr, cls, flags);
  sipThisType* w = inst ? sipGetWrapper(inst) : nullptr;
  if (w && w->cppPtr == ptr) {
    // The object, alive, no longer points back to the orphan, which may now go.
    if (!(orphan->flags & (sipSimpleWrapper | sipIndirectPointer)) && orphan->cls->clearBack)
      orphan->cls->clearBack(orphan->cppPtr);
    orphan->cppPtr = nullptr;
    detachMembers(orphan);  // they kept the object alive through the orphan
  } else {
    orphan->flags = flags & ~sipSimpleWrapper;  // still the orphan's to delete
    mapAdd(orphan);
  }
  Py_DECREF(orphan);
  return inst;
}

PyObject* sipMapCppToSelf(void* ptr, PyTypeObject* cls) {
  if (!ptr) Py_RETURN_NONE;
  sipThisType* orphan = nullptr;
  if (sipThisType* w = mapFind(ptr, cls, &orphan)) return Py_NewRef(w->sipSelf);
  if (orphan && (orphan->flags & sipPythonOwned)) return adopt(orphan, ptr, cls);
  return sipNewCppToSelf(ptr, cls, sipSimpleWrapper);
}

// The most derived class a convertor knows for the object at ptr, else cls.
static PyTypeObject* subClassOf(void* ptr, PyTypeObject* cls) {
  if (ptr) {
    for (const SubClassConvertor& c : subClassConvertors) {
      if (PyType_IsSubtype(cls, c.base)) {
        if (PyTypeObject* sub = c.convert(ptr)) cls = sub;
        break;
      }
    }
  }
  return cls;
}

PyObject* sipMapCppToSelfSubClass(void* ptr, PyTypeObject* cls) { return sipMapCppToSelf(ptr, subClassOf(ptr, cls)); }

PyObject* sipMapCppToSelfTemp(void* ptr, PyTypeObject* cls) {
  if (!ptr) Py_RETURN_NONE;
  if (sipThisType* w = mapFind(ptr, cls)) return Py_NewRef(w->sipSelf);
  PyObject* inst = sipNewCppToSelf(ptr, cls, sipSimpleWrapper);
  if (inst && tlsScopeDepth > 0) tlsTemps.push_back(Py_NewRef(inst));
  return inst;
}

PyObject* sipMapCppToSelfSubClassTemp(void* ptr, PyTypeObject* cls) {
  return sipMapCppToSelfTemp(ptr, subClassOf(ptr, cls));
}

sipTempScope::sipTempScope() : mark_(static_cast<int>(tlsTemps.size())) { ++tlsScopeDepth; }

sipTempScope::~sipTempScope() {
  --tlsScopeDepth;
  while (static_cast<int>(tlsTemps.size()) > mark_) {
    PyObject* inst = tlsTemps.back();
    tlsTemps.pop_back();
    // Python may have kept the argument, or only one of its bound methods
    // (which holds the wrapper, not the instance): neither may reach the
    // object after the call.
    if (sipThisType* w = sipGetWrapper(inst)) sipDetach(w);
    Py_DECREF(inst);
  }
}

PyObject* sipNewAbstract(PyObject* self, const sipClassDef* cls) {
  void* ptr;
  int flags;
  if (sipGetPending(self, &ptr, &flags)) return sipCreateThis(self, ptr, cls, flags);
  PyErr_Format(PyExc_TypeError, "%s is an abstract class and cannot be explicitly instanciated", cls->name);
  return nullptr;
}

PyObject* sipWrapNew(void* ptr, PyTypeObject* cls) {
  bool attached = false;
  PyObject* inst = newCppToSelf(ptr, cls, sipPythonOwned | sipSimpleWrapper, &attached);
  if (attached) [[likely]]
    return inst;
  sipThisType* w = inst ? sipGetWrapper(inst) : nullptr;
  if (w && w->cppPtr == ptr) return inst;
  // The wrap did not take the object: it is still ours to delete.
  const sipClassDef* e = entryOf(cls);
  if (e && e->release) {
    sipThisType tmp{};
    tmp.cls = e;
    tmp.flags = sipPythonOwned | sipSimpleWrapper;
    releaseNative(&tmp, ptr);
  }
  if (inst) {
    Py_DECREF(inst);
    if (!PyErr_Occurred()) PyErr_Format(PyExc_TypeError, "%s.__init__() did not wrap the object", cls->tp_name);
  }
  return nullptr;
}
