// The argument parser: one overload per call, error selection across overloads.
//
// Overview: a method wrapper calls sipParseArgs once per overload, in order,
// with one shared sipParseRec. Stage 1 checks the count and the types without
// converting anything (None passes for every instance and convertible
// argument); only if it passes does stage 2 convert (pointers, convertors,
// ownership transfers, and None refused where the argument must not be None). A stage-1 failure is recorded with the
// number of arguments accepted before it, and replaces an earlier overload's
// only when it got strictly further. A stage-2 failure raises at once and
// marks the record final, so no later overload is tried.
//
// Implementation: each format letter is one row of a table (its variadic
// out-arguments, its type test, its conversion). Stage 1 walks the format
// once, reading the out-arguments into slots as it checks; stage 2 converts
// from the slots, so a letter's two halves cannot drift apart. Text handed on
// as `const char*` is an ASCII str's own characters, or comes from bytes
// objects that the record owns until the wrapper returns.
//
// Concurrency: runs with the interpreter lock held.
#include "sip/sip.h"
#include "sip/runtime_p.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <type_traits>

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
    if (ch < 0x80) {
      *out = static_cast<char>(ch);
      return true;
    }
    if (ch >= 0xdc80 && ch <= 0xdcff) {
      *out = static_cast<char>(ch - 0xdc00);
      return true;
    }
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

// The object of `w`, of a class used on the GUI thread only, is called
// from another thread: refused before anything reads it. The exception
// names the object's class; the report names the call as well.
[[gnu::noinline]] bool offGuiThread(sipParseRec* rec, const sipThisType* w) {
  PyErr_Format(PyExc_RuntimeError, "%s is used on the GUI thread only", w->cls->name);
  rec->kind = sipParseOffThread;
  rec->unboundClass = *w->cls->classVar;
  return false;
}

// The object of `w`, of a class that needs the application, is called from
// a worker thread as the application goes.
[[gnu::noinline]] bool noApplication(sipParseRec* rec, const sipThisType* w) {
  sipRefuseNoApplication(w->cls->name);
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
      if (!l) {
        Py_DECREF(o);
        return nullptr;
      }
      PyList_Append(l, list);
      Py_DECREF(list);
      rec->pyTemps[3] = list = l;
    }
    if (PyList_Append(list, o) < 0) {
      Py_DECREF(o);
      return nullptr;
    }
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

// --- the letters ---------------------------------------------------------------
//
// Each letter is one row of `letters`: how many variadic out-arguments it
// takes, how many formal arguments it counts for, its stage-1 test and its
// stage-2 conversion. Stage 1 reads the format and the out-arguments once,
// into `Slot`s; stage 2 runs over the slots.

