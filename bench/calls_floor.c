/* The floor object of bench/calls: the least a C extension can do for the
 * binding's object design, built beside the bench's bare C method.
 *
 * Overview: `_floor.Floor` is a C type with an instance dictionary. Each
 * instance keeps its wrapper (a small object holding the native pointer,
 * the ownership flags and a back pointer to the instance) under "sipThis",
 * and the wrapper is entered in an address map from native address to
 * wrapper. Methods are found on demand: the type's attribute hook looks in
 * the type, then in the instance dictionary, and on a miss binary-searches
 * a sorted method table and caches the method, bound to the wrapper, in
 * the instance dictionary. So `f.x()` costs what the binding's design asks
 * for and nothing else: no overloads, no error selection, no lock release.
 *
 * `_floor.Lean` is the second, leaner floor: the same design without the
 * wrapper and the address map (see below).
 *
 * `cg_zero()` and `cg_dump(label)` mark measured stretches for callgrind
 * (no-ops outside it).
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif
#endif

typedef struct {
  int x, y;
  int enabled;
} Native;

typedef struct {
  PyObject_HEAD
  Native* ptr;
  int flags;
  PyObject* self; /* borrowed; null once the instance is gone */
} Wrapper;

typedef struct {
  PyObject_HEAD
  PyObject* dict;
  PyObject* weakrefs;
} Floor;

static PyTypeObject WrapperType;
static PyTypeObject FloorType;
static PyObject* sipThisName;

/* --- the address map: open addressing, linear probing ------------------- */

typedef struct {
  void* key;
  Wrapper* w;
} Slot;
static Slot* slots;
static size_t mask, used;
static int shift = 64;

static size_t home(void* p) { return (size_t)(((uintptr_t)p * 0x9e3779b97f4a7c15ull) >> shift); }

static void mapInsert(void* key, Wrapper* w);

static void grow(void) {
  Slot* old = slots;
  size_t oldCap = old ? mask + 1 : 0, cap = oldCap ? oldCap * 2 : 256;
  slots = calloc(cap, sizeof(Slot));
  mask = cap - 1;
  shift = 64 - __builtin_ctzll(cap);
  used = 0;
  for (size_t i = 0; i < oldCap; ++i)
    if (old[i].key) mapInsert(old[i].key, old[i].w);
  free(old);
}

static void mapInsert(void* key, Wrapper* w) {
  if (!slots || (used + 1) * 2 > mask + 1) grow();
  size_t i = home(key);
  while (slots[i].key && slots[i].key != key) i = (i + 1) & mask;
  if (!slots[i].key) ++used;
  slots[i].key = key;
  slots[i].w = w;
}

static void mapErase(void* key) {
  if (!slots) return;
  size_t i = home(key);
  for (; slots[i].key != key; i = (i + 1) & mask)
    if (!slots[i].key) return;
  for (size_t j = (i + 1) & mask; slots[j].key; j = (j + 1) & mask) {
    size_t k = home(slots[j].key);
    int stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots[i] = slots[j];
    i = j;
  }
  slots[i].key = NULL;
  slots[i].w = NULL;
  --used;
}

/* --- the wrapper ---------------------------------------------------------- */

static void wrapperDealloc(PyObject* o) {
  Wrapper* w = (Wrapper*)o;
  if (w->ptr) {
    mapErase(w->ptr);
    free(w->ptr);
  }
  PyObject_Free(o);
}

/* Attaches a new wrapper of `p` to a fresh instance; the instance owns `p`. */
static int attach(Floor* f, Native* p) {
  if (!f->dict && !(f->dict = PyDict_New())) return -1;
  Wrapper* w = PyObject_New(Wrapper, &WrapperType);
  if (!w) return -1;
  w->ptr = p;
  w->flags = 1;
  w->self = (PyObject*)f;
  int rc = PyDict_SetItem(f->dict, sipThisName, (PyObject*)w);
  Py_DECREF(w);
  if (rc < 0) return -1;
  mapInsert(p, w);
  return 0;
}

static PyObject* deleted(void) {
  PyErr_SetString(PyExc_RuntimeError, "Underlying C/C++ object has been deleted");
  return NULL;
}

static PyObject* badArgs(const char* name) {
  PyErr_Format(PyExc_TypeError, "Invalid arguments to %s()", name);
  return NULL;
}

