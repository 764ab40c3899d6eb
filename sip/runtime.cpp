// Wrappers, the address map, registration and attribute lookup on demand.
//
// Overview: the Python classes of the class module derive from
// `libsip.wrapper` (metaclass `libsip.wrappertype`). When ordinary lookup
// fails, both search the binding's sorted tables, the class's own first and
// then its bases depth first; bound methods are cached in the instance dict,
// enumeration values in the class dict. Each instance keeps its
// InstanceWrapper under "sipThis".
//
// Implementation: the metaclass carries a pointer to the class table entry,
// so finding a class's tables costs no scan. The address map is an
// open-addressing hash table from native address to a chain of wrappers; a
// lookup checks the wrapper's class and, for QObjects, a QPointer guard, so
// an address reused after an object died unseen never yields the old wrapper.
//
// Life cycle: the runtime owns the class objects registered in the class
// variables, the wrapper types and the module records' names and dicts; the
// atexit clean-up releases them and marks the runtime as not prepared. A
// wrapper is owned by its instance's dict and by any cached bound method; a
// NativeOwned wrapper owns a reference to its instance.
//
// Concurrency: everything runs with the interpreter lock held; the pending
// object is per thread, since instantiating a Python class runs bytecode and
// may switch threads.
#include "sip/sip.h"
#include "sip/safedelete.h"
#include "sip/runtime_p.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

struct Pending {
  void* ptr = nullptr;
  int flags = 0;
  PyTypeObject* cls = nullptr;  // borrowed while the wrap runs
};
thread_local Pending tlsPending;

thread_local std::vector<PyObject*> tlsTemps;  // owned references
thread_local int tlsScopeDepth = 0;

// The address map: native address -> chain of wrappers (linked through
// mapNext). Open addressing with linear probing and backward-shift removal,
// so entering and leaving an object costs no allocation once the table has
// grown to the live set; kept at most half full.
class AddressMap {
 public:
  // The chain head of `ptr`, or null when the address has no entry.
  sipThisType** find(void* ptr) {
    if (!slots_) return nullptr;
    for (size_t i = home(ptr);; i = (i + 1) & mask_) {
      if (slots_[i].key == ptr) return &slots_[i].chain;
      if (!slots_[i].key) return nullptr;
    }
  }
  // The chain head of `ptr`, made empty when the address had no entry;
  // valid until the next insert or erase.
  sipThisType** insert(void* ptr) {
    if ((used_ + 1) * 2 > capacity()) grow();
    size_t i = home(ptr);
    for (; slots_[i].key; i = (i + 1) & mask_)
      if (slots_[i].key == ptr) return &slots_[i].chain;
    slots_[i] = {ptr, nullptr};
    ++used_;
    return &slots_[i].chain;
  }
  struct Slot {
    void* key;
    sipThisType* chain;
  };
  // The entry of `ptr`, or null; valid until the next insert or erase.
  Slot* findSlot(void* ptr) {
    if (!slots_) return nullptr;
    for (size_t i = home(ptr);; i = (i + 1) & mask_) {
      if (slots_[i].key == ptr) return &slots_[i];
      if (!slots_[i].key) return nullptr;
    }
  }
  void erase(Slot* s) {
    size_t i = static_cast<size_t>(s - slots_);
    // Move back every later entry of the run that may live in the hole.
    for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
      size_t k = home(slots_[j].key);
      bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = {nullptr, nullptr};
    --used_;
  }

 private:
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t home(void* ptr) const {
    // Fibonacci hashing: native objects are aligned, so the low bits say little.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(ptr) * 0x9e3779b97f4a7c15ull) >> shift_);
  }
  void grow() {
    Slot* old = slots_;
    size_t oldCap = capacity();
    size_t cap = oldCap ? oldCap * 2 : 256;
    slots_ = new Slot[cap]();
    mask_ = cap - 1;
    shift_ = 64 - __builtin_ctzll(cap);
    used_ = 0;
    for (size_t i = 0; i < oldCap; ++i)
      if (old[i].key) *insert(old[i].key) = old[i].chain;
    delete[] old;
  }

  Slot* slots_ = nullptr;
  size_t mask_ = 0;
  int shift_ = 64;
  size_t used_ = 0;
};

// Constant-initialised, and never destroyed: wrappers may go after static destructors ran.
constinit AddressMap theAddressMap;
AddressMap& addressMap() { return theAddressMap; }

bool prepared = false;
sipModuleDef* moduleList = nullptr;
PyTypeObject* objectClass = nullptr;  // owned
PyObject* delFunction = nullptr;      // owned
PyObject* sipThisName = nullptr;      // owned, interned

struct SubClassConvertor {
  PyTypeObject* base;
  PyTypeObject* (*convert)(void*);
};
std::vector<SubClassConvertor> subClassConvertors;

void mapRemove(sipThisType* w) {
  if (!w->inMap) return;
  w->inMap = false;
  auto& map = addressMap();
  AddressMap::Slot* slot = map.findSlot(w->cppPtr);
  if (!slot) return;
  sipThisType** link = &slot->chain;
  while (*link && *link != w) link = &(*link)->mapNext;
  if (*link) *link = w->mapNext;
  w->mapNext = nullptr;
  if (!slot->chain) map.erase(slot);
}

