// The libsip module and its types: the metaclass `libsip.wrappertype`, the
// base of the wrapped root classes `libsip.wrapper`, and `libsip.voidptr`.
//
// The types are static objects, made ready by the module's import or the
// first registration, and never freed.
#include "sip/sip.h"
#include "sip/runtime_p.h"

using namespace sipRuntime;

namespace {

// A class statement deriving from a wrapped class: one that still finds
// the shared __del__ finalizes in C too.
// It also finds the wrapped classes' "__dict__" before any other base's.
int wrapperTypeInit(PyObject* cls, PyObject* args, PyObject* kwds) {
  if (PyType_Type.tp_init(cls, args, kwds) < 0) return -1;
  static PyObject* delName = PyUnicode_InternFromString("__del__");
  static PyObject* dictName = PyUnicode_InternFromString("__dict__");
  auto* t = reinterpret_cast<PyTypeObject*>(cls);
  if (delFunction && _PyType_Lookup(t, delName) == delFunction) t->tp_finalize = sharedFinalize;
  if (dictDescriptor && PyType_IsSubtype(t, &sipWrapper_Type) && _PyType_Lookup(t, dictName) != dictDescriptor) {
    if (PyDict_SetItem(t->tp_dict, dictName, dictDescriptor) < 0) return -1;
    PyType_Modified(t);
  }
  return 0;
}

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

// The wrapped class an object of `t` is made of: the nearest registered
// class in its order of look-up.
static const sipClassDef* wrappedClassOf(PyTypeObject* t) {
  PyObject* mro = t->tp_mro;
  if (!mro) return entryOf(t);
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i)
    if (const sipClassDef* c = entryOf(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i)))) return c;
  return nullptr;
}

// `name`'s descriptor in `base`'s own dictionary (borrowed).
static PyObject* baseDescriptor(PyTypeObject* base, const char* name) {
  return base->tp_dict ? PyDict_GetItemString(base->tp_dict, name) : nullptr;
}

static PyObject* wrapperGetClass(PyObject* self, void*) { return Py_NewRef(Py_TYPE(self)); }

// An object's class may change to another Python class of the same wrapped
// class only: the native object stays what it was made.
static int wrapperSetClass(PyObject* self, PyObject* value, void*) {
  PyObject* d = baseDescriptor(&PyBaseObject_Type, "__class__");
  if (!d || !Py_TYPE(d)->tp_descr_set) {
    PyErr_SetString(PyExc_TypeError, "__class__ cannot be changed");
    return -1;
  }
  if (value && PyType_Check(value) &&
      wrappedClassOf(reinterpret_cast<PyTypeObject*>(value)) != wrappedClassOf(Py_TYPE(self))) {
    PyErr_Format(PyExc_TypeError, "__class__ assignment: '%s' is not made of the same wrapped class as '%s'",
                 reinterpret_cast<PyTypeObject*>(value)->tp_name, Py_TYPE(self)->tp_name);
    return -1;
  }
  return Py_TYPE(d)->tp_descr_set(d, self, value);
}

static PyObject* typeGetBases(PyObject* cls, void*) {
  return Py_NewRef(reinterpret_cast<PyTypeObject*>(cls)->tp_bases);
}

// New bases must leave a class (and so its objects) on the wrapped class
// it had; otherwise the old bases come back.
static int typeSetBases(PyObject* cls, PyObject* value, void*) {
  PyObject* d = baseDescriptor(&PyType_Type, "__bases__");
  if (!d || !Py_TYPE(d)->tp_descr_set) {
    PyErr_SetString(PyExc_TypeError, "__bases__ cannot be changed");
    return -1;
  }
  auto* t = reinterpret_cast<PyTypeObject*>(cls);
  if (entryOf(t)) {
    PyErr_Format(PyExc_TypeError, "the bases of the wrapped class '%s' cannot be changed", t->tp_name);
    return -1;
  }
  const sipClassDef* before = wrappedClassOf(t);
  PyObject* old = Py_NewRef(t->tp_bases);
  int r = Py_TYPE(d)->tp_descr_set(d, cls, value);
  if (r == 0 && wrappedClassOf(t) != before) {
    Py_TYPE(d)->tp_descr_set(d, cls, old);
    PyErr_Format(PyExc_TypeError, "__bases__ assignment: '%s' would no longer be made of the same wrapped class",
                 t->tp_name);
    r = -1;
  }
  Py_DECREF(old);
  return r;
}

