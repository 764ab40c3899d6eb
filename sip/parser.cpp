// The argument parser: one overload per call, error selection across overloads.
//
// Overview: a method wrapper calls sipParseArgs once per overload, in order,
// with one shared sipParseRec. Stage 1 checks the count and the types without
// converting anything; only if it passes does stage 2 convert (pointers,
// convertors, ownership transfers). A stage-1 failure is recorded with the
// number of arguments accepted before it, and replaces an earlier overload's
// only when it got strictly further. A stage-2 failure raises at once and
// marks the record final, so no later overload is tried.
//
// Implementation: both stages walk the format string left to right; the
// variadic out-pointers are read in the same order in each. Text handed on
// as `const char*` is an ASCII str's own characters, or comes from bytes
// objects that the record owns until the wrapper returns.
//
// Concurrency: runs with the interpreter lock held.
#include "sip/sip.h"
#include "sip/runtime_p.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

struct Arg {
  PyObject* const* args;
  Py_ssize_t nargs;
};

bool isInt(PyObject* o) {
  if (PyLong_Check(o) || PyFloat_Check(o)) return true;
  if (PyUnicode_Check(o) || PyBytes_Check(o)) return false;
  PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
  return nb && (nb->nb_index || nb->nb_int);
}

bool isFloat(PyObject* o) {
  if (PyFloat_Check(o) || PyLong_Check(o)) return true;
  if (PyUnicode_Check(o) || PyBytes_Check(o)) return false;
  PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
  return nb && (nb->nb_float || nb->nb_index);
}

// A byte for letter c: a bytes of length 1, or a str that encodes to one byte.
bool charOf(PyObject* o, char* out) {
  if (PyBytes_Check(o)) {
    if (PyBytes_GET_SIZE(o) != 1) return false;
    *out = PyBytes_AS_STRING(o)[0];
    return true;
  }
  if (PyUnicode_Check(o)) {
    if (PyUnicode_GET_LENGTH(o) != 1) return false;
    Py_UCS4 ch = PyUnicode_READ_CHAR(o, 0);
    if (ch < 0x80) { *out = static_cast<char>(ch); return true; }
    if (ch >= 0xdc80 && ch <= 0xdcff) { *out = static_cast<char>(ch - 0xdc00); return true; }
  }
  return false;
}