void mapAdd(sipThisType* w) {
  auto& map = addressMap();
  sipThisType** head = map.insert(w->cppPtr);
  if (*head && (w->flags & sipPythonOwned)) {
    // A Python-owned object at an address that still has wrappers: the old
    // object died unnoticed, so its wrappers are stale. Detaching may drop
    // the map entry (and run Python code), so look it up afresh each time.
    for (sipThisType** f = map.find(w->cppPtr); f && *f; f = map.find(w->cppPtr)) sipDetach(*f);
    head = map.insert(w->cppPtr);
  }
  w->mapNext = *head;
  *head = w;
  w->inMap = true;
}

bool guardDead(const sipThisType* w) { return w->guard && w->guard->isNull(); }

// The live wrapper of `ptr` for class `cls`; `orphan` receives a wrapper whose
// instance died while a cached bound method kept it, which still owns the
// object and may hand it to a new instance.
sipThisType* mapFind(void* ptr, PyTypeObject* cls, sipThisType** orphan = nullptr) {
  sipThisType** head = addressMap().find(ptr);
  if (!head) return nullptr;
  for (sipThisType* w = *head; w;) {
    sipThisType* next = w->mapNext;
    if (guardDead(w)) {
      sipDetach(w);
    } else if (w->sipSelf) {
      if (PyObject_TypeCheck(w->sipSelf, cls)) return w;
    } else if (orphan && !*orphan && PyType_IsSubtype(*w->cls->classVar, cls)) {
      *orphan = w;
    }
    w = next;
  }
  return nullptr;
}

PyObject* instanceDict(PyObject* inst) {
  PyTypeObject* tp = Py_TYPE(inst);
  if (tp->tp_dictoffset > 0 && !(tp->tp_flags & Py_TPFLAGS_MANAGED_DICT)) [[likely]]
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(inst) + tp->tp_dictoffset);
  PyObject** dictPtr = _PyObject_GetDictPtr(inst);
  return dictPtr ? *dictPtr : nullptr;
}

void releaseNative(sipThisType* w, void* ptr) {
  const sipClassDef* cls = w->cls;
  if (!cls->release) return;
  // The application object is not deleted from its own loop; its release
  // waits for the outermost level itself (see sipDeferToOutermost).
  if (w->guard && !w->guard->isNull() && sipCallbackDepth() > 0 && w->guard->data() != QCoreApplication::instance()) {
    // Released inside a call from Qt: Qt may still be running the object
    // (its own signal or event handler), so it goes once control returns
    // to the event loop, or to the program's own code.
    sipDeleteWhenSafe(w->guard->data());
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
  PyEval_RestoreThread(ts);
  if (sipOutermostWorkPending) sipScheduleOutermostWork();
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

}  // namespace

// --- type objects -----------------------------------------------------------

struct sipWrapperTypeObject {
  PyHeapTypeObject super;
  const sipClassDef* entry;
};

extern PyTypeObject sipWrapperType_Type;
extern PyTypeObject sipWrapper_Type;
extern PyTypeObject sipVoidPtr_Type;

static const sipClassDef* entryOf(PyTypeObject* t) {
  if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) || !PyObject_TypeCheck((PyObject*)t, &sipWrapperType_Type)) return nullptr;
  return reinterpret_cast<sipWrapperTypeObject*>(t)->entry;
}

static int cmpName(const void* key, const void* item) {
  return std::strcmp(static_cast<const char*>(key), *static_cast<const char* const*>(item));
}

namespace {

struct Found {
  PyMethodDef* method = nullptr;
  const sipEnumDef* enumDef = nullptr;
};

bool searchClass(PyTypeObject* t, const char* name, Found* out, int depth) {
  if (depth > 64) return false;
  if (const sipClassDef* e = entryOf(t)) {
    const sipClassAttributes& a = e->attrs;
    if (a.nrMethods) {
      auto* m = static_cast<PyMethodDef*>(std::bsearch(name, a.methods, a.nrMethods, sizeof(PyMethodDef), cmpName));
      if (m) {
        out->method = m;
        return true;
      }
    }
    if (a.nrEnums) {
      auto* en = static_cast<const sipEnumDef*>(std::bsearch(name, a.enums, a.nrEnums, sizeof(sipEnumDef), cmpName));
      if (en) {
        out->enumDef = en;
        return true;
      }
    }
  }
  PyObject* bases = t->tp_bases;
  if (!bases) return false;
  for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(bases); i < n; ++i) {
    auto* b = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(bases, i));
    if (b == &sipWrapper_Type || b == &PyBaseObject_Type) continue;
    if (searchClass(b, name, out, depth + 1)) return true;
  }
  return false;
}

[[gnu::noinline]] PyObject* noAttribute(PyObject* name) {
  PyErr_SetObject(PyExc_AttributeError, name);
  return nullptr;
}

