// Attribute lookup on demand: methods and enumeration values found in the
// binding's tables when ordinary lookup fails.
//
// Overview: the Python classes of the class module derive from
// `libsip.wrapper` (metaclass `libsip.wrappertype`). When ordinary lookup
// fails, both search the binding's sorted tables, the class's own first and
// then its bases depth first; bound methods are cached in the instance dict,
// enumeration values in the class dict.
//
// Implementation: the metaclass carries a pointer to the class table entry,
// so finding a class's tables costs no scan; each table is sorted by name and
// searched by bisection.
//
// Life cycle: a cached bound method holds the wrapper it is bound to, not
// the instance; the one a first look-up returns holds the instance too, for
// as long as it lives. The unbound method found through a class is made once
// per method and kept.
//
// Concurrency: runs with the interpreter lock held.
#include "sip/sip.h"
#include "sip/runtime_p.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

using namespace sipRuntime;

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
// then any other class attribute.
inline PyObject* normalGetattr(PyObject* obj, PyObject* name) {
  return _PyObject_GenericGetAttrWithDict(obj, name, nullptr, 1);
}

// The method bound to `w`, cached in the instance dict under `name`. The
// cached one holds only the wrapper (a cycle through the dict otherwise);
// the one handed back from this first look-up also holds the instance (in
// the builtin's module slot), so `Dialog().exec_loop()` keeps its instance,
// and with it the Python methods Qt calls, until the call returns. An
// instance that no one else holds is about to go with its dict: nothing is
// cached for it.
[[gnu::noinline]] PyObject* bindMethod(PyMethodDef* def, sipThisType* w, PyObject* inst, PyObject* name) {
  auto* self = reinterpret_cast<PyObject*>(w);
  // A class attribute of that name (a property that raised AttributeError)
  // would stand before the cached one, or refuse the store: nothing is
  // cached then.
  if (Py_REFCNT(inst) > 1 && !_PyType_Lookup(Py_TYPE(inst), name)) {
    PyObject* cached = PyCFunction_NewEx(def, self, nullptr);
    if (!cached) return nullptr;
    // It refers to the wrapper alone, which the collector does not see:
    // no cycle can run through it, so the collector need not walk it.
    PyObject_GC_UnTrack(cached);
    int rc = PyObject_GenericSetAttr(inst, name, cached);
    Py_DECREF(cached);
    if (rc < 0) return nullptr;
  }
  return PyCFunction_NewEx(def, self, inst);
}

}  // namespace

namespace sipRuntime {

PyObject* instanceGetattro(PyObject* obj, PyObject* name) {
  PyObject* res = normalGetattr(obj, name);
  if (res || PyErr_Occurred()) [[likely]]
    return res;
  const char* cname = tableName(name);
  sipThisType* w = sipGetWrapper(obj);
  if (w && cname && std::strcmp(cname, "sipThis") == 0) return Py_NewRef(reinterpret_cast<PyObject*>(w));
  Found f;
  if (!cname || !searchClass(Py_TYPE(obj), cname, &f, 0)) return noAttribute(name);
  if (f.enumDef) return cacheEnum(Py_TYPE(obj), name, f.enumDef);
  if (!w) {
    PyErr_SetString(PyExc_AttributeError, "sipThis");
    return nullptr;
  }
  return bindMethod(f.method, w, obj, name);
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

}  // namespace sipRuntime
