// The binding runtime against a small class module of its own: every format
// letter with good and wrong objects, protected access, deleted objects,
// ownership transfers, the address map's stale entries, the per-thread
// pending object, C++ exceptions, and emissions: their signal forms and the
// lock they keep.
#include "sip/sip.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

extern "C" PyObject* PyInit_libsip();

namespace {

struct Thing {
  int value = 0;
  static int alive;
  Thing() { ++alive; }
  explicit Thing(int v) : value(v) { ++alive; }
  ~Thing() { --alive; }
};
int Thing::alive = 0;

PyTypeObject* clsThing = nullptr;
PyTypeObject* clsOther = nullptr;
PyTypeObject* clsObj = nullptr;
sipClassDef defThing, defOther, defObj;

void* castThing(void* p, PyTypeObject* t) { return t == clsThing ? p : nullptr; }
void* castOther(void* p, PyTypeObject* t) { return t == clsOther ? p : nullptr; }
void* castObj(void* p, PyTypeObject* t) { return t == clsObj ? p : nullptr; }
const sipExtraType extraThing = {castThing, nullptr, nullptr, 0};
const sipExtraType extraOther = {castOther, nullptr, nullptr, 0};
const sipExtraType extraObj = {castObj, nullptr, nullptr, 0};

// Set by a test to look at the pending object from another thread while a wrap runs.
bool (*duringPendingWrap)(PyObject* self) = nullptr;
bool pendingSeenElsewhere = false;
bool pendingWrapRan = false;

PyObject* newThing(PyObject* self, PyObject* args) {
  void* p = nullptr;
  int flags = sipPythonOwned;
  if (duringPendingWrap) {
    pendingSeenElsewhere = duringPendingWrap(self);
    pendingWrapRan = true;
  }
  if (!sipGetPending(self, &p, &flags)) {
    sipParseRec rec;
    int v = 0;
    if (!sipParseArgs(&rec, nullptr, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), "|i", &v))
      return sipNoCtor(&rec, "Thing");
    SIP_NATIVE(p = new Thing(v));
  }
  return sipCreateThis(self, p, &defThing, flags);
}

PyObject* newOther(PyObject* self, PyObject*) { return sipNewAbstract(self, &defOther); }

PyObject* newObj(PyObject* self, PyObject* args) {
  void* p = nullptr;
  int flags = sipPythonOwned;
  if (!sipGetPending(self, &p, &flags)) {
    sipParseRec rec;
    QObject* parent = nullptr;
    if (!sipParseArgs(&rec, nullptr, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), "|J0", clsObj, &parent))
      return sipNoCtor(&rec, "Obj");
    SIP_NATIVE(p = new QObject(parent));
    if (parent) flags |= sipNativeOwned;
  }
  return sipCreateThis(self, p, &defObj, flags);
}

PyObject* thingValue(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  sipParseRec rec;
  Thing* t;
  if (sipParseArgs(&rec, self, args, n, "m", clsThing, &t)) return PyLong_FromLong(t->value);
  return sipNoMethod(&rec, "Thing", "value");
}

PyMethodDef thingMethods[] = {
    {"value", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(thingValue)), METH_FASTCALL, nullptr}};
const sipEnumDef thingEnums[] = {{"One", 1}, {"Two", 2}};

sipClassDef* table[] = {&defThing, &defOther, &defObj};
sipModuleDef module = {3, 2, table, nullptr, nullptr, nullptr};

PyObject* ns = nullptr;  // the class module's dict

PyObject* eval(const char* expr) {
  PyObject* r = PyRun_String(expr, Py_eval_input, ns, ns);
  if (!r) PyErr_Print();
  return r;
}

std::string pendingError() {
  if (!PyErr_Occurred()) return "";
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  std::string out = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  PyObject* s = PyObject_Str(value);
  if (s) out += std::string(": ") + PyUnicode_AsUTF8(s);
  Py_XDECREF(s);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(tb);
  return out;
}