// The name as the tables spell it, or null (no error set) when no table can
// hold it: a name that is not valid UTF-8 (lone surrogates) or holds a NUL.
const char* tableName(PyObject* name) {
  Py_ssize_t n;
  const char* s = PyUnicode_AsUTF8AndSize(name, &n);
  if (!s) {
    PyErr_Clear();
    return nullptr;
  }
  return std::strlen(s) == static_cast<size_t>(n) ? s : nullptr;
}

PyObject* cacheEnum(PyTypeObject* cls, PyObject* name, const sipEnumDef* e) {
  PyObject* v = PyLong_FromLong(e->value);
  if (v && PyObject_SetAttr(reinterpret_cast<PyObject*>(cls), name, v) < 0) Py_CLEAR(v);
  return v;
}

// Python's own lookup of an instance attribute, with a miss returning null
// and no exception: a data descriptor of the class, then the instance dict,
// then any other class attribute. The classes of the class module keep
// their dict at a fixed offset; anything else takes the interpreter's path.
PyObject* normalGetattr(PyObject* obj, PyObject* name) {
  PyTypeObject* tp = Py_TYPE(obj);
  if (tp->tp_dictoffset <= 0 || (tp->tp_flags & Py_TPFLAGS_MANAGED_DICT) || !PyUnicode_CheckExact(name)) [[unlikely]]
    return _PyObject_GenericGetAttrWithDict(obj, name, nullptr, 1);
  PyObject* res = nullptr;
  PyObject* descr = _PyType_Lookup(tp, name);  // borrowed: held across the dict lookup below
  descrgetfunc get = nullptr;
  if (descr) {
    Py_INCREF(descr);
    get = Py_TYPE(descr)->tp_descr_get;
    if (get && PyDescr_IsData(descr)) goto call;
  }
  if (PyObject* dict = *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + tp->tp_dictoffset)) {
    Py_INCREF(dict);
    res = PyDict_GetItemWithError(dict, name);
    Py_XINCREF(res);
    Py_DECREF(dict);
    if (res || PyErr_Occurred()) {
      Py_XDECREF(descr);
      return res;
    }
  }
  if (!descr) return nullptr;
  if (!get) return descr;
call:
  res = get(descr, obj, reinterpret_cast<PyObject*>(tp));
  Py_DECREF(descr);
  if (!res && PyErr_ExceptionMatches(PyExc_AttributeError)) PyErr_Clear();
  return res;
}

PyObject* instanceGetattro(PyObject* obj, PyObject* name) {
  PyObject* res = normalGetattr(obj, name);
  if (res || PyErr_Occurred()) [[likely]]
    return res;
  const char* cname = tableName(name);
  Found f;
  if (!cname || !searchClass(Py_TYPE(obj), cname, &f, 0)) return noAttribute(name);
  if (f.enumDef) return cacheEnum(Py_TYPE(obj), name, f.enumDef);
  PyObject* dict = instanceDict(obj);
  sipThisType* w = sipGetWrapper(obj);
  if (!w || !dict) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_AttributeError, "sipThis");
    return nullptr;
  }
  PyObject* bound = PyCFunction_NewEx(f.method, reinterpret_cast<PyObject*>(w), nullptr);
  if (bound && PyDict_SetItem(dict, name, bound) < 0) Py_CLEAR(bound);
  return bound;
}

PyObject* typeGetattro(PyObject* obj, PyObject* name) {
  auto* cls = reinterpret_cast<PyTypeObject*>(obj);
  if (_PyType_Lookup(cls, name) || _PyType_Lookup(Py_TYPE(obj), name) || PyErr_Occurred())
    return PyType_Type.tp_getattro(obj, name);
  const char* cname = tableName(name);
  Found f;
  if (!cname || !searchClass(cls, cname, &f, 0)) return noAttribute(name);
  if (f.enumDef) return cacheEnum(cls, name, f.enumDef);
  // A method found through a class is a builtin without self; the runtime
  // keeps one per method rather than making one per lookup.
  static std::unordered_map<PyMethodDef*, PyObject*> unbound;
  PyObject*& fn = unbound[f.method];
  if (!fn && !(fn = PyCFunction_NewEx(f.method, nullptr, nullptr))) return nullptr;
  return Py_NewRef(fn);
}

bool isWrapper(PyObject* obj) { return Py_TYPE(obj)->tp_dealloc == wrapperDealloc; }

// The wrapper under "sipThis", taken out of the dict (a new reference), or
// null with the dict as it was. One lookup: this runs for every instance
// that goes.
sipThisType* takeWrapper(PyObject* dict) {
  static PyObject* missing = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type));
  if (!dict || !missing) return nullptr;
  PyObject* v = _PyDict_Pop(dict, sipThisName, missing);
  if (!v) {
    PyErr_Clear();
    return nullptr;
  }
  if (isWrapper(v)) [[likely]]
    return reinterpret_cast<sipThisType*>(v);
  // Not a wrapper: Python code put it there, so it stays.
  if (v != missing && PyDict_SetItem(dict, sipThisName, v) < 0) PyErr_Clear();
  Py_DECREF(v);
  return nullptr;
}