static PyGetSetDef typeGetSet[] = {
    {"__bases__", typeGetBases, typeSetBases, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

namespace sipRuntime {
PyObject* dictDescriptor = nullptr;
}

// The instance dict as Python sees it, "sipThis" included while the
// wrapper is attached (the runtime reads its own reference, never this).
static PyObject* wrapperGetDict(PyObject* self, void*) {
  PyObject* dict = PyObject_GenericGetDict(self, nullptr);
  sipThisType* w = reinterpret_cast<sipInstanceObject*>(self)->wrapper;
  if (dict && w && !(w->flags & sipDictShown)) {
    w->flags |= sipDictShown;
    if (!PyDict_SetDefault(dict, sipThisName, reinterpret_cast<PyObject*>(w))) Py_CLEAR(dict);
  }
  return dict;
}

static int wrapperSetDict(PyObject* self, PyObject* value, void*) {
  if (PyObject_GenericSetDict(self, value, nullptr) < 0) return -1;
  if (sipThisType* w = reinterpret_cast<sipInstanceObject*>(self)->wrapper) w->flags |= sipDictShown;
  return 0;
}

static PyGetSetDef dictGetSet = {"__dict__", wrapperGetDict, wrapperSetDict, nullptr, nullptr};

static PyGetSetDef wrapperGetSet[] = {
    {"__class__", wrapperGetClass, wrapperSetClass, nullptr, nullptr},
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

// The last step of every instance's deallocation (its subclasses' dealloc
// has cleared the dict and the slots by then): weak references, and a
// wrapper still attached because a __del__ of the application's own did not
// pass the instance on to the shared one.
static void wrapperObjDealloc(PyObject* o) {
  auto* inst = reinterpret_cast<sipInstanceObject*>(o);
  PyObject_GC_UnTrack(o);
  if (inst->weakrefs) PyObject_ClearWeakRefs(o);
  if (inst->wrapper) [[unlikely]]
    detachGone(o);
  Py_TYPE(o)->tp_free(o);
}

// The wrapper is not the collector's to see: it refers to its instance only
// while native code owns the object, and then the instance must live.
static int wrapperObjTraverse(PyObject*, visitproc, void*) { return 0; }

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
  sipWrapperType_Type.tp_getset = typeGetSet;
  sipWrapperType_Type.tp_traverse = PyType_Type.tp_traverse;
  sipWrapperType_Type.tp_clear = PyType_Type.tp_clear;
  sipWrapperType_Type.tp_doc = "Metaclass of the wrapped classes: finds methods and enumeration values on demand.";
  if (PyType_Ready(&sipWrapperType_Type) < 0) return false;

  Py_SET_TYPE(&sipWrapper_Type, &sipWrapperType_Type);
  sipWrapper_Type.tp_basicsize = sizeof(sipInstanceObject);
  sipWrapper_Type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  sipWrapper_Type.tp_weaklistoffset = offsetof(sipInstanceObject, weakrefs);
  sipWrapper_Type.tp_getattro = instanceGetattro;
  sipWrapper_Type.tp_getset = wrapperGetSet;
  sipWrapper_Type.tp_methods = wrapperMethods;
  sipWrapper_Type.tp_dealloc = wrapperObjDealloc;
  sipWrapper_Type.tp_traverse = wrapperObjTraverse;
  // object's own __new__: it readies the instance's values array (on the
  // keys the class shares), where the generic allocation would leave the
  // first attribute to make a dict object of its own.
  sipWrapper_Type.tp_new = PyBaseObject_Type.tp_new;
  sipWrapper_Type.tp_doc = "Base of the wrapped root classes.";
  if (PyType_Ready(&sipWrapper_Type) < 0) return false;
  if (!(dictDescriptor = PyDescr_NewGetSet(&sipWrapper_Type, &dictGetSet))) return false;

  sipVoidPtr_Type.tp_flags = Py_TPFLAGS_DEFAULT;
  sipVoidPtr_Type.tp_dealloc = voidptrDealloc;
  sipVoidPtr_Type.tp_as_number = &voidptrNumber;
  sipVoidPtr_Type.tp_repr = voidptrRepr;
  sipVoidPtr_Type.tp_doc = "A native address; int() gives it.";
  return PyType_Ready(&sipVoidPtr_Type) == 0;
}

PyObject* sipConvertFromVoidPtr(void* p) {
  if (!p) Py_RETURN_NONE;
  auto* v = PyObject_New(VoidPtr, &sipVoidPtr_Type);
  if (v) v->p = p;
  return reinterpret_cast<PyObject*>(v);
}

void* sipVoidPtrValue(PyObject* obj) { return reinterpret_cast<VoidPtr*>(obj)->p; }
bool sipIsVoidPtr(PyObject* obj) { return Py_TYPE(obj) == &sipVoidPtr_Type; }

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