bool fitsInt32(PyObject* o) {
  long v = PyLong_AsLong(o);
  if (v == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return v >= INT32_MIN && v <= INT32_MAX;
}

bool isText(PyObject* o) { return PyUnicode_Check(o) || PyBytes_Check(o); }

bool textStartsWith(PyObject* o, const char* prefixes) {
  char first;
  if (PyBytes_Check(o)) {
    if (PyBytes_GET_SIZE(o) == 0) return false;
    first = PyBytes_AS_STRING(o)[0];
  } else if (PyUnicode_Check(o)) {
    if (PyUnicode_GET_LENGTH(o) == 0) return false;
    Py_UCS4 ch = PyUnicode_READ_CHAR(o, 0);
    if (ch > 0x7f) return false;
    first = static_cast<char>(ch);
  } else {
    return false;
  }
  return std::strchr(prefixes, first) != nullptr;
}

[[gnu::noinline]] bool raised(sipParseRec* rec) {
  rec->kind = sipParseRaised;
  return false;
}

[[gnu::noinline]] bool noneRefused(sipParseRec* rec, Py_ssize_t pos) {
  PyErr_Format(PyExc_RuntimeError, "Cannot pass None as argument %d in this call", static_cast<int>(pos));
  return raised(rec);
}

[[gnu::noinline]] bool deletedError(sipParseRec* rec) {
  PyErr_SetString(PyExc_RuntimeError, "Underlying C/C++ object has been deleted");
  return raised(rec);
}

// Records a stage-1 failure; the earliest overload's stands unless this one
// accepted strictly more arguments.
[[gnu::noinline]] bool failed(sipParseRec* rec, int kind, int parsed, int maxArgs = 0,
                              PyTypeObject* unbound = nullptr) {
  if (!rec->tried || parsed > rec->parsed) {
    rec->tried = true;
    rec->kind = kind;
    rec->parsed = parsed;
    rec->maxArgs = maxArgs;
    rec->unboundClass = unbound;
  }
  return false;
}

bool toLong(PyObject* o, long* out, sipParseRec* rec) {
  long v = 0;
  if (PyLong_Check(o)) {
    int overflow;
    v = PyLong_AsLongAndOverflow(o, &overflow);
    if (overflow) goto range;
    if (v == -1 && PyErr_Occurred()) return raised(rec);
  } else if (PyFloat_Check(o)) {
    double d = PyFloat_AS_DOUBLE(o);
    if (std::isnan(d)) {
      PyErr_SetString(PyExc_ValueError, "cannot convert float NaN to integer");
      return raised(rec);
    }
    if (!(d > -2147483649.0 && d < 2147483648.0)) goto range;
    v = static_cast<long>(d);
  } else {
    PyObject* n = PyNumber_Long(o);
    if (!n) return raised(rec);
    int overflow;
    v = PyLong_AsLongAndOverflow(n, &overflow);
    Py_DECREF(n);
    if (overflow) goto range;
    if (v == -1 && PyErr_Occurred()) return raised(rec);
  }
  if (v < INT32_MIN || v > INT32_MAX) goto range;
  *out = v;
  return true;
range:
  PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
  return raised(rec);
}

// Borrows the bytes of text `o` for the call: str is encoded as UTF-8
// (surrogateescape) into a bytes object the record keeps.
const char* textOf(PyObject* o, sipParseRec* rec, Py_ssize_t* len, bool argument = true) {
  if (argument && PyUnicode_Check(o) && PyUnicode_IS_COMPACT_ASCII(o)) {
    // ASCII is its own UTF-8: the str's characters serve for the call, which
    // holds its arguments.
    if (len) *len = PyUnicode_GET_LENGTH(o);
    return static_cast<const char*>(PyUnicode_DATA(o));
  }
  if (PyBytes_Check(o)) {
    if (len) *len = PyBytes_GET_SIZE(o);
    Py_INCREF(o);
  } else {
    o = PyUnicode_AsEncodedString(o, "utf-8", "surrogateescape");
    if (!o) return nullptr;
    if (len) *len = PyBytes_GET_SIZE(o);
  }
  if (rec->nrPyTemps == static_cast<int>(sizeof rec->pyTemps / sizeof rec->pyTemps[0])) {
    // More text arguments than the record holds: keep it on the record's list.
    PyObject* list = rec->pyTemps[3];
    if (!PyList_Check(list)) {
      PyObject* l = PyList_New(0);
      if (!l) { Py_DECREF(o); return nullptr; }
      PyList_Append(l, list);
      Py_DECREF(list);
      rec->pyTemps[3] = list = l;
    }
    if (PyList_Append(list, o) < 0) { Py_DECREF(o); return nullptr; }
    Py_DECREF(o);
  } else {
    rec->pyTemps[rec->nrPyTemps++] = o;
  }
  return PyBytes_AS_STRING(o);
}

}  // namespace

// The object need not outlive the call here: the record always keeps a copy.
const char* sipBytesOf(PyObject* obj, sipParseRec* rec, Py_ssize_t* len) { return textOf(obj, rec, len, false); }

void sipParseRec::releaseTemps() {
  for (int i = 0; i < nrNativeTemps; ++i) nativeTemps[i].del(nativeTemps[i].ptr);
  nrNativeTemps = 0;
  for (int i = 0; i < nrPyTemps; ++i) Py_DECREF(pyTemps[i]);
  nrPyTemps = 0;
}