// The shared __del__: detach the wrapper from the dying instance at once, so
// a cached bound method that outlives it never reaches a freed instance.
void detachInstance(PyObject* inst) {
  sipThisType* w = takeWrapper(instanceDict(inst));
  if (w) {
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
      Py_XDECREF(self);
    }
    Py_DECREF(w);
  }
}

PyObject* sharedDel(PyObject*, PyObject* inst) {
  if (!PyObject_TypeCheck(inst, &sipWrapper_Type)) {
    PyErr_SetString(PyExc_TypeError, "__del__() argument must be a wrapped instance");
    return nullptr;
  }
  detachInstance(inst);
  Py_RETURN_NONE;
}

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

// A class statement deriving from a wrapped class: one that still finds
// the shared __del__ finalizes in C too.
int wrapperTypeInit(PyObject* cls, PyObject* args, PyObject* kwds) {
  if (PyType_Type.tp_init(cls, args, kwds) < 0) return -1;
  static PyObject* delName = PyUnicode_InternFromString("__del__");
  auto* t = reinterpret_cast<PyTypeObject*>(cls);
  if (delFunction && _PyType_Lookup(t, delName) == delFunction) t->tp_finalize = sharedFinalize;
  return 0;
}

PyMethodDef delDef = {"__del__", sharedDel, METH_O, nullptr};

PyObject* cleanup(PyObject*, PyObject*) {
  if (!prepared) Py_RETURN_NONE;
  prepared = false;
  for (sipModuleDef* m = moduleList; m; m = m->next) {
    for (int i = 0; i < m->nrClasses; ++i) {
      sipClassDef& e = *m->classes[i];
      Py_CLEAR(*e.classVar);
      Py_CLEAR(e.moduleInit);
    }
    Py_CLEAR(m->name);
    Py_CLEAR(m->dict);
  }
  Py_CLEAR(objectClass);
  Py_CLEAR(delFunction);
  subClassConvertors.clear();
  Py_RETURN_NONE;
}
PyMethodDef cleanupDef = {"_sip_cleanup", cleanup, METH_NOARGS, nullptr};

void voidptrDealloc(PyObject* o) { Py_TYPE(o)->tp_free(o); }
struct VoidPtr {
  PyObject_HEAD void* p;
};
PyObject* voidptrInt(PyObject* o) { return PyLong_FromVoidPtr(reinterpret_cast<VoidPtr*>(o)->p); }
PyObject* voidptrRepr(PyObject* o) {
  return PyUnicode_FromFormat("<sip.voidptr %p>", reinterpret_cast<VoidPtr*>(o)->p);
}
PyNumberMethods voidptrNumber = [] {
  PyNumberMethods n{};
  n.nb_int = voidptrInt;
  n.nb_index = voidptrInt;
  return n;
}();

}  // namespace

PyTypeObject sipWrapperType_Type{};
PyTypeObject sipWrapper_Type{};
PyTypeObject sipVoidPtr_Type{};

struct sipWrapperObject {
  PyObject_HEAD PyObject* dict;
  PyObject* weakrefs;
};