namespace {

// One decoded letter of a format: the row, the digit after it (J, M, P),
// its variadic arguments and the position of its first Python argument.
struct Slot {
  const struct Letter* letter;
  char digit;
  Py_ssize_t pos;
  void* va[3];
};

// Stage-1 verdicts besides a width (Python arguments taken, 1 or 2).
enum : int { kWrongType = 0, kTooFewNext = -2, kWrongNext = -3 };

struct Letter {
  unsigned char nrVa;      // variadic arguments taken
  unsigned char nrFormal;  // formal arguments counted for "Too many arguments"
  char digits[3];          // the digits allowed after the letter ("" for none, "09" for a range)
  // Stage 1: whether present argument `pos` fits; a width, or a verdict above.
  int (*check)(const Arg& a, Py_ssize_t pos, const Slot& s, bool optional);
  // Stage 2: converts a present argument; false (raised) on failure.
  bool (*convert)(sipParseRec* rec, const Arg& a, const Slot& s);
};

int fits(bool ok) { return ok ? 1 : kWrongType; }

int checkInt(const Arg& a, Py_ssize_t pos, const Slot&, bool) { return fits(isInt(a.args[pos])); }
int checkExactInt(const Arg& a, Py_ssize_t pos, const Slot&, bool) {
  // An exact int is what a 32-bit int object held; larger ints were longs,
  // which this letter refuses.
  PyObject* o = a.args[pos];
  int overflow = 0;
  return fits(PyLong_Check(o) && (PyLong_AsLongAndOverflow(o, &overflow), !overflow) && fitsInt32(o));
}
int checkChar(const Arg& a, Py_ssize_t pos, const Slot&, bool) {
  char c;
  return fits(charOf(a.args[pos], &c));
}
int checkFloat(const Arg& a, Py_ssize_t pos, const Slot&, bool) { return fits(isFloat(a.args[pos])); }
int checkText(const Arg& a, Py_ssize_t pos, const Slot&, bool) {
  PyObject* o = a.args[pos];
  return fits(o == Py_None || isText(o));
}
int checkVoid(const Arg& a, Py_ssize_t pos, const Slot&, bool) {
  PyObject* o = a.args[pos];
  return fits(o == Py_None || PyLong_Check(o) || sipIsVoidPtr(o));
}
int checkAny(const Arg&, Py_ssize_t, const Slot&, bool) { return 1; }
int checkCallable(const Arg& a, Py_ssize_t pos, const Slot&, bool) { return fits(PyCallable_Check(a.args[pos])); }
int checkType(const Arg& a, Py_ssize_t pos, const Slot& s, bool) {
  return fits(Py_TYPE(a.args[pos]) == static_cast<PyTypeObject*>(s.va[0]));
}
int checkInstance(const Arg& a, Py_ssize_t pos, const Slot& s, bool) {
  PyObject* o = a.args[pos];
  // None fits every instance letter here; a reference refuses it only when
  // converting, which ends the search (resize(None) is that error, not the
  // integer form's TypeError).
  return fits(o == Py_None || PyObject_TypeCheck(o, static_cast<PyTypeObject*>(s.va[0])));
}
int checkConvertible(const Arg& a, Py_ssize_t pos, const Slot& s, bool) {
  PyObject* o = a.args[pos];
  return fits(o == Py_None || reinterpret_cast<sipConvertFunc>(s.va[0])(o, nullptr, nullptr));
}
int checkQObject(const Arg& a, Py_ssize_t pos, const Slot&, bool) {
  PyTypeObject* oc = sipObjectClass();
  return fits(oc && PyObject_TypeCheck(a.args[pos], oc));
}
int checkSignal(const Arg& a, Py_ssize_t pos, const Slot&, bool) { return fits(textStartsWith(a.args[pos], "29")); }
int checkMember(const Arg& a, Py_ssize_t pos, const Slot&, bool) { return fits(textStartsWith(a.args[pos], "129")); }
int checkReceiver(const Arg& a, Py_ssize_t pos, const Slot& s, bool optional) {
  if (!checkQObject(a, pos, s, optional)) return kWrongType;
  if (pos + 1 >= a.nargs) return optional ? 1 : kTooFewNext;
  return textStartsWith(a.args[pos + 1], "129") ? 2 : kWrongNext;
}

template <class T>
bool convertInteger(sipParseRec* rec, const Arg& a, const Slot& s) {
  long v = 0;
  if (!toLong(a.args[s.pos], &v, rec)) return false;
  *static_cast<T*>(s.va[0]) = static_cast<T>(std::is_same_v<T, short> ? (v & 0xffff) : v);
  return true;
}
bool convertChar(sipParseRec*, const Arg& a, const Slot& s) {
  charOf(a.args[s.pos], static_cast<char*>(s.va[0]));
  return true;
}
template <class T>
bool convertFloating(sipParseRec* rec, const Arg& a, const Slot& s) {
  double d = PyFloat_AsDouble(a.args[s.pos]);
  if (d == -1.0 && PyErr_Occurred()) return raised(rec);
  *static_cast<T*>(s.va[0]) = static_cast<T>(d);
  return true;
}
bool convertText(sipParseRec* rec, const Arg& a, const Slot& s) {
  PyObject* o = a.args[s.pos];
  auto** out = static_cast<const char**>(s.va[0]);
  auto* len = static_cast<Py_ssize_t*>(s.va[1]);  // null but for 'a'
  if (o == Py_None) {
    *out = nullptr;
    if (len) *len = 0;
    return true;
  }
  return (*out = textOf(o, rec, len)) || raised(rec);
}
bool convertVoid(sipParseRec* rec, const Arg& a, const Slot& s) {
  PyObject* o = a.args[s.pos];
  void** out = static_cast<void**>(s.va[0]);
  if (o == Py_None)
    *out = nullptr;
  else if (sipIsVoidPtr(o))
    *out = sipVoidPtrValue(o);
  else if (!(*out = PyLong_AsVoidPtr(o)) && PyErr_Occurred())
    return raised(rec);
  return true;
}
bool convertObject(sipParseRec*, const Arg& a, const Slot& s) {
  // T's first variadic argument is the type; the out-argument is the last.
  *static_cast<PyObject**>(s.va[s.letter->nrVa - 1]) = a.args[s.pos];
  return true;
}
bool convertInstance(sipParseRec* rec, const Arg& a, const Slot& s) {
  PyObject* o = a.args[s.pos];
  void** out = static_cast<void**>(s.va[1]);
  if (o == Py_None) {
    if (s.digit == '1') return noneRefused(rec, s.pos);
    *out = nullptr;
    return true;
  }
  sipThisType* w = sipGetWrapper(o);
  if (!w) return deletedError(rec);
  // Copied or read by the call (an icon set a tab takes): held as its object would be.
  if ((w->cls->checks & sipNeedsApplication) && !rec->holdsApplication && !sipUseApplication(rec))
    return noApplication(rec, w);
  void* p = sipGetCppPtr(w, static_cast<PyTypeObject*>(s.va[0]));
  if (!p) return raised(rec);
  *out = p;
  if (s.digit == '2')
    sipTransfer(o, true);
  else if (s.digit == '4')
    sipTransfer(o, false);
  return true;
}
bool convertConverted(sipParseRec* rec, const Arg& a, const Slot& s) {
  auto conv = reinterpret_cast<sipConvertFunc>(s.va[0]);
  auto del = reinterpret_cast<void (*)(void*)>(s.va[2]);
  int iserr = 0;
  void* p = nullptr;
  int temp = conv(a.args[s.pos], &p, &iserr);
  if (iserr) return raised(rec);
  if (temp && p) {
    if (rec->nrNativeTemps == static_cast<int>(sizeof rec->nativeTemps / sizeof rec->nativeTemps[0])) {
      del(p);
      PyErr_SetString(PyExc_SystemError, "too many converted arguments");
      return raised(rec);
    }
    rec->nativeTemps[rec->nrNativeTemps++] = {p, del};
  }
  if (!p && s.digit == '1') return noneRefused(rec, s.pos);
  *static_cast<void**>(s.va[1]) = p;
  return true;
}
bool convertReceiver(sipParseRec* rec, const Arg& a, const Slot& s) {
  *static_cast<PyObject**>(s.va[0]) = a.args[s.pos];
  auto** member = static_cast<const char**>(s.va[1]);
  return s.pos + 1 >= a.nargs || (*member = textOf(a.args[s.pos + 1], rec, nullptr)) || raised(rec);
}

constexpr Letter kInt{1, 1, "", checkInt, convertInteger<int>};
constexpr Letter kExactInt{1, 1, "", checkExactInt, convertInteger<int>};
constexpr Letter kLong{1, 1, "", checkInt, convertInteger<long>};
constexpr Letter kShort{1, 1, "", checkInt, convertInteger<short>};
constexpr Letter kChar{1, 1, "", checkChar, convertChar};
constexpr Letter kFloat{1, 1, "", checkFloat, convertFloating<float>};
constexpr Letter kDouble{1, 1, "", checkFloat, convertFloating<double>};
constexpr Letter kText{1, 1, "", checkText, convertText};
constexpr Letter kTextLen{2, 1, "", checkText, convertText};
constexpr Letter kSignal{1, 1, "", checkSignal, convertText};
constexpr Letter kMember{1, 1, "", checkMember, convertText};
constexpr Letter kVoid{1, 1, "", checkVoid, convertVoid};
constexpr Letter kObject{1, 1, "", checkAny, convertObject};
constexpr Letter kCallable{1, 1, "", checkCallable, convertObject};
constexpr Letter kPython{1, 1, "09", checkAny, convertObject};
constexpr Letter kTyped{2, 1, "", checkType, convertObject};
constexpr Letter kQObject{1, 1, "", checkQObject, convertObject};
constexpr Letter kInstance{2, 1, "09", checkInstance, convertInstance};
constexpr Letter kConverted{3, 1, "01", checkConvertible, convertConverted};
constexpr Letter kReceiver{2, 2, "", checkReceiver, convertReceiver};

const Letter* letterOf(char ch) {
  switch (ch) {
    case 'i': return &kInt;
    case 'C': return &kExactInt;
    case 'l': return &kLong;
    case 'h': return &kShort;
    case 'c': return &kChar;
    case 'f': return &kFloat;
    case 'd': return &kDouble;
    case 's': return &kText;
    case 'a': return &kTextLen;
    case 'G': return &kSignal;
    case 'S': return &kMember;
    case 'v': return &kVoid;
    case 'O': return &kObject;
    case 'y':
    case 'Y':
    case 'F': return &kCallable;
    case 'P': return &kPython;
    case 'T': return &kTyped;
    case 'R': return &kQObject;
    case 'J': return &kInstance;
    case 'M': return &kConverted;
    case 'q':
    case 'Q': return &kReceiver;
    default: return nullptr;
  }
}

constexpr int kMaxSlots = 32;

// A parsed overload: the self letter's out-argument and the decoded letters.
struct Decoded {
  char selfLetter = 0;  // m, p, t or 0
  PyTypeObject* selfClass = nullptr;
  void** selfOut = nullptr;
  int nrSlots = 0;
  Slot letterSlots[kMaxSlots];
};

// Stage 1: reads the format and the out-arguments, and checks the types and
// the count without converting anything. True when the overload fits.
bool checkArgs(sipParseRec* rec, PyObject* self, const Arg& a, const char* fmt, va_list va, Decoded* d) {
  Py_ssize_t pos = 0;  // index into a.args
  bool optional = false;
  int nrFormatArgs = 0;
  const char* f = fmt;
  if (*f == 'm' || *f == 'p' || *f == 't') {
    d->selfLetter = *f++;
    d->selfClass = va_arg(va, PyTypeObject*);
    d->selfOut = va_arg(va, void**);
    if (!self) {
      nrFormatArgs = 1;
      if (a.nargs < 1 || !PyObject_TypeCheck(a.args[0], d->selfClass))
        return failed(rec, sipParseUnbound, 0, 0, d->selfClass);
      pos = 1;
    }
  }
  for (; *f; ++f) {
    if (*f == '|') {
      optional = true;
      continue;
    }
    const Letter* l = letterOf(*f);
    if (!l || d->nrSlots == kMaxSlots) return failed(rec, sipParseBadFormat, 0);
    Slot& s = d->letterSlots[d->nrSlots++];
    s.letter = l;
    s.digit = 0;
    if (l->digits[0]) {
      char digit = f[1];
      if (digit < l->digits[0] || digit > (l->digits[1] ? l->digits[1] : l->digits[0]))
        return failed(rec, sipParseBadFormat, 0);
      s.digit = digit;
      ++f;
    }
    s.pos = pos;
    if (pos >= a.nargs) {
      if (!optional) return failed(rec, sipParseTooFew, static_cast<int>(pos));
      // The rest are optional and absent too, and no count of them is asked
      // for (too many arguments cannot be): their out-arguments stay unread.
      --d->nrSlots;
      break;
    }
    for (int i = 0; i < l->nrVa; ++i) s.va[i] = va_arg(va, void*);
    if (l->nrVa < 2) s.va[1] = nullptr;
    nrFormatArgs += l->nrFormal;
    int width = l->check(a, pos, s, optional);
    if (width <= 0) {
      switch (width) {
        case kTooFewNext: return failed(rec, sipParseTooFew, static_cast<int>(pos + 1));
        case kWrongNext: return failed(rec, sipParseWrongType, static_cast<int>(pos + 1));
        default: return failed(rec, sipParseWrongType, static_cast<int>(pos));
      }
    }
    pos += width;
  }
  if (pos < a.nargs) return failed(rec, sipParseTooMany, static_cast<int>(pos), nrFormatArgs);
  return true;
}

// Stage 2: conversions; any failure raises and makes the record final.
bool convertArgs(sipParseRec* rec, PyObject* self, const Arg& a, const Decoded& d) {
  if (d.selfLetter) {
    sipThisType* w = self ? reinterpret_cast<sipThisType*>(self) : sipGetWrapper(a.args[0]);
    if (!w) return deletedError(rec);
    if (d.selfLetter == 't') {
      *d.selfOut = w;  // the wrapper alone: Qt's thread-safe calls (connect)
    } else {
      if (sipGuiOnly(w) && sipOffGuiThread()) return offGuiThread(rec, w);
      if ((w->cls->checks & sipNeedsApplication) && !rec->holdsApplication && !sipUseApplication(rec))
        return noApplication(rec, w);
      void* p = d.selfLetter == 'p' ? sipGetComplexCppPtr(w, d.selfClass) : sipGetCppPtr(w, d.selfClass);
      if (!p) return raised(rec);
      *d.selfOut = p;
    }
  }
  for (int i = 0; i < d.nrSlots; ++i) {
    const Slot& s = d.letterSlots[i];
    if (!s.letter->convert(rec, a, s)) return false;
  }
  return true;
}

}  // namespace