// Stage 1: types and count only. Returns true when the overload fits.
static bool checkArgs(sipParseRec* rec, PyObject* self, const Arg& a, const char* fmt, va_list va) {
  Py_ssize_t pos = 0;  // index into a.args
  bool optional = false;
  bool unbound = false;
  int nrFormatArgs = 0;
  const char* f = fmt;
  if (*f == 'm' || *f == 'p' || *f == 't') {
    auto* cls = va_arg(va, PyTypeObject*);
    (void)va_arg(va, void*);
    ++f;
    if (!self) {
      unbound = true;
      nrFormatArgs = 1;
      if (a.nargs < 1 || !PyObject_TypeCheck(a.args[0], cls)) return failed(rec, sipParseUnbound, 0, 0, cls);
      pos = 1;
    }
  }
  for (; *f; ++f) {
    char ch = *f;
    if (ch == '|') {
      optional = true;
      continue;
    }
    ++nrFormatArgs;
    bool present = pos < a.nargs;
    PyObject* o = present ? a.args[pos] : nullptr;
    bool ok = true;
    int width = 1;  // arguments this letter takes
    switch (ch) {
      case 'i': case 'l': case 'h':
        (void)va_arg(va, void*);
        ok = !present || isInt(o);
        break;
      case 'C': {
        // An exact int is what a 32-bit int object held; larger ints were
        // longs, which this letter refuses.
        (void)va_arg(va, void*);
        int overflow = 0;
        ok = !present || (PyLong_Check(o) && (PyLong_AsLongAndOverflow(o, &overflow), !overflow) &&
                          fitsInt32(o));
        break;
      }
      case 'c': {
        (void)va_arg(va, void*);
        char c;
        ok = !present || charOf(o, &c);
        break;
      }
      case 'f': case 'd':
        (void)va_arg(va, void*);
        ok = !present || isFloat(o);
        break;
      case 's':
        (void)va_arg(va, void*);
        ok = !present || o == Py_None || isText(o);
        break;
      case 'a':
        (void)va_arg(va, void*);
        (void)va_arg(va, void*);
        ok = !present || o == Py_None || isText(o);
        break;
      case 'v':
        (void)va_arg(va, void*);
        ok = !present || o == Py_None || PyLong_Check(o) || sipIsVoidPtr(o);
        break;
      case 'O': case 'y': case 'Y': case 'F':
        (void)va_arg(va, void*);
        ok = !present || ch == 'O' || PyCallable_Check(o);
        break;
      case 'P':
        if (f[1] < '0' || f[1] > '9') return failed(rec, sipParseBadFormat, 0);
        ++f;
        (void)va_arg(va, void*);
        break;
      case 'T': {
        auto* type = va_arg(va, PyTypeObject*);
        (void)va_arg(va, void*);
        ok = !present || Py_TYPE(o) == type;
        break;
      }
      case 'J': {
        if (f[1] < '0' || f[1] > '9') return failed(rec, sipParseBadFormat, 0);
        ++f;
        auto* cls = va_arg(va, PyTypeObject*);
        (void)va_arg(va, void*);
        // None for a reference is refused, but a later overload may still
        // take it (QString(None) is the null string, not the QChar& form).
        if (present && o == Py_None && f[0] == '1') return failed(rec, sipParseNoneRefused, static_cast<int>(pos));
        ok = !present || o == Py_None || PyObject_TypeCheck(o, cls);
        break;
      }
      case 'M': {
        if (f[1] != '0' && f[1] != '1') return failed(rec, sipParseBadFormat, 0);
        ++f;
        auto conv = va_arg(va, sipConvertFunc);
        (void)va_arg(va, void*);
        (void)va_arg(va, void*);
        ok = !present || o == Py_None || conv(o, nullptr, nullptr);
        break;
      }
      case 'R': {
        (void)va_arg(va, void*);
        PyTypeObject* oc = sipObjectClass();
        ok = !present || (oc && PyObject_TypeCheck(o, oc));
        break;
      }
      case 'G': case 'S':
        (void)va_arg(va, void*);
        ok = !present || textStartsWith(o, ch == 'G' ? "29" : "129");
        break;
      case 'q': case 'Q': {
        (void)va_arg(va, void*);
        (void)va_arg(va, void*);
        ++nrFormatArgs;
        if (!present) break;
        PyTypeObject* oc = sipObjectClass();
        if (!(oc && PyObject_TypeCheck(o, oc))) { ok = false; break; }
        if (pos + 1 >= a.nargs) {
          if (!optional) return failed(rec, sipParseTooFew, static_cast<int>(pos + 1));
          break;
        }
        if (!textStartsWith(a.args[pos + 1], "129")) return failed(rec, sipParseWrongType, static_cast<int>(pos + 1));
        width = 2;
        break;
      }
      default:
        return failed(rec, sipParseBadFormat, 0);
    }
    if (!present) {
      if (!optional) return failed(rec, sipParseTooFew, static_cast<int>(pos));
      // The rest are optional and absent; keep walking for the count only.
      continue;
    }
    if (!ok) return failed(rec, sipParseWrongType, static_cast<int>(pos));
    pos += width;
  }
  (void)unbound;
  if (pos < a.nargs) return failed(rec, sipParseTooMany, static_cast<int>(pos), nrFormatArgs);
  return true;
}