static int intOf(PyObject* o, int* out) {
  if (!PyLong_Check(o)) return 0;
  int overflow;
  long v = PyLong_AsLongAndOverflow(o, &overflow);
  if (overflow || v < INT32_MIN || v > INT32_MAX) return 0;
  *out = (int)v;
  return 1;
}

/* --- the methods, bound to the wrapper ------------------------------------ */

static PyObject* meth_x(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("x");
  Native* p = ((Wrapper*)self)->ptr;
  if (!p) return deleted();
  return PyLong_FromLong(p->x);
}

static PyObject* meth_isEnabled(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("isEnabled");
  Native* p = ((Wrapper*)self)->ptr;
  if (!p) return deleted();
  return PyBool_FromLong(p->enabled);
}

static PyObject* meth_setX(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  int v;
  if (n != 1 || !intOf(args[0], &v)) return badArgs("setX");
  Native* p = ((Wrapper*)self)->ptr;
  if (!p) return deleted();
  p->x = v;
  Py_RETURN_NONE;
}

static PyObject* newFloor(Native* p) {
  Floor* f = (Floor*)FloorType.tp_alloc(&FloorType, 0);
  if (!f) {
    free(p);
    return NULL;
  }
  if (attach(f, p) < 0) {
    Py_DECREF(f);
    return NULL;
  }
  return (PyObject*)f;
}

static PyObject* meth_size(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("size");
  Native* p = ((Wrapper*)self)->ptr;
  if (!p) return deleted();
  Native* r = malloc(sizeof(Native));
  if (!r) return PyErr_NoMemory();
  *r = *p;
  return newFloor(r);
}

/* Sorted by name, as the on-demand lookup searches it. */
static PyMethodDef methods[] = {
    {"isEnabled", (PyCFunction)(void (*)(void))meth_isEnabled, METH_FASTCALL, NULL},
    {"setX", (PyCFunction)(void (*)(void))meth_setX, METH_FASTCALL, NULL},
    {"size", (PyCFunction)(void (*)(void))meth_size, METH_FASTCALL, NULL},
    {"x", (PyCFunction)(void (*)(void))meth_x, METH_FASTCALL, NULL},
};

static int cmpName(const void* key, const void* item) {
  return strcmp((const char*)key, ((const PyMethodDef*)item)->ml_name);
}

/* --- the instance type ------------------------------------------------------ */

static PyObject* floorGetattro(PyObject* obj, PyObject* name) {
  PyTypeObject* tp = Py_TYPE(obj);
  PyObject* descr = _PyType_Lookup(tp, name);
  descrgetfunc get = descr ? Py_TYPE(descr)->tp_descr_get : NULL;
  if (get && PyDescr_IsData(descr)) return get(descr, obj, (PyObject*)tp);
  PyObject* dict = ((Floor*)obj)->dict;
  if (dict) {
    PyObject* r = PyDict_GetItemWithError(dict, name);
    if (r) return Py_NewRef(r);
    if (PyErr_Occurred()) return NULL;
  }
  if (get) return get(descr, obj, (PyObject*)tp);
  if (descr) return Py_NewRef(descr);
  const char* s = PyUnicode_AsUTF8(name);
  PyMethodDef* m = s ? bsearch(s, methods, sizeof methods / sizeof methods[0], sizeof methods[0], cmpName) : NULL;
  PyObject* w = dict ? PyDict_GetItemWithError(dict, sipThisName) : NULL;
  if (!m || !w) {
    PyErr_Clear();
    PyErr_SetObject(PyExc_AttributeError, name);
    return NULL;
  }
  PyObject* bound = PyCFunction_NewEx(m, w, NULL);
  if (bound && PyDict_SetItem(dict, name, bound) < 0) Py_CLEAR(bound);
  return bound;
}

static int floorInit(PyObject* self, PyObject* args, PyObject* kwds) {
  int x, y;
  if ((kwds && PyDict_GET_SIZE(kwds)) || PyTuple_GET_SIZE(args) != 2 || !intOf(PyTuple_GET_ITEM(args, 0), &x) ||
      !intOf(PyTuple_GET_ITEM(args, 1), &y)) {
    badArgs("Floor");
    return -1;
  }
  Native* p = malloc(sizeof(Native));
  if (!p) {
    PyErr_NoMemory();
    return -1;
  }
  p->x = x;
  p->y = y;
  p->enabled = 1;
  if (attach((Floor*)self, p) < 0) {
    free(p);
    return -1;
  }
  return 0;
}