static PyGetSetDef wrapperGetSet[] = {
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// copy.copy() and pickle would make an instance sharing the wrapper (and
// so the native object and its ownership) of another: refuse them.
static PyObject* wrapperReduce(PyObject* self, PyObject*) {
  PyErr_Format(PyExc_TypeError, "%s objects cannot be copied or pickled: use the class's constructor",
               Py_TYPE(self)->tp_name);
  return nullptr;
}

static PyMethodDef wrapperMethods[] = {
    {"__reduce_ex__", wrapperReduce, METH_O, nullptr},
    {"__reduce__", wrapperReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

static void wrapperObjDealloc(PyObject* o) {
  // Only reached for instances of libsip.wrapper itself; subclasses use
  // subtype_dealloc, which clears the dict and weak references.
  auto* w = reinterpret_cast<sipWrapperObject*>(o);
  PyObject_GC_UnTrack(o);
  if (w->weakrefs) PyObject_ClearWeakRefs(o);
  Py_CLEAR(w->dict);
  Py_TYPE(o)->tp_free(o);
}
static int wrapperObjTraverse(PyObject* o, visitproc visit, void* arg) {
  Py_VISIT(reinterpret_cast<sipWrapperObject*>(o)->dict);
  return 0;
}
static int wrapperObjClear(PyObject* o) {
  Py_CLEAR(reinterpret_cast<sipWrapperObject*>(o)->dict);
  return 0;
}

bool sipReadyTypes() {
  for (PyTypeObject* t : {&sipWrapperType_Type, &sipWrapper_Type, &sipVoidPtr_Type}) Py_SET_REFCNT(t, 1);
  sipWrapperType_Type.tp_name = "libsip.wrappertype";
  sipWrapperType_Type.tp_basicsize = sizeof(sipWrapperTypeObject);
  sipWrapper_Type.tp_name = "libsip.wrapper";
  sipVoidPtr_Type.tp_name = "libsip.voidptr";
  sipVoidPtr_Type.tp_basicsize = sizeof(VoidPtr);
  sipWrapperType_Type.tp_base = &PyType_Type;
  sipWrapperType_Type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  sipWrapperType_Type.tp_getattro = typeGetattro;
  sipWrapperType_Type.tp_init = wrapperTypeInit;
  sipWrapperType_Type.tp_traverse = PyType_Type.tp_traverse;
  sipWrapperType_Type.tp_clear = PyType_Type.tp_clear;
  sipWrapperType_Type.tp_doc = "Metaclass of the wrapped classes: finds methods and enumeration values on demand.";
  if (PyType_Ready(&sipWrapperType_Type) < 0) return false;

  Py_SET_TYPE(&sipWrapper_Type, &sipWrapperType_Type);
  sipWrapper_Type.tp_basicsize = sizeof(sipWrapperObject);
  sipWrapper_Type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  sipWrapper_Type.tp_dictoffset = offsetof(sipWrapperObject, dict);
  sipWrapper_Type.tp_weaklistoffset = offsetof(sipWrapperObject, weakrefs);
  sipWrapper_Type.tp_getattro = instanceGetattro;
  sipWrapper_Type.tp_getset = wrapperGetSet;
  sipWrapper_Type.tp_methods = wrapperMethods;
  sipWrapper_Type.tp_dealloc = wrapperObjDealloc;
  sipWrapper_Type.tp_traverse = wrapperObjTraverse;
  sipWrapper_Type.tp_clear = wrapperObjClear;
  sipWrapper_Type.tp_new = PyType_GenericNew;
  sipWrapper_Type.tp_doc = "Base of the wrapped root classes.";
  if (PyType_Ready(&sipWrapper_Type) < 0) return false;

  sipVoidPtr_Type.tp_flags = Py_TPFLAGS_DEFAULT;
  sipVoidPtr_Type.tp_dealloc = voidptrDealloc;
  sipVoidPtr_Type.tp_as_number = &voidptrNumber;
  sipVoidPtr_Type.tp_repr = voidptrRepr;
  sipVoidPtr_Type.tp_doc = "A native address; int() gives it.";
  return PyType_Ready(&sipVoidPtr_Type) == 0;
}

// --- wrappers ---------------------------------------------------------------

sipThisType* sipGetWrapper(PyObject* inst) {
  PyObject* dict = instanceDict(inst);
  if (!dict) return nullptr;
  PyObject* w = PyDict_GetItemWithError(dict, sipThisName);
  if (!w || !isWrapper(w)) return nullptr;
  return reinterpret_cast<sipThisType*>(w);
}

// The wrappers of the object's members go with its own: they are detached
// (their holder's reference stays until they go themselves).
static void detachMembers(sipThisType* w) {
  while (sipThisType* m = w->members) {
    w->members = m->nextMember;
    m->nextMember = nullptr;
    m->cppPtr = nullptr;
  }
}

void sipDetach(sipThisType* w) {
  mapRemove(w);
  w->cppPtr = nullptr;
  if (w->members) [[unlikely]]
    detachMembers(w);
  if (w->flags & sipNativeOwned) {
    w->flags &= ~sipNativeOwned;
    PyObject* self = w->sipSelf;
    w->sipSelf = nullptr;
    Py_XDECREF(self);
  }
}

void sipDetachAddress(void* ptr) {
  // Detaching may release an instance and run Python code: look afresh each time.
  auto& map = addressMap();
  for (sipThisType** f = map.find(ptr); f && *f; f = map.find(ptr)) sipDetach(*f);
}

void sipDeleteThis(sipThisType* w) {
  mapRemove(w);
  if (sipThisType* owner = w->owner) [[unlikely]] {
    for (sipThisType** link = &owner->members; *link; link = &(*link)->nextMember) {
      if (*link == w) {
        *link = w->nextMember;
        break;
      }
    }
    w->owner = nullptr;
    Py_DECREF(owner);  // may release the holder, now that nothing refers to it
  }
  if (w->pySigList) sipFreePySignals(w);
  delete w->guard;
  w->guard = nullptr;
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
  if (w->guard && w->guard->isNull()) {
    sipDetach(w);
    return deleted();
  }
  if (w->cls->needsApplication && !QCoreApplication::instance()) return noApplication(w->cls);
  if (*w->cls->classVar == cls || !w->xType || !w->xType->cast) return p;
  void* r = w->xType->cast(p, cls);
  if (!r) PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", cls->tp_name);
  return r;
}

void sipSetNeedsApplication(sipModuleDef* mod, PyTypeObject* cls) {
  for (int i = 0; i < mod->nrClasses; ++i) {
    sipClassDef& e = *mod->classes[i];
    if (*e.classVar && PyType_IsSubtype(*e.classVar, cls)) e.needsApplication = true;
  }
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

bool sipGetPending(PyObject* self, void** ptr, int* flags) {
  Pending& p = tlsPending;
  if (!p.ptr || Py_TYPE(self) != p.cls) return false;
  *ptr = p.ptr;
  *flags = p.flags;
  p.ptr = nullptr;  // taken once
  return true;
}

PyObject* sipCreateThis(PyObject* inst, void* ptr, const sipClassDef* cls, int flags) {
  PyObject* dict = PyObject_GenericGetDict(inst, nullptr);
  if (!dict) {
    if (flags & sipPythonOwned) {
      sipThisType tmp{};
      tmp.cls = cls;
      tmp.flags = flags;
      releaseNative(&tmp, ptr);
    }
    return nullptr;
  }
  int has = PyDict_GET_SIZE(dict) ? PyDict_Contains(dict, sipThisName) : 0;
  if (has != 0 || !cls->wrapperType) {
    Py_DECREF(dict);
    if (has == 1 || !PyErr_Occurred())
      PyErr_SetString(PyExc_TypeError,
                      has == 1 ? "Cannot sub-class from more than one wrapped class" : "class is not registered");
    if (flags & sipPythonOwned) {
      sipThisType tmp{};
      tmp.cls = cls;
      tmp.flags = flags;
      releaseNative(&tmp, ptr);
    }
    return nullptr;
  }
  auto* w = PyObject_New(sipThisType, cls->wrapperType);
  if (!w) {
    Py_DECREF(dict);
    return nullptr;
  }
  w->cppPtr = ptr;
  w->flags = flags;
  w->sipSelf = inst;
  w->pySigList = nullptr;
  w->xType = cls->extra;
  w->cls = cls;
  w->guard = nullptr;
  w->mapNext = nullptr;
  w->inMap = false;
  w->owner = nullptr;
  w->nextMember = nullptr;
  w->members = nullptr;
  int rc = PyDict_SetItem(dict, sipThisName, reinterpret_cast<PyObject*>(w));
  Py_DECREF(dict);
  Py_DECREF(w);  // the dict holds it now
  if (rc < 0) return nullptr;
  if (flags & sipNativeOwned) {
    w->flags &= ~sipPythonOwned;
    Py_INCREF(inst);
  }
  if (objectClass && !(flags & sipIndirectPointer) && PyObject_TypeCheck(inst, objectClass) && w->xType &&
      w->xType->cast) {
    if (auto* o = static_cast<QObject*>(w->xType->cast(ptr, objectClass)))
      w->guard = new (std::nothrow) QPointer<QObject>(o);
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

PyObject* sipMapCppToSelfSubClass(void* ptr, PyTypeObject* cls) {
  if (ptr) {
    for (const SubClassConvertor& c : subClassConvertors) {
      if (PyType_IsSubtype(cls, c.base)) {
        if (PyTypeObject* sub = c.convert(ptr)) cls = sub;
        break;
      }
    }
  }
  return sipMapCppToSelf(ptr, cls);
}

PyObject* sipMapCppToSelfTemp(void* ptr, PyTypeObject* cls) {
  if (!ptr) Py_RETURN_NONE;
  if (sipThisType* w = mapFind(ptr, cls)) return Py_NewRef(w->sipSelf);
  PyObject* inst = sipNewCppToSelf(ptr, cls, sipSimpleWrapper);
  if (inst && tlsScopeDepth > 0) tlsTemps.push_back(Py_NewRef(inst));
  return inst;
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
  w->owner = reinterpret_cast<sipThisType*>(Py_NewRef(owner));
  w->nextMember = owner->members;
  owner->members = w;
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
      Py_INCREF(inst);
    }
  } else {
    w->flags |= sipPythonOwned;
    if (w->flags & sipNativeOwned) {
      w->flags &= ~sipNativeOwned;
      Py_DECREF(inst);
    }
  }
}

PyObject* sipConvertFromVoidPtr(void* p) {
  if (!p) Py_RETURN_NONE;
  auto* v = PyObject_New(VoidPtr, &sipVoidPtr_Type);
  if (v) v->p = p;
  return reinterpret_cast<PyObject*>(v);
}

void* sipVoidPtrValue(PyObject* obj) { return reinterpret_cast<VoidPtr*>(obj)->p; }
bool sipIsVoidPtr(PyObject* obj) { return Py_TYPE(obj) == &sipVoidPtr_Type; }

void sipRegisterSubClassConvertor(PyTypeObject* base, PyTypeObject* (*convertor)(void*)) {
  subClassConvertors.push_back({base, convertor});
}

PyTypeObject* sipObjectClass() { return objectClass; }

bool sipRuntimePrepared() { return prepared; }

sipThisType* sipFindWrapper(void* ptr, PyTypeObject* cls) { return ptr ? mapFind(ptr, cls) : nullptr; }

PyObject* sipMapCppToSelfSubClassTemp(void* ptr, PyTypeObject* cls) {
  if (ptr) {
    for (const SubClassConvertor& c : subClassConvertors) {
      if (PyType_IsSubtype(cls, c.base)) {
        if (PyTypeObject* sub = c.convert(ptr)) cls = sub;
        break;
      }
    }
  }
  return sipMapCppToSelfTemp(ptr, cls);
}

void sipCallHook(const char* name) {
  PyObject* modules = PySys_GetObject("modules");
  if (!modules) return;
  for (const char* modName : {"__builtin__", "builtins"}) {
    PyObject* mod = PyDict_GetItemString(modules, modName);
    if (!mod) continue;
    PyObject* dict = PyModule_GetDict(mod);
    PyObject* hook = dict ? PyDict_GetItemString(dict, name) : nullptr;
    if (!hook) continue;
    PyObject* res = PyObject_CallNoArgs(hook);
    if (res)
      Py_DECREF(res);
    else
      sipReportCallbackError();  // a hook is called for its effect only
    return;
  }
}

void sipRaiseCppException() noexcept {
  try {
    throw;
  } catch (const sipError& e) {
    PyErr_SetString(e.type, e.message);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_RuntimeError, "C++ exception: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "C++ exception");
  }
}

// --- registration -----------------------------------------------------------

static bool prepare() {
  if (prepared) return true;
  if (!sipWrapper_Type.tp_dict && !sipReadyTypes()) return false;
  sipThisName = PyUnicode_InternFromString("sipThis");
  PyObject* fn = PyCFunction_NewEx(&delDef, nullptr, nullptr);
  delFunction = fn ? PyInstanceMethod_New(fn) : nullptr;
  Py_XDECREF(fn);
  if (!sipThisName || !delFunction) return false;
  PyObject* atexit = PyImport_ImportModule("atexit");
  PyObject* cb = PyCFunction_NewEx(&cleanupDef, nullptr, nullptr);
  PyObject* r = atexit && cb ? PyObject_CallMethod(atexit, "register", "O", cb) : nullptr;
  Py_XDECREF(atexit);
  Py_XDECREF(cb);
  if (!r) return false;
  Py_DECREF(r);
  Py_CLEAR(objectClass);
  prepared = true;
  return true;
}

PyObject* sipRegisterModule(sipModuleDef* mod, PyObject* args) {
  PyObject* name;
  if (!PyArg_ParseTuple(args, "U:sipInitModule", &name)) return nullptr;
  if (!prepare()) return nullptr;
  PyObject* modules = PySys_GetObject("modules");
  PyObject* m = modules ? PyDict_GetItemWithError(modules, name) : nullptr;
  PyObject* dict = m && PyModule_Check(m) ? PyModule_GetDict(m) : nullptr;
  if (!dict) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_SystemError, "Unable to find module dictionary for %U", name);
    return nullptr;
  }
  Py_XSETREF(mod->name, Py_NewRef(name));
  Py_XSETREF(mod->dict, Py_NewRef(dict));
  bool listed = false;
  for (sipModuleDef* p = moduleList; p; p = p->next) listed |= (p == mod);
  if (!listed) {
    mod->next = moduleList;
    moduleList = mod;
  }
  Py_RETURN_NONE;
}

static bool hasWrappedBase(PyTypeObject* t) {
  PyObject* bases = t->tp_bases;
  for (Py_ssize_t i = 0, n = bases ? PyTuple_GET_SIZE(bases) : 0; i < n; ++i) {
    auto* b = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(bases, i));
    if (b != &sipWrapper_Type && PyObject_TypeCheck((PyObject*)b, &sipWrapperType_Type)) return true;
  }
  return false;
}

static PyTypeObject* makeWrapperType(const char* name) {
  PyType_Slot typeSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(wrapperDealloc)}, {0, nullptr}};
  PyType_Spec spec = {name, sizeof(sipThisType), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, typeSlots};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