// Stage 2: conversions; any failure raises and makes the record final.
static bool convertArgs(sipParseRec* rec, PyObject* self, const Arg& a, const char* fmt, va_list va) {
  Py_ssize_t pos = 0;
  const char* f = fmt;
  if (*f == 'm' || *f == 'p' || *f == 't') {
    char ch = *f++;
    auto* cls = va_arg(va, PyTypeObject*);
    void** out = va_arg(va, void**);
    sipThisType* w;
    if (self) {
      w = reinterpret_cast<sipThisType*>(self);
    } else {
      w = sipGetWrapper(a.args[0]);
      pos = 1;
      if (!w) return deletedError(rec);
    }
    if (ch == 't') {
      *out = w;
    } else {
      void* p = ch == 'p' ? sipGetComplexCppPtr(w, cls) : sipGetCppPtr(w, cls);
      if (!p) return raised(rec);
      *out = p;
    }
  }
  for (; *f; ++f) {
    char ch = *f;
    if (ch == '|') continue;
    bool present = pos < a.nargs;
    PyObject* o = present ? a.args[pos] : nullptr;
    switch (ch) {
      case 'i': case 'l': case 'h': case 'C': {
        void* out = va_arg(va, void*);
        if (!present) break;
        long v = 0;
        if (!toLong(o, &v, rec)) return false;
        if (ch == 'l') *static_cast<long*>(out) = v;
        else if (ch == 'h') *static_cast<short*>(out) = static_cast<short>(v & 0xffff);
        else *static_cast<int*>(out) = static_cast<int>(v);
        break;
      }
      case 'c': {
        char* out = va_arg(va, char*);
        if (present) charOf(o, out);
        break;
      }
      case 'f': case 'd': {
        void* out = va_arg(va, void*);
        if (!present) break;
        double d = PyFloat_AsDouble(o);
        if (d == -1.0 && PyErr_Occurred()) return raised(rec);
        if (ch == 'f') *static_cast<float*>(out) = static_cast<float>(d);
        else *static_cast<double*>(out) = d;
        break;
      }
      case 's': case 'G': case 'S': {
        auto** out = va_arg(va, const char**);
        if (!present) break;
        if (o == Py_None) { *out = nullptr; break; }
        if (!(*out = textOf(o, rec, nullptr))) return raised(rec);
        break;
      }
      case 'a': {
        auto** out = va_arg(va, const char**);
        auto* len = va_arg(va, Py_ssize_t*);
        if (!present) break;
        if (o == Py_None) { *out = nullptr; *len = 0; break; }
        if (!(*out = textOf(o, rec, len))) return raised(rec);
        break;
      }
      case 'v': {
        void** out = va_arg(va, void**);
        if (!present) break;
        if (o == Py_None) *out = nullptr;
        else if (sipIsVoidPtr(o)) *out = sipVoidPtrValue(o);
        else if (!(*out = PyLong_AsVoidPtr(o)) && PyErr_Occurred()) return raised(rec);
        break;
      }
      case 'O': case 'y': case 'Y': case 'F': case 'R': {
        auto** out = va_arg(va, PyObject**);
        if (present) *out = o;
        break;
      }
      case 'P': {
        ++f;
        auto** out = va_arg(va, PyObject**);
        if (present) *out = o;
        break;
      }
      case 'T': {
        (void)va_arg(va, PyTypeObject*);
        auto** out = va_arg(va, PyObject**);
        if (present) *out = o;
        break;
      }
      case 'J': {
        char digit = *++f;
        auto* cls = va_arg(va, PyTypeObject*);
        void** out = va_arg(va, void**);
        if (!present) break;
        if (o == Py_None) {
          if (digit == '1') return noneRefused(rec, pos);
          *out = nullptr;
          break;
        }
        sipThisType* w = sipGetWrapper(o);
        if (!w) return deletedError(rec);
        void* p = sipGetCppPtr(w, cls);
        if (!p) return raised(rec);
        *out = p;
        if (digit == '2') sipTransfer(o, true);
        else if (digit == '4') sipTransfer(o, false);
        break;
      }
      case 'M': {
        char digit = *++f;
        auto conv = va_arg(va, sipConvertFunc);
        void** out = va_arg(va, void**);
        auto del = va_arg(va, void (*)(void*));
        if (!present) break;
        int iserr = 0;
        void* p = nullptr;
        int temp = conv(o, &p, &iserr);
        if (iserr) return raised(rec);
        if (temp && p) {
          if (rec->nrNativeTemps == static_cast<int>(sizeof rec->nativeTemps / sizeof rec->nativeTemps[0])) {
            del(p);
            PyErr_SetString(PyExc_SystemError, "too many converted arguments");
            return raised(rec);
          }
          rec->nativeTemps[rec->nrNativeTemps++] = {p, del};
        }
        if (!p && digit == '1') return noneRefused(rec, pos);
        *out = p;
        break;
      }
      case 'q': case 'Q': {
        auto** rx = va_arg(va, PyObject**);
        auto** member = va_arg(va, const char**);
        if (!present) break;
        *rx = o;
        ++pos;
        if (pos < a.nargs && !(*member = textOf(a.args[pos], rec, nullptr))) return raised(rec);
        break;
      }
    }
    if (present) ++pos;
  }
  return true;
}