class Runtime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PyImport_AppendInittab("libsip", PyInit_libsip);
    Py_InitializeEx(0);
    defThing = {"Thing", newThing, &clsThing,   {0, nullptr, 1, thingMethods, 2, thingEnums},
                nullptr, -1,       &extraThing, [](void* p, int) { delete static_cast<Thing*>(p); },
                nullptr, nullptr,  nullptr};
    defOther = {"Other", newOther, &clsOther, {}, nullptr, -1, &extraOther, nullptr, nullptr, nullptr, nullptr};
    defObj = {"Obj",   newObj,  &clsObj,   {},
              nullptr, -1,      &extraObj, [](void* p, int) { delete static_cast<QObject*>(p); },
              nullptr, nullptr, nullptr};
    PyObject* m = PyImport_AddModule("fake");
    ns = PyModule_GetDict(m);
    PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
    PyObject* args = Py_BuildValue("(s)", "fake");
    PyObject* ok = sipRegisterModule(&module, args);
    Py_DECREF(args);
    ASSERT_NE(ok, nullptr) << pendingError();
    Py_DECREF(ok);
    static PyMethodDef ctor = {"ctor", [](PyObject*, PyObject* a) { return sipRuntimeCallCtor(&module, a); },
                               METH_VARARGS, nullptr};
    PyObject* f = PyCFunction_New(&ctor, nullptr);
    PyDict_SetItemString(ns, "ctor", f);
    Py_DECREF(f);
    PyObject* r = PyRun_String(
        "import libsip\n"
        "class Thing(libsip.wrapper):\n"
        "    def __init__(self, *a): ctor(0, self, a)\n"
        "class Other(libsip.wrapper):\n"
        "    def __init__(self, *a): ctor(1, self, a)\n"
        "class Obj(libsip.wrapper):\n"
        "    def __init__(self, *a): ctor(2, self, a)\n",
        Py_file_input, ns, ns);
    ASSERT_NE(r, nullptr) << pendingError();
    Py_DECREF(r);
    r = sipRuntimeRegisterClasses(&module);
    ASSERT_NE(r, nullptr) << pendingError();
    Py_DECREF(r);
  }
};

// One call of a single-letter format, with out-variables of the right kinds.
std::string parseOne(const char* fmt, PyObject* tuple, PyObject* self = nullptr) {
  sipParseRec rec;
  PyObject* const* a = &PyTuple_GET_ITEM(tuple, 0);
  Py_ssize_t n = PyTuple_GET_SIZE(tuple);
  int i = 0;
  long l = 0;
  short h = 0;
  char c = 0;
  float f = 0;
  double d = 0;
  const char* s = nullptr;
  Py_ssize_t len = 0;
  void* v = nullptr;
  PyObject* o = nullptr;
  const char* member = nullptr;
  std::string letters = fmt;
  bool ok;
  auto conv = [](PyObject* obj, void** out, int* iserr) -> int {
    if (!iserr) return PyLong_Check(obj);
    *out = obj == Py_None ? nullptr : new Thing(static_cast<int>(PyLong_AsLong(obj)));
    return 1;
  };
  if (letters == "i" || letters == "C")
    ok = sipParseArgs(&rec, self, a, n, fmt, &i);
  else if (letters == "l")
    ok = sipParseArgs(&rec, self, a, n, fmt, &l);
  else if (letters == "h")
    ok = sipParseArgs(&rec, self, a, n, fmt, &h);
  else if (letters == "c")
    ok = sipParseArgs(&rec, self, a, n, fmt, &c);
  else if (letters == "f")
    ok = sipParseArgs(&rec, self, a, n, fmt, &f);
  else if (letters == "d")
    ok = sipParseArgs(&rec, self, a, n, fmt, &d);
  else if (letters == "s" || letters == "G" || letters == "S")
    ok = sipParseArgs(&rec, self, a, n, fmt, &s);
  else if (letters == "a")
    ok = sipParseArgs(&rec, self, a, n, fmt, &s, &len);
  else if (letters == "v")
    ok = sipParseArgs(&rec, self, a, n, fmt, &v);
  else if (letters == "O" || letters == "P2" || letters == "F" || letters == "R" || letters == "y" || letters == "Y")
    ok = sipParseArgs(&rec, self, a, n, fmt, &o);
  else if (letters == "T")
    ok = sipParseArgs(&rec, self, a, n, fmt, &PyList_Type, &o);
  else if (letters[0] == 'J' || letters == "m" || letters == "p" || letters == "t")
    ok = sipParseArgs(&rec, self, a, n, fmt, clsThing, &v);
  else if (letters[0] == 'M')
    ok = sipParseArgs(&rec, self, a, n, fmt, static_cast<sipConvertFunc>(conv), &v, sipDeleteAs<Thing>);
  else if (letters == "q" || letters == "Q")
    ok = sipParseArgs(&rec, self, a, n, fmt, &o, &member);
  else
    ok = sipParseArgs(&rec, self, a, n, fmt);
  if (ok) return "ok";
  sipNoMethod(&rec, "T", "f");
  return pendingError();
}