PyObject* sipRuntimeRegisterClasses(sipModuleDef* mod) {
  if (!prepared || !mod->dict) {
    PyErr_SetString(PyExc_RuntimeError, "sipInitModule() must be called first");
    return nullptr;
  }
  for (int i = 0; i < mod->nrClasses; ++i) {
    sipClassDef& e = *mod->classes[i];
    if (*e.classVar) continue;
    PyObject* cls = PyDict_GetItemString(mod->dict, e.name);
    if (!cls) {
      PyErr_Format(PyExc_SystemError, "Unable to find class object for %s", e.name);
      return nullptr;
    }
    if (!PyType_Check(cls) || !PyObject_TypeCheck(cls, &sipWrapperType_Type) ||
        !(reinterpret_cast<PyTypeObject*>(cls)->tp_flags & Py_TPFLAGS_HEAPTYPE)) {
      PyErr_Format(PyExc_TypeError, "%s must be a class derived from libsip.wrapper", e.name);
      return nullptr;
    }
    auto* t = reinterpret_cast<PyTypeObject*>(cls);
    if (!e.wrapperType && !(e.wrapperType = makeWrapperType(e.name))) return nullptr;
    reinterpret_cast<sipWrapperTypeObject*>(t)->entry = &e;
    // The class module's own __init__ only passes the pending object on, so
    // wrapping an existing object may skip calling it (see sipNewCppToSelf).
    if (PyObject* init = PyDict_GetItemString(t->tp_dict, "__init__");
        init && PyFunction_Check(init) && PyFunction_GET_GLOBALS(init) == mod->dict)
      Py_XSETREF(e.moduleInit, Py_NewRef(init));
    *e.classVar = reinterpret_cast<PyTypeObject*>(Py_NewRef(cls));
    if (e.moduleInit) t->tp_init = moduleInitSlot;
    if (!hasWrappedBase(t) && PyObject_SetAttrString(cls, "__del__", delFunction) < 0) return nullptr;
    for (int s = 0; s < e.attrs.nrSpecial; ++s) {
      PyMethodDef* def = &e.attrs.special[s];
      PyObject* fn = PyCFunction_NewEx(def, nullptr, nullptr);
      PyObject* im = fn ? PyInstanceMethod_New(fn) : nullptr;
      Py_XDECREF(fn);
      int rc = im ? PyObject_SetAttrString(cls, def->ml_name, im) : -1;
      Py_XDECREF(im);
      if (rc < 0) return nullptr;
    }
  }
  // Every class that still finds the shared __del__ (the root classes got it
  // above, after some of their subclasses were registered) finalizes in C.
  static PyObject* delName = PyUnicode_InternFromString("__del__");
  for (int i = 0; i < mod->nrClasses; ++i) {
    PyTypeObject* t = *mod->classes[i]->classVar;
    if (t && _PyType_Lookup(t, delName) == delFunction) t->tp_finalize = sharedFinalize;
  }
  if (objectClass) {
    PyErr_Format(PyExc_RuntimeError, "SIP - module \"%U\" implements QObject but it has already been implemented",
                 mod->name);
    return nullptr;
  }
  objectClass = reinterpret_cast<PyTypeObject*>(Py_XNewRef(*mod->classes[mod->objectClass]->classVar));
  Py_RETURN_NONE;
}