// The common call: a bound method whose arguments are all small int
// objects for integer letters. No check can fail and no conversion can
// raise, so one pass does both stages.
static bool fastPlain(PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt, va_list va) {
  const char* f = fmt + 1;
  Py_ssize_t k = 0;
  for (; f[k]; ++k) {
    char c = f[k];
    if ((c != 'i' && c != 'l' && c != 'h' && c != 'C') || k >= nargs) return false;
    PyObject* o = args[k];
    if (!PyLong_CheckExact(o) || Py_SIZE(o) < -1 || Py_SIZE(o) > 1) return false;
  }
  if (k != nargs) return false;
  auto* w = reinterpret_cast<sipThisType*>(self);
  void* p = w->cppPtr;
  if (!p || (w->flags & sipIndirectPointer) || w->guard || w->cls->needsApplication) return false;
  auto* cls = va_arg(va, PyTypeObject*);
  void** out = va_arg(va, void**);
  if (*w->cls->classVar != cls) return false;
  *out = p;
  for (k = 0; f[k]; ++k) {
    PyObject* o = args[k];
    long v = Py_SIZE(o) == 0 ? 0 : static_cast<long>(reinterpret_cast<PyLongObject*>(o)->ob_digit[0]) * Py_SIZE(o);
    void* dst = va_arg(va, void*);
    switch (f[k]) {
      case 'l': *static_cast<long*>(dst) = v; break;
      case 'h': *static_cast<short*>(dst) = static_cast<short>(v & 0xffff); break;
      default: *static_cast<int*>(dst) = static_cast<int>(v); break;
    }
  }
  return true;
}

bool sipParseArgs(sipParseRec* rec, PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt,
                  ...) {
  if (rec->final()) return false;
  if (!*fmt && !nargs) return true;  // a function or signal without arguments
  Arg a{args, nargs};
  va_list va;
  va_start(va, fmt);
  if (self && fmt[0] == 'm') {
    va_list vf;
    va_copy(vf, va);
    bool fast = fastPlain(self, args, nargs, fmt, vf);
    va_end(vf);
    if (fast) {
      va_end(va);
      return true;
    }
  }
  va_list va2;
  va_copy(va2, va);
  bool ok = checkArgs(rec, self, a, fmt, va);
  va_end(va);
  if (ok) ok = convertArgs(rec, self, a, fmt, va2);
  va_end(va2);
  return ok;
}

// --- reporting ----------------------------------------------------------------

static PyObject* report(sipParseRec* rec, const char* cls, const char* sep, const char* name, bool ctor) {
  if (rec->kind == sipParseRaised) return nullptr;
  if (!rec->tried) {
    if (ctor) PyErr_Format(PyExc_TypeError, "%s is an abstract class and cannot be explicitly instanciated", cls);
    else PyErr_Format(PyExc_SystemError, "Internal error: %s%s%s", cls, sep, name);
    return nullptr;
  }
  switch (rec->kind) {
    case sipParseTooFew:
      PyErr_Format(PyExc_TypeError, "Insufficient number of arguments to %s%s%s()", cls, sep, name);
      break;
    case sipParseTooMany:
      PyErr_Format(PyExc_TypeError, "Too many arguments to %s%s%s(), %d at most expected", cls, sep, name,
                   rec->maxArgs);
      break;
    case sipParseWrongType:
      PyErr_Format(PyExc_TypeError, "Argument %d of %s%s%s() has an invalid type", rec->parsed + 1, cls, sep, name);
      break;
    case sipParseNoneRefused:
      PyErr_Format(PyExc_RuntimeError, "Cannot pass None as argument %d in this call", rec->parsed);
      break;
    case sipParseUnbound:
      PyErr_Format(PyExc_TypeError, "First argument of unbound method %s%s%s() must be a %s instance", cls, sep,
                   name, rec->unboundClass ? rec->unboundClass->tp_name : cls);
      break;
    default:
      PyErr_Format(PyExc_TypeError, "Invalid format to sipParseArgs() from %s%s%s()", cls, sep, name);
      break;
  }
  return nullptr;
}

PyObject* sipNoMethod(sipParseRec* rec, const char* cls, const char* name) { return report(rec, cls, ".", name, false); }
PyObject* sipNoFunction(sipParseRec* rec, const char* name) { return report(rec, name, "", "", false); }
PyObject* sipNoCtor(sipParseRec* rec, const char* cls) { return report(rec, cls, "", "", true); }