// The common calls: a bound method, a constructor or a function whose
// arguments are all small int objects for integer letters. No check can
// fail and no conversion can raise, so one pass does both stages.
static bool fastPlain(PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt, va_list va) {
  const char* f = self ? fmt + 1 : fmt;
  Py_ssize_t k = 0;
  for (; f[k]; ++k) {
    char c = f[k];
    if ((c != 'i' && c != 'l' && c != 'h' && c != 'C') || k >= nargs) return false;
    PyObject* o = args[k];
    if (!PyLong_CheckExact(o) || Py_SIZE(o) < -1 || Py_SIZE(o) > 1) return false;
  }
  if (k != nargs) return false;
  if (self) {
    auto* cls = va_arg(va, PyTypeObject*);
    void** out = va_arg(va, void**);
    void* p = sipPlainSelf(reinterpret_cast<sipThisType*>(self), cls);
    if (!p) return false;
    *out = p;
  }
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

// Both stages, for the calls the fast path does not take.
[[gnu::noinline]] static bool parseFull(sipParseRec* rec, PyObject* self, const Arg& a, const char* fmt, va_list va) {
  Decoded d;
  return checkArgs(rec, self, a, fmt, va, &d) && convertArgs(rec, self, a, d);
}

bool sipParseArgs(sipParseRec* rec, PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt, ...) {
  if (rec->final()) return false;
  if (!*fmt && !nargs) return true;  // a function or signal without arguments
  va_list va;
  va_start(va, fmt);
  // A call through the class (no self, a self letter first) takes the full parse.
  bool ok = (self ? fmt[0] == 'm' : nargs > 0) && fastPlain(self, args, nargs, fmt, va);
  if (!ok) {
    // The fast path may have read some out-arguments: read them afresh.
    va_end(va);
    va_start(va, fmt);
    ok = parseFull(rec, self, Arg{args, nargs}, fmt, va);
  }
  va_end(va);
  return ok;
}

// --- reporting ----------------------------------------------------------------

// `cls`.`name`() for a method, `cls`() for a function (no `name`).
static void refuseOffGuiThread(const char* obj, const char* cls, const char* name) {
  PyErr_Format(PyExc_RuntimeError,
               "%s%s%s() called from a thread other than the GUI thread: a %s is used on the GUI thread only "
               "(post an event to it instead)",
               cls, *name ? "." : "", name, obj);
}

static PyObject* report(sipParseRec* rec, const char* cls, const char* sep, const char* name, bool ctor) {
  if (rec->kind == sipParseOffThread) {
    PyErr_Clear();
    refuseOffGuiThread(rec->unboundClass->tp_name, cls, name);
    return nullptr;
  }
  if (rec->kind == sipParseRaised) return nullptr;
  if (!rec->tried) {
    if (ctor)
      PyErr_Format(PyExc_TypeError, "%s is an abstract class and cannot be explicitly instanciated", cls);
    else
      PyErr_Format(PyExc_SystemError, "Internal error: %s%s%s", cls, sep, name);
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
    case sipParseUnbound:
      PyErr_Format(PyExc_TypeError, "First argument of unbound method %s%s%s() must be a %s instance", cls, sep, name,
                   rec->unboundClass ? rec->unboundClass->tp_name : cls);
      break;
    default: PyErr_Format(PyExc_TypeError, "Invalid format to sipParseArgs() from %s%s%s()", cls, sep, name); break;
  }
  return nullptr;
}

bool sipRefuseOffGuiThread(const sipThisType* w, const char* cls, const char* name) {
  if (!sipGuiOnly(w) || !sipOffGuiThread()) return false;
  refuseOffGuiThread(w->cls->name, cls, name);
  return true;
}

bool sipOffGuiThreadFor(PyObject* arg) { return sipOffGuiThread() && sipIsGuiOnly(arg); }

bool sipIsGuiOnly(PyObject* arg) {
  const sipThisType* w = sipGetWrapper(arg);
  return w && sipGuiOnly(w);
}

void sipSetGuiBound(PyObject* arg) {
  if (sipThisType* w = sipGetWrapper(arg)) w->flags |= sipGuiBound;
}

PyObject* sipRefuseOffGuiThreadCall(const char* cls, const char* name) {
  PyErr_Format(PyExc_RuntimeError,
               "%s.%s() called from a thread other than the GUI thread: it reaches GUI objects, which are used on "
               "the GUI thread only (post an event instead)",
               cls, name);
  return nullptr;
}

PyObject* sipRefuseNoApplication(const char* cls) {
  PyErr_Format(PyExc_RuntimeError, "%s needs a QApplication", cls);
  return nullptr;
}

PyObject* sipRefuseOffGuiThreadFor(PyObject* arg, const char* cls, const char* name) {
  refuseOffGuiThread(sipGetWrapper(arg)->cls->name, cls, name);
  return nullptr;
}

PyObject* sipNoMethod(sipParseRec* rec, const char* cls, const char* name) {
  return report(rec, cls, ".", name, false);
}
PyObject* sipNoFunction(sipParseRec* rec, const char* name) { return report(rec, name, "", "", false); }
PyObject* sipNoCtor(sipParseRec* rec, const char* cls) { return report(rec, cls, "", "", true); }
