// Registration: the module records, the class objects of the class module,
// and the runtime's own state.
//
// Overview: the class module names itself with sipInitModule
// (sipRegisterModule) and, once its classes are defined, calls
// sipRegisterClasses (sipRuntimeRegisterClasses), which ties each class
// object to its table entry, makes its wrapper type, gives the root classes
// the shared __del__, adds the special methods and keeps the class in its
// class variable.
//
// Life cycle: the runtime owns the class objects registered in the class
// variables, the wrapper types and the module records' names and dicts; the
// atexit clean-up releases the class objects and the records' names and dicts
// and marks the runtime as not prepared. The wrapper types stay: wrappers may
// outlive it.
//
// Concurrency: runs with the interpreter lock held.
#include "sip/sip.h"
#include "sip/runtime_p.h"

#include <vector>

using namespace sipRuntime;

namespace {

bool prepared = false;
sipModuleDef* moduleList = nullptr;

}  // namespace

namespace sipRuntime {

PyTypeObject* objectClass = nullptr;  // owned
PyObject* delFunction = nullptr;      // owned
PyObject* sipThisName = nullptr;      // owned, interned

std::vector<SubClassConvertor> subClassConvertors;

}  // namespace sipRuntime

namespace {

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

}  // namespace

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

void sipRegisterSubClassConvertor(PyTypeObject* base, PyTypeObject* (*convertor)(void*)) {
  subClassConvertors.push_back({base, convertor});
}

PyTypeObject* sipObjectClass() { return objectClass; }

bool sipRuntimePrepared() { return prepared; }