/* What the shared __del__ does: the wrapper forgets its instance, then the
 * dictionary goes, and with it the wrapper unless a cached method keeps it. */
static void floorDealloc(PyObject* o) {
  Floor* f = (Floor*)o;
  PyObject_GC_UnTrack(o);
  if (f->dict) {
    PyObject* w = PyDict_GetItemWithError(f->dict, sipThisName);
    if (w) ((Wrapper*)w)->self = NULL;
  }
  if (f->weakrefs) PyObject_ClearWeakRefs(o);
  Py_CLEAR(f->dict);
  Py_TYPE(o)->tp_free(o);
}

static int floorTraverse(PyObject* o, visitproc visit, void* arg) {
  Py_VISIT(((Floor*)o)->dict);
  return 0;
}

static int floorClear(PyObject* o) {
  Py_CLEAR(((Floor*)o)->dict);
  return 0;
}

static PyGetSetDef floorGetSet[] = {
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* --- the lean floor ------------------------------------------------------------
 *
 * `_floor.Lean` keeps the design's three parts and nothing else: the instance
 * dictionary, the attribute hook that finds a method on a miss, and the bound
 * method cached in the dictionary. The native values sit in the instance
 * itself, and the method is bound to the instance: no wrapper, no address
 * map, no pointer to follow. */

typedef struct {
  PyObject_HEAD
  PyObject* dict;
  PyObject* weakrefs;
  Native n;
} Lean;

static PyTypeObject LeanType;

static PyObject* lean_x(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("x");
  return PyLong_FromLong(((Lean*)self)->n.x);
}

static PyObject* lean_isEnabled(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("isEnabled");
  return PyBool_FromLong(((Lean*)self)->n.enabled);
}

static PyObject* lean_setX(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  int v;
  if (n != 1 || !intOf(args[0], &v)) return badArgs("setX");
  ((Lean*)self)->n.x = v;
  Py_RETURN_NONE;
}

static PyObject* lean_size(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  (void)args;
  if (n) return badArgs("size");
  Lean* r = (Lean*)LeanType.tp_alloc(&LeanType, 0);
  if (r) r->n = ((Lean*)self)->n;
  return (PyObject*)r;
}

static PyMethodDef leanMethods[] = {
    {"isEnabled", (PyCFunction)(void (*)(void))lean_isEnabled, METH_FASTCALL, NULL},
    {"setX", (PyCFunction)(void (*)(void))lean_setX, METH_FASTCALL, NULL},
    {"size", (PyCFunction)(void (*)(void))lean_size, METH_FASTCALL, NULL},
    {"x", (PyCFunction)(void (*)(void))lean_x, METH_FASTCALL, NULL},
};

static PyObject* leanGetattro(PyObject* obj, PyObject* name) {
  PyTypeObject* tp = Py_TYPE(obj);
  PyObject* descr = _PyType_Lookup(tp, name);
  descrgetfunc get = descr ? Py_TYPE(descr)->tp_descr_get : NULL;
  if (get && PyDescr_IsData(descr)) return get(descr, obj, (PyObject*)tp);
  PyObject* dict = ((Lean*)obj)->dict;
  if (dict) {
    PyObject* r = PyDict_GetItemWithError(dict, name);
    if (r) return Py_NewRef(r);
    if (PyErr_Occurred()) return NULL;
  }
  if (get) return get(descr, obj, (PyObject*)tp);
  if (descr) return Py_NewRef(descr);
  const char* s = PyUnicode_AsUTF8(name);
  PyMethodDef* m = s ? bsearch(s, leanMethods, sizeof leanMethods / sizeof leanMethods[0], sizeof leanMethods[0],
                               cmpName)
                     : NULL;
  if (!m || (!dict && !(dict = ((Lean*)obj)->dict = PyDict_New()))) {
    PyErr_Clear();
    PyErr_SetObject(PyExc_AttributeError, name);
    return NULL;
  }
  PyObject* bound = PyCFunction_NewEx(m, obj, NULL);
  if (bound && PyDict_SetItem(dict, name, bound) < 0) Py_CLEAR(bound);
  return bound;
}

static int leanInit(PyObject* self, PyObject* args, PyObject* kwds) {
  int x, y;
  if ((kwds && PyDict_GET_SIZE(kwds)) || PyTuple_GET_SIZE(args) != 2 || !intOf(PyTuple_GET_ITEM(args, 0), &x) ||
      !intOf(PyTuple_GET_ITEM(args, 1), &y)) {
    badArgs("Lean");
    return -1;
  }
  Lean* l = (Lean*)self;
  if (!l->dict && !(l->dict = PyDict_New())) return -1;
  l->n.x = x;
  l->n.y = y;
  l->n.enabled = 1;
  return 0;
}

static void leanDealloc(PyObject* o) {
  Lean* l = (Lean*)o;
  PyObject_GC_UnTrack(o);
  if (l->weakrefs) PyObject_ClearWeakRefs(o);
  Py_CLEAR(l->dict);
  Py_TYPE(o)->tp_free(o);
}

static int leanTraverse(PyObject* o, visitproc visit, void* arg) {
  Py_VISIT(((Lean*)o)->dict);
  return 0;
}

static int leanClear(PyObject* o) {
  Py_CLEAR(((Lean*)o)->dict);
  return 0;
}

/* --- callgrind markers ------------------------------------------------------ */

static PyObject* cgZero(PyObject* m, PyObject* unused) {
  (void)m;
  (void)unused;
#ifdef HAVE_CALLGRIND
  CALLGRIND_ZERO_STATS;
#endif
  Py_RETURN_NONE;
}

static PyObject* cgDump(PyObject* m, PyObject* label) {
  (void)m;
  const char* s = PyUnicode_AsUTF8(label);
  if (!s) return NULL;
#ifdef HAVE_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(s);
#endif
  Py_RETURN_NONE;
}

static PyObject* cgRunning(PyObject* m, PyObject* unused) {
  (void)m;
  (void)unused;
#ifdef HAVE_CALLGRIND
  return PyBool_FromLong(RUNNING_ON_VALGRIND);
#else
  Py_RETURN_FALSE;
#endif
}

static PyMethodDef moduleMethods[] = {
    {"cg_zero", cgZero, METH_NOARGS, NULL},
    {"cg_dump", cgDump, METH_O, NULL},
    {"cg_running", cgRunning, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef def = {PyModuleDef_HEAD_INIT, "_floor", NULL, -1, moduleMethods, NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit__floor(void) {
  sipThisName = PyUnicode_InternFromString("sipThis");
  if (!sipThisName) return NULL;
  WrapperType.tp_name = "_floor.Wrapper";
  WrapperType.tp_basicsize = sizeof(Wrapper);
  WrapperType.tp_flags = Py_TPFLAGS_DEFAULT;
  WrapperType.tp_dealloc = wrapperDealloc;
  if (PyType_Ready(&WrapperType) < 0) return NULL;
  FloorType.tp_name = "_floor.Floor";
  FloorType.tp_basicsize = sizeof(Floor);
  FloorType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  FloorType.tp_dictoffset = offsetof(Floor, dict);
  FloorType.tp_weaklistoffset = offsetof(Floor, weakrefs);
  FloorType.tp_getattro = floorGetattro;
  FloorType.tp_getset = floorGetSet;
  FloorType.tp_init = floorInit;
  FloorType.tp_new = PyType_GenericNew;
  FloorType.tp_dealloc = floorDealloc;
  FloorType.tp_traverse = floorTraverse;
  FloorType.tp_clear = floorClear;
  if (PyType_Ready(&FloorType) < 0) return NULL;
  LeanType.tp_name = "_floor.Lean";
  LeanType.tp_basicsize = sizeof(Lean);
  LeanType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  LeanType.tp_dictoffset = offsetof(Lean, dict);
  LeanType.tp_weaklistoffset = offsetof(Lean, weakrefs);
  LeanType.tp_getattro = leanGetattro;
  LeanType.tp_getset = floorGetSet;
  LeanType.tp_init = leanInit;
  LeanType.tp_new = PyType_GenericNew;
  LeanType.tp_dealloc = leanDealloc;
  LeanType.tp_traverse = leanTraverse;
  LeanType.tp_clear = leanClear;
  if (PyType_Ready(&LeanType) < 0) return NULL;
  PyObject* m = PyModule_Create(&def);
  if (m && (PyModule_AddObjectRef(m, "Floor", (PyObject*)&FloorType) < 0 ||
            PyModule_AddObjectRef(m, "Lean", (PyObject*)&LeanType) < 0))
    Py_CLEAR(m);
  return m;
}