PyObject* sipAddInstances(PyObject* target, const sipInstanceDef* table) {
  for (; table->name; ++table) {
    PyObject* inst = sipNewCppToSelf(table->address, *table->classVar, table->flags);
    if (!inst) return nullptr;
    // Class dicts are written through setattr, so the type's caches see it.
    int rc = PyType_Check(target) ? PyObject_SetAttrString(target, table->name, inst)
                                  : PyMapping_SetItemString(target, table->name, inst);
    Py_DECREF(inst);
    if (rc < 0) return nullptr;
  }
  Py_RETURN_NONE;
}

static const sipClassDef* checkIndex(sipModuleDef* mod, int index) {
  if (index < 0 || index >= mod->nrClasses) {
    PyErr_Format(PyExc_IndexError, "class index %d out of range", index);
    return nullptr;
  }
  return mod->classes[index];
}

PyObject* sipRuntimeCallCtor(sipModuleDef* mod, PyObject* args) {
  int index;
  PyObject *inst, *ctorArgs;
  if (!PyArg_ParseTuple(args, "iOO!:sipCallCtor", &index, &inst, &PyTuple_Type, &ctorArgs)) return nullptr;
  const sipClassDef* e = checkIndex(mod, index);
  if (!e) return nullptr;
  return e->create(inst, ctorArgs);
}