TEST_F(Runtime, LettersAcceptAndRefuse) {
  struct Row {
    const char* name;
    const char* fmt;
    const char* args;
    const char* expected;
  };
  const Row rows[] = {
      {"int from float", "i", "(1.9,)", "ok"},
      {"int from bool", "i", "(True,)", "ok"},
      {"int refuses str", "i", "('1',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"int overflow", "i", "(2**40,)", "OverflowError: Python int too large to convert to C int"},
      {"short keeps low bits", "h", "(0x12345,)", "ok"},
      {"exact int refuses float", "C", "(1.0,)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"exact int refuses a long", "C", "(2**40,)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"char from bytes", "c", "(b'x',)", "ok"},
      {"char refuses two", "c", "('xy',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"double from int", "d", "(3,)", "ok"},
      {"double refuses str", "f", "('1.5',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"str takes None", "s", "(None,)", "ok"},
      {"str takes bytes", "s", "(b'x',)", "ok"},
      {"str refuses int", "s", "(1,)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"buffer", "a", "('x\\0y',)", "ok"},
      {"voidptr from int", "v", "(12,)", "ok"},
      {"voidptr refuses str", "v", "('12',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"object", "O", "(object(),)", "ok"},
      {"kept object", "P2", "(1,)", "ok"},
      {"callable", "F", "(len,)", "ok"},
      {"callable refuses int", "F", "(1,)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"exact list", "T", "([],)", "ok"},
      {"list subclass refused", "T", "(type('L', (list,), {})(),)",
       "TypeError: Argument 1 of T.f() has an invalid type"},
      {"instance", "J0", "(Thing(),)", "ok"},
      {"instance or None", "J0", "(None,)", "ok"},
      {"unrelated instance", "J0", "(Obj(),)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"reference refuses None", "J1", "(None,)", "RuntimeError: Cannot pass None as argument 0 in this call"},
      {"convertor", "M1", "(5,)", "ok"},
      {"convertor None to null", "M1", "(None,)", "RuntimeError: Cannot pass None as argument 0 in this call"},
      {"convertor refuses", "M0", "('x',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"QObject", "R", "(Obj(),)", "ok"},
      {"QObject refuses None", "R", "(None,)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"signal", "G", "('2clicked()',)", "ok"},
      {"signal refuses slot", "G", "('1slot()',)", "TypeError: Argument 1 of T.f() has an invalid type"},
      {"slot", "S", "('1slot()',)", "ok"},
      {"receiver and slot", "q", "(Obj(), '1slot()')", "ok"},
      {"receiver with a bad slot", "q", "(Obj(), 'slot()')", "TypeError: Argument 2 of T.f() has an invalid type"},
      {"receiver without slot", "q", "(Obj(),)", "TypeError: Insufficient number of arguments to T.f()"},
      {"proxy callable", "y", "(print,)", "ok"},
      {"unbound self", "m", "(Thing(),)", "ok"},
      {"unbound self wrong", "m", "(Other,)",
       "TypeError: First argument of unbound method T.f() must be a Thing instance"},
      {"too many", "i", "(1, 2)", "TypeError: Too many arguments to T.f(), 1 at most expected"},
      {"too few", "i", "()", "TypeError: Insufficient number of arguments to T.f()"},
      {"bad format", "X", "(1,)", "TypeError: Invalid format to sipParseArgs() from T.f()"},
  };
  for (const Row& row : rows) {
    PyObject* args = eval(row.args);
    ASSERT_NE(args, nullptr) << row.name;
    EXPECT_EQ(parseOne(row.fmt, args), row.expected) << row.name;
    Py_DECREF(args);
  }
}

TEST_F(Runtime, EveryLetterSurvivesEveryWrongObject) {
  PyObject* wrong = eval(
      "[None, 'text', b'bytes', 1.5, 2**70, -2**70, Other.__new__(Other), Obj(), object(), [], (), len,"
      " '2sig()', float('nan')]");
  ASSERT_NE(wrong, nullptr);
  const char* fmts[] = {"i",  "l",  "h",  "C",  "c",  "f", "d", "s", "a", "v", "O", "P2", "F", "T", "J0",
                        "J1", "J2", "J4", "M0", "M1", "R", "G", "S", "q", "y", "Y", "m",  "p", "t"};
  for (const char* fmt : fmts) {
    for (Py_ssize_t k = 0; k < PyList_GET_SIZE(wrong); ++k) {
      PyObject* args = PyTuple_Pack(1, PyList_GET_ITEM(wrong, k));
      std::string r = parseOne(fmt, args);
      Py_DECREF(args);
      bool known = r == "ok" || r.rfind("TypeError:", 0) == 0 || r.rfind("RuntimeError:", 0) == 0 ||
                   r.rfind("OverflowError:", 0) == 0 || r.rfind("ValueError:", 0) == 0;
      EXPECT_TRUE(known) << fmt << " with item " << k << ": " << r;
    }
  }
  Py_DECREF(wrong);
}

TEST_F(Runtime, ErrorSelectionAcrossOverloads) {
  struct Row {
    const char* name;
    std::vector<const char*> fmts;
    const char* args;
    const char* expected;
  };
  const Row rows[] = {
      {"later parsed more", {"i", "iis"}, "(1, 2, 3)", "TypeError: Argument 3 of T.f() has an invalid type"},
      {"first at 1, later at 3", {"s", "iis"}, "(1, 2, 3)", "TypeError: Argument 3 of T.f() has an invalid type"},
      {"later got further", {"is", "iii"}, "(1, 2.5, 'x')", "TypeError: Argument 3 of T.f() has an invalid type"},
      {"tie keeps the first (wrong type)", {"is", "i"}, "(1, 2)", "TypeError: Argument 2 of T.f() has an invalid type"},
      {"tie keeps the first (too many)",
       {"i", "is"},
       "(1, 2)",
       "TypeError: Too many arguments to T.f(), 1 at most expected"},
      {"tie, too many first", {"", "s"}, "(5,)", "TypeError: Too many arguments to T.f(), 0 at most expected"},
      {"too few after more arguments", {"iii", "is"}, "(1, 2)", "TypeError: Insufficient number of arguments to T.f()"},
      // None fits the reference's type check; its refusal ends the search,
      // so the str form after it is never tried.
      {"None refused by a reference ends the search",
       {"i", "J1", "s"},
       "(None,)",
       "RuntimeError: Cannot pass None as argument 0 in this call"},
  };
  for (const Row& row : rows) {
    PyObject* args = eval(row.args);
    sipParseRec rec;
    int i1 = 0, i2 = 0, i3 = 0;
    const char* s = nullptr;
    void* v = nullptr;
    bool ok = false;
    for (const char* f : row.fmts) {
      std::string fs = f;
      PyObject* const* a = &PyTuple_GET_ITEM(args, 0);
      Py_ssize_t n = PyTuple_GET_SIZE(args);
      if (fs == "i")
        ok = sipParseArgs(&rec, nullptr, a, n, f, &i1);
      else if (fs == "s")
        ok = sipParseArgs(&rec, nullptr, a, n, f, &s);
      else if (fs == "is")
        ok = sipParseArgs(&rec, nullptr, a, n, f, &i1, &s);
      else if (fs == "iis")
        ok = sipParseArgs(&rec, nullptr, a, n, f, &i1, &i2, &s);
      else if (fs == "iii")
        ok = sipParseArgs(&rec, nullptr, a, n, f, &i1, &i2, &i3);
      else if (fs == "J1")
        ok = sipParseArgs(&rec, nullptr, a, n, f, clsThing, &v);
      else
        ok = sipParseArgs(&rec, nullptr, a, n, f);
      if (ok) break;
    }
    EXPECT_FALSE(ok) << row.name;
    sipNoMethod(&rec, "T", "f");
    EXPECT_EQ(pendingError(), row.expected) << row.name;
    Py_DECREF(args);
  }
}

TEST_F(Runtime, ProtectedAndDeletedObjects) {
  PyObject* own = eval("Thing(7)");
  PyObject* simple = sipNewCppToSelf(new Thing(8), clsThing, sipSimpleWrapper | sipPythonOwned);
  ASSERT_TRUE(own && simple);
  PyObject* t1 = PyTuple_Pack(1, own);
  PyObject* t2 = PyTuple_Pack(1, simple);
  EXPECT_EQ(parseOne("p", t1), "ok");
  EXPECT_EQ(parseOne("p", t2),
            "RuntimeError: No access to protected functions or signals for object not created from Python");
  EXPECT_EQ(parseOne("m", t2), "ok");
  // The native object dies behind the wrapper's back.
  sipThisType* w = sipGetWrapper(own);
  delete static_cast<Thing*>(w->cppPtr);
  sipDetach(w);
  EXPECT_EQ(parseOne("m", t1), "RuntimeError: Underlying C/C++ object has been deleted");
  EXPECT_EQ(parseOne("J0", t1), "RuntimeError: Underlying C/C++ object has been deleted");
  PyObject* m = PyObject_GetAttrString(own, "value");
  PyObject* r = PyObject_CallNoArgs(m);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(pendingError(), "RuntimeError: Underlying C/C++ object has been deleted");
  Py_DECREF(m);
  Py_DECREF(t1);
  Py_DECREF(t2);
  Py_DECREF(own);
  Py_DECREF(simple);
}

TEST_F(Runtime, OwnershipFollowsTransfers) {
  int before = Thing::alive;
  PyObject* t = eval("Thing(1)");
  EXPECT_EQ(Thing::alive, before + 1);
  sipTransfer(t, true);  // Qt owns it now: the instance lives on without Python references
  PyObject* weak = PyWeakref_NewRef(t, nullptr);
  Py_DECREF(t);
  EXPECT_NE(PyWeakref_GetObject(weak), Py_None);
  EXPECT_EQ(Thing::alive, before + 1);
  PyObject* back = PyWeakref_GetObject(weak);
  Py_INCREF(back);
  sipTransfer(back, false);  // back to Python: deleted with its last reference
  Py_DECREF(back);
  EXPECT_EQ(PyWeakref_GetObject(weak), Py_None);
  EXPECT_EQ(Thing::alive, before);
  Py_DECREF(weak);

  // A parented QObject lives on after Python lets go; deleting the parent
  // detaches the child's wrapper (the guard notices).
  PyObject* parent = eval("Obj()");
  PyObject* child = PyObject_CallOneArg(reinterpret_cast<PyObject*>(clsObj), parent);
  ASSERT_NE(child, nullptr) << pendingError();
  sipThisType* cw = sipGetWrapper(child);
  EXPECT_TRUE(cw->flags & sipNativeOwned);
  EXPECT_FALSE(cw->flags & sipPythonOwned);
  Py_DECREF(parent);  // deletes the parent and its Qt child
  PyObject* t1 = PyTuple_Pack(1, child);
  EXPECT_EQ(parseOne("J0", t1).substr(0, 12), "TypeError: A");  // not a Thing
  sipParseRec rec;
  QObject* q = nullptr;
  EXPECT_FALSE(sipParseArgs(&rec, nullptr, &PyTuple_GET_ITEM(t1, 0), 1, "J0", clsObj, &q));
  EXPECT_EQ(pendingError(), "RuntimeError: Underlying C/C++ object has been deleted");
  Py_DECREF(t1);
  Py_DECREF(child);  // the NativeOwned reference was dropped on detach
}

TEST_F(Runtime, AddressMapNeverHandsOutStaleWrappers) {
  // A wrapper whose object died unseen: a new Python-owned object entered at
  // the same address detaches it.
  auto* raw = new Thing(1);
  PyObject* stale = sipNewCppToSelf(raw, clsThing, sipSimpleWrapper);
  PyObject* fresh = sipNewCppToSelf(raw, clsThing, sipPythonOwned | sipSimpleWrapper);
  ASSERT_TRUE(stale && fresh);
  EXPECT_EQ(sipGetWrapper(stale)->cppPtr, nullptr);
  PyObject* found = sipMapCppToSelf(raw, clsThing);
  EXPECT_EQ(found, fresh);
  Py_XDECREF(found);
  Py_DECREF(stale);
  Py_DECREF(fresh);  // deletes the Thing

  // The class is checked: a wrapper of another class is not returned.
  auto* q = new QObject();
  PyObject* asObj = sipMapCppToSelf(q, clsObj);
  PyObject* asThing = sipMapCppToSelf(q, clsThing);
  EXPECT_NE(asObj, asThing);
  Py_DECREF(asThing);
  // A QObject that dies behind the wrapper's back is noticed at the next use.
  delete q;
  PyObject* t1 = PyTuple_Pack(1, asObj);
  sipParseRec rec;
  QObject* out = nullptr;
  EXPECT_FALSE(sipParseArgs(&rec, nullptr, &PyTuple_GET_ITEM(t1, 0), 1, "J0", clsObj, &out));
  EXPECT_EQ(pendingError(), "RuntimeError: Underlying C/C++ object has been deleted");
  EXPECT_EQ(sipGetWrapper(asObj)->cppPtr, nullptr);
  Py_DECREF(t1);
  Py_DECREF(asObj);
}

TEST_F(Runtime, TemporaryWrappersAreDetachedAfterTheCall) {
  Thing onStack(5);
  PyObject* kept;
  {
    sipTempScope scope;
    kept = sipMapCppToSelfTemp(&onStack, clsThing);
    ASSERT_NE(kept, nullptr);
  }
  EXPECT_EQ(sipGetWrapper(kept)->cppPtr, nullptr);
  PyObject* again = sipMapCppToSelf(&onStack, clsThing);
  EXPECT_NE(again, kept);
  Py_DECREF(again);
  Py_DECREF(kept);
}

TEST_F(Runtime, CachedBoundMethodOutlivesItsInstance) {
  int before = Thing::alive;
  PyObject* t = eval("Thing(3)");
  // A named instance, held by its name and by the expression using it: the
  // first look-up's method keeps the instance alive and caches a method that
  // holds only the wrapper, which the second look-up takes.
  Py_INCREF(t);
  Py_DECREF(PyObject_GetAttrString(t, "value"));
  PyObject* m = PyObject_GetAttrString(t, "value");
  Py_DECREF(t);
  sipThisType* w = sipGetWrapper(t);
  void* addr = w->cppPtr;
  Py_DECREF(t);  // __del__ detaches the instance; the method keeps the wrapper
  EXPECT_EQ(w->sipSelf, nullptr);
  PyObject* r = PyObject_CallNoArgs(m);
  EXPECT_EQ(PyLong_AsLong(r), 3);
  Py_DECREF(r);
  // A new lookup makes a new instance that takes the object over.
  PyObject* adopted = sipMapCppToSelf(addr, clsThing);
  ASSERT_NE(adopted, nullptr);
  Py_DECREF(m);
  EXPECT_EQ(Thing::alive, before + 1);
  Py_DECREF(adopted);
  EXPECT_EQ(Thing::alive, before);
}

TEST_F(Runtime, PendingObjectIsPerThread) {
  duringPendingWrap = [](PyObject* self) {
    bool seen = false;
    Py_BEGIN_ALLOW_THREADS std::thread other([&] {
      PyGILState_STATE g = PyGILState_Ensure();
      void* p;
      int f;
      seen = sipGetPending(self, &p, &f);
      PyGILState_Release(g);
    });
    other.join();
    Py_END_ALLOW_THREADS return seen;
  };
  // A Python subclass: its instantiation runs bytecode, during which another
  // thread must not see the pending object.
  PyObject* sub = eval("type('Sub', (Thing,), {})");
  ASSERT_NE(sub, nullptr);
  auto* raw = new Thing(4);
  PyObject* inst = sipNewCppToSelf(raw, reinterpret_cast<PyTypeObject*>(sub), sipPythonOwned);
  Py_DECREF(sub);
  duringPendingWrap = nullptr;
  ASSERT_NE(inst, nullptr) << pendingError();
  EXPECT_FALSE(pendingSeenElsewhere);
  EXPECT_TRUE(pendingWrapRan);
  EXPECT_EQ(sipGetWrapper(inst)->cppPtr, raw);
  Py_DECREF(inst);
  EXPECT_EQ(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(clsOther)), nullptr);
  EXPECT_EQ(pendingError(), "TypeError: Other is an abstract class and cannot be explicitly instanciated");
}

TEST_F(Runtime, ClassesStayAliveWhenTheModuleDropsThem) {
  PyObject* r = PyRun_String("del Thing\nimport gc\ngc.collect()\n", Py_file_input, ns, ns);
  ASSERT_NE(r, nullptr);
  Py_DECREF(r);
  PyObject* inst = sipNewCppToSelf(new Thing(9), clsThing, sipPythonOwned);
  ASSERT_NE(inst, nullptr) << pendingError();
  EXPECT_STREQ(Py_TYPE(inst)->tp_name, "Thing");
  Py_DECREF(inst);
  PyDict_SetItemString(ns, "Thing", reinterpret_cast<PyObject*>(clsThing));
}

TEST_F(Runtime, LookupOnDemand) {
  PyObject* r = eval("(Thing.One, Thing(2).Two, 'One' in vars(Thing), Thing.value(Thing(6)))");
  ASSERT_NE(r, nullptr);
  PyObject* expected = Py_BuildValue("(iiOi)", 1, 2, Py_True, 6);
  EXPECT_EQ(PyObject_RichCompareBool(r, expected, Py_EQ), 1);
  Py_DECREF(expected);
  Py_DECREF(r);
  EXPECT_EQ(eval("Thing().missing"), nullptr);
}

TEST_F(Runtime, CppExceptionsBecomePythonErrors) {
  auto call = [](auto&& f) -> PyObject* {
    SIP_NATIVE(f());
    Py_RETURN_NONE;
  };
  EXPECT_EQ(call([] { throw std::bad_alloc(); }), nullptr);
  EXPECT_EQ(pendingError(), "MemoryError: ");
  EXPECT_EQ(call([] { throw sipError{PyExc_IndexError, "out"}; }), nullptr);
  EXPECT_EQ(pendingError(), "IndexError: out");
  EXPECT_EQ(call([] { throw std::runtime_error("x"); }), nullptr);
  EXPECT_EQ(pendingError(), "RuntimeError: C++ exception: x");
}

}  // namespace

namespace {

TEST_F(Runtime, VoidPointers) {
  EXPECT_EQ(sipConvertFromVoidPtr(nullptr), Py_None);
  Py_DECREF(Py_None);
  PyObject* p = sipConvertFromVoidPtr(reinterpret_cast<void*>(0x1234));
  ASSERT_NE(p, nullptr);
  PyObject* n = PyNumber_Long(p);
  EXPECT_EQ(PyLong_AsLong(n), 0x1234);
  Py_DECREF(n);
  sipParseRec rec;
  void* out = nullptr;
  EXPECT_TRUE(sipParseArgs(&rec, nullptr, &p, 1, "v", &out));
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
  Py_DECREF(p);
}

}  // namespace

namespace {

TEST_F(Runtime, EmissionKeepsTheLockUntilQtWaits) {
  static int argc = 1;
  static char name[] = "sip_runtime";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QObject o;
  std::atomic<bool> otherRan{false};
  bool heldInSlot = false, waitEnded = false;
  // A Qt slot that runs a modal loop until another Python thread has run.
  QObject::connect(&o, &QObject::objectNameChanged, [&] {
    heldInSlot = PyGILState_Check();
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (otherRan) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(2);
    limit.start(5000);
    loop.exec();
    waitEnded = true;
  });
  std::thread other([&] {
    PyGILState_STATE g = PyGILState_Ensure();
    otherRan = true;
    PyGILState_Release(g);
  });
  EXPECT_TRUE(sipEmitNative([&] { o.setObjectName("x"); }));
  EXPECT_TRUE(waitEnded);
  EXPECT_TRUE(heldInSlot) << "the receivers run with the lock";
  EXPECT_TRUE(otherRan) << "the lock was given up while Qt waited";
  EXPECT_TRUE(PyGILState_Check()) << "and taken back when the emission returned";
  Py_BEGIN_ALLOW_THREADS other.join();
  Py_END_ALLOW_THREADS

      // Inside a call into Python the lock is that call's, even when Qt waits
      // under it: the emission around it must not give it up.
      bool heldAfterWait = false;
  QObject inner;
  QObject::connect(&inner, &QObject::objectNameChanged, [&] {
    sipCallbackScope callback;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
    heldAfterWait = PyGILState_Check();
  });
  EXPECT_TRUE(sipEmitNative([&] { inner.setObjectName("y"); }));
  EXPECT_TRUE(heldAfterWait);
}

}  // namespace

namespace {

TEST_F(Runtime, EmissionReachesEveryFormOfASignal) {
  QObject o;
  std::vector<std::string> got;
  QObject probe;
  QObject::connect(&o, &QObject::destroyed, &probe, [&](QObject* p) { got.push_back(p == &o ? "this" : "null"); });
  QObject::connect(&o, &QObject::objectNameChanged, &probe, [&](const QString& n) { got.push_back(n.toStdString()); });
  auto signal = [](const char* sig) {
    return QObject::staticMetaObject.method(QObject::staticMetaObject.indexOfSignal(sig));
  };
  QObject* self = &o;
  QString name = QStringLiteral("n");
  EXPECT_TRUE(sipEmitQtSignal(&o, signal("destroyed(QObject*)"), {Q_ARG(QObject*, self)}));
  EXPECT_TRUE(sipEmitQtSignal(&o, signal("destroyed()"), {}));  // the default argument: null
  EXPECT_TRUE(sipEmitQtSignal(&o, signal("objectNameChanged(QString)"), {Q_ARG(QString, name)}));
  EXPECT_TRUE(sipEmitQtSignal(&o, signal("nothing()"), {}));  // not a signal of the class: nothing
  EXPECT_EQ(got, (std::vector<std::string>{"this", "null", "n"}));
  QObject::disconnect(&o, nullptr, &probe, nullptr);
}

}  // namespace