PyObject* sipRuntimeCallGetVar(sipModuleDef* mod, PyObject* args) {
  int index;
  PyObject *inst, *name;
  if (!PyArg_ParseTuple(args, "iOU:sipCallGetVar", &index, &inst, &name)) return nullptr;
  if (!checkIndex(mod, index)) return nullptr;
  PyErr_SetObject(PyExc_AttributeError, name);
  return nullptr;
}

PyObject* sipRuntimeCallSetVar(sipModuleDef* mod, PyObject* args) {
  int index;
  PyObject *inst, *name, *value = nullptr;
  if (!PyArg_ParseTuple(args, "iOU|O:sipCallSetVar", &index, &inst, &name, &value)) return nullptr;
  if (!checkIndex(mod, index)) return nullptr;
  PyObject* dict = PyObject_GenericGetDict(inst, nullptr);
  if (!dict) return nullptr;
  int rc = value ? PyDict_SetItem(dict, name, value) : PyDict_DelItem(dict, name);
  Py_DECREF(dict);
  if (rc < 0) return nullptr;
  Py_RETURN_NONE;
}

// --- text results -----------------------------------------------------------

PyObject* sipBuildStr(const char* s) {
  if (!s) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(std::strlen(s)), "surrogateescape");
}

PyObject* sipBuildStr(const char* s, Py_ssize_t n) {
  if (!s) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(s, n, "surrogateescape");
}

PyObject* sipBuildChar(unsigned char c) {
  Py_UCS4 ch = c;
  return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, &ch, 1);
}

// --- module libsip ----------------------------------------------------------

static PyModuleDef sipModuleDefinition = {
    PyModuleDef_HEAD_INIT, "libsip", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

extern "C" PyObject* PyInit_libsip() {
  if (!sipWrapper_Type.tp_dict && !sipReadyTypes()) return nullptr;
  PyObject* m = PyModule_Create(&sipModuleDefinition);
  if (!m) return nullptr;
  if (PyModule_AddObjectRef(m, "wrappertype", reinterpret_cast<PyObject*>(&sipWrapperType_Type)) < 0 ||
      PyModule_AddObjectRef(m, "wrapper", reinterpret_cast<PyObject*>(&sipWrapper_Type)) < 0 ||
      PyModule_AddObjectRef(m, "voidptr", reinterpret_cast<PyObject*>(&sipVoidPtr_Type)) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
