// The binding runtime's interface for the generated class code and libqtc.
//
// Overview: every wrapped class is described by a `sipClassDef` (the class
// table entry) whose sorted method and enum tables the runtime searches on
// demand. A Python instance of a wrapped class holds an `InstanceWrapper`
// (`sipThisType`) under "sipThis": the native pointer, the ownership flags and
// the class's `ExtraTypeRecord`. Method wrappers parse their arguments with
// `sipParseArgs`, one call per overload, sharing one `sipParseRec` that
// selects the error to report when no overload fits.
//
// Life cycle: the tables are static data of libqtc; the runtime owns the
// Python class objects stored in the class variables, the wrapper types it
// makes for them and the address map. Everything is created by the first
// sipRegisterModule and released by the atexit clean-up.
//
// Concurrency: all of this runs with the interpreter lock held, except the
// native calls inside SIP_NATIVE, which release it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <iterator>

class QGenericArgument;
class QMetaMethod;

// WrapperFlags.
enum : int {
  sipPythonOwned = 0x01,
  sipSimpleWrapper = 0x02,
  sipIndirectPointer = 0x04,
  sipAccessFunction = 0x08,
  sipNativeOwned = 0x10,
  // The object belongs to a GUI object (made as its child, or given to it):
  // it is the GUI thread's, as the objects of sipGuiThreadOnly classes are.
  sipGuiBound = 0x20,
};

struct sipClassDef;
struct sipPySignals;
struct sipThisType;

// Cast a native pointer of the wrapper's own class to the class `target`;
// null when the class is not `target` and derives from no class that is.
using sipCastFunc = void* (*)(void* ptr, PyTypeObject* target);
// Delete a native object of the class (`flags` tells the derived class from
// the plain one); called with the interpreter lock released.
using sipReleaseFunc = void (*)(void* ptr, int flags);
// sipNewX: the class table's create function; a new reference to None, or
// null with an exception set.
using sipCreateFunc = PyObject* (*)(PyObject* self, PyObject* args);
// A convertor (M0/M1): without `iserr` it only answers whether it accepts
// `obj`; with it, it stores the native value and returns 1 for a temporary.
using sipConvertFunc = int (*)(PyObject* obj, void** out, int* iserr);
using sipEmitFunc = int (*)(sipThisType* w, PyObject* args);
using sipClearBackFunc = void (*)(void* ptr);

struct sipEnumDef {
  const char* name;
  int value;
};

struct sipClassAttributes {
  int nrSpecial;
  PyMethodDef* special;
  int nrMethods;
  PyMethodDef* methods;
  int nrEnums;
  const sipEnumDef* enums;
};

struct sipSignalEmitterEntry {
  const char* name;
  sipEmitFunc emitter;
};

// sipExtraType::flags.
enum : int {
  // The class's destructor never waits or reaches Python (value classes,
  // whose calls are SIP_LEAF): it runs without releasing the lock.
  sipLeafRelease = 0x01,
  // Objects of the class come in great numbers (a list view's items): while
  // native code owns one, the collector does not walk its instance.
  sipUntrackedWhileHeld = 0x02,
};

// ExtraTypeRecord.
struct sipExtraType {
  sipCastFunc cast;
  void* (*proxyFactory)();
  const sipSignalEmitterEntry* emitters;
  int flags;
};

// ClassTableEntry, plus what the runtime needs to release a native object.
struct sipClassDef {
  const char* name;
  sipCreateFunc create;
  PyTypeObject** classVar;  // owned reference once registered
  sipClassAttributes attrs;
  void* vars;  // always null: no class exposes data members
  int scope;   // always -1
  const sipExtraType* extra;
  sipReleaseFunc release;      // null for classes without a native body yet
  sipClearBackFunc clearBack;  // clears the derived class's sipPyThis, or null
  PyTypeObject* wrapperType;   // the class's WrapperType, made at registration
  PyObject* moduleInit;        // the class module's own __init__ of the class (owned)
  // sipClassChecks the class description says: what a call on an object of
  // the class checks before its native code runs.
  std::uint8_t checks;
};

struct sipInstanceDef {
  const char* name;
  void* address;
  PyTypeObject** classVar;
  int flags;
};

struct sipModuleDef {
  int nrClasses;
  int objectClass;  // index of QObject
  sipClassDef* const* classes;
  PyObject* name;  // owned
  PyObject* dict;  // owned
  sipModuleDef* next;
};

// What few wrappers need, kept apart so that the others stay small: the
// guard of a QObject, the Python-signal connections, and the links of member
// wrappers. Made for a QObject's wrapper when it is attached, for others when
// first needed; freed with the wrapper.
struct sipWrapperMore {
  QPointer<QObject> guard;  // notices the native object's death, when `guarded`
  bool guarded = false;
  sipPySignals* pySignals = nullptr;  // Python-signal connections (sip/proxy.cpp keeps them)
  // A member's wrapper (sipWrapMember): the wrapper of the object holding the
  // member, whose native object it keeps alive (a reference), and the next
  // member wrapper of that object. Member wrappers are not in the address map.
  sipThisType* owner = nullptr;
  sipThisType* nextMember = nullptr;
  sipThisType* members = nullptr;  // the member wrappers of this object
};

// InstanceWrapper: 56 bytes on 64-bit. The class's ExtraTypeRecord is
// cls->extra.
struct sipThisType {
  PyObject_HEAD void* cppPtr;  // null once detached; IndirectPointer: address of a pointer variable
  int flags;
  bool inMap;              // entered in the address map
  PyObject* sipSelf;       // the Python instance; a reference only while NativeOwned
  sipWrapperMore* more;    // null for most wrappers
  const sipClassDef* cls;  // the class that made the wrapper
};
static_assert(sizeof(void*) != 8 || sizeof(sipThisType) == 56, "the wrapper record is 56 bytes on 64-bit");

// sipClassDef::checks. NeedsApplication: Qt ends the process when an object
// of the class is used without the application object, so such a use is a
// RuntimeError. GuiThreadOnly: Qt's GUI objects (widgets, layouts and their
// items) are used from the application's thread alone, so a method called
// on one from another thread is a RuntimeError.
enum : std::uint8_t { sipNeedsApplication = 1, sipGuiThreadOnly = 2 };

// The application's thread while there is an application, null otherwise:
// its thread pointer, which reads in one instruction on every thread. Only
// the modules library reads it, so it is reached without the symbol table.
extern std::atomic<void*> sipGuiThread [[gnu::visibility("hidden")]];
// Whether there is an application and this is not its thread.
inline bool sipOffGuiThread() {
  void* gui = sipGuiThread.load(std::memory_order_relaxed);
  return gui && gui != __builtin_thread_pointer();
}
// Whether the object of `w` is used on the GUI thread only: its class's, or
// its owner's.
inline bool sipGuiOnly(const sipThisType* w) { return (w->cls->checks & sipGuiThreadOnly) || (w->flags & sipGuiBound); }

// A call of an object of a sipNeedsApplication class (its construction, a
// method, a static function) from another thread than the GUI thread keeps
// the application from going until the native call is over: the GUI thread
// waits for such calls at the application's end (sipApplicationEnds), and
// one that starts once the end began is refused. True when the call may go
// on (always on the GUI thread); false when it is to be refused (nothing
// raised). The hold ends before the call takes the interpreter lock back, or
// with `rec`'s temporaries. sipHoldApplication is the part off the GUI thread.
struct sipParseRec;
bool sipHoldApplication(sipParseRec* rec);
inline bool sipUseApplication(sipParseRec* rec) {
  return sipGuiThread.load(std::memory_order_relaxed) == __builtin_thread_pointer() || sipHoldApplication(rec);
}
// Ends this thread's holds of the application.
void sipLeaveApplication();
// The RuntimeError of a class's object used without the application (null).
PyObject* sipRefuseNoApplication(const char* cls);

// Failure kinds recorded by stage 1 of sipParseArgs.
enum sipParseKind : int {
  sipParseNone = 0,
  sipParseTooFew,
  sipParseTooMany,
  sipParseWrongType,
  sipParseUnbound,
  sipParseBadFormat,
  sipParseRaised,     // stage 2 raised; the exception is pending
  sipParseOffThread,  // stage 2 refused a GUI object's method off the GUI thread (pending, reworded)
};

// One call's parse record: the failure to report, and the temporaries the
// chosen overload's conversions made (released when the record goes, with
// the interpreter lock held).
struct sipParseRec {
  int kind = sipParseNone;
  int parsed = -1;  // arguments accepted before the failure (unbound self included)
  int maxArgs = 0;  // for TooMany
  PyTypeObject* unboundClass = nullptr;
  bool tried = false;
  bool holdsApplication = false;  // sipUseApplication kept the application for this call

  // Converted temporaries: one per convertible argument of the longest
  // format (a list-view item's eight labels); the generated class table
  // checks at compile time that every format fits.
  static constexpr int maxNativeTemps = 8;
  PyObject* pyTemps[4];
  int nrPyTemps = 0;
  struct NativeTemp {
    void* ptr;
    void (*del)(void*);
  };
  NativeTemp nativeTemps[maxNativeTemps + 1];  // and the hold of the application, which ends with them
  int nrNativeTemps = 0;

  sipParseRec() = default;
  sipParseRec(const sipParseRec&) = delete;
  sipParseRec& operator=(const sipParseRec&) = delete;
  ~sipParseRec() {
    if (nrPyTemps || nrNativeTemps) releaseTemps();
  }
  void releaseTemps();
  bool final() const { return kind >= sipParseRaised; }
  // Forgets the failures recorded so far (none of them converted anything).
  void restart() {
    kind = sipParseNone;
    parsed = -1;
    maxArgs = 0;
    unboundClass = nullptr;
    tried = false;
  }
};

// Parses one overload. Arguments after `fmt`, per letter:
//   m p: PyTypeObject* cls, T** out        t: PyTypeObject* cls, sipThisType** out
//   i C: int*   l: long*   h: short*   c: char*   f: float*   d: double*
//   s G S: const char**   a: const char**, Py_ssize_t*   v: void**
//   O P2 F R y Y: PyObject**   T: PyTypeObject* type, PyObject**
//   J0 J1 J2 J4: PyTypeObject* cls, T** out
//   M0 M1: sipConvertFunc, T** out, void (*del)(void*)
//   q Q: PyObject** receiver, const char** member
bool sipParseArgs(sipParseRec* rec, PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt, ...);
// The native object of a bound method's wrapper as class `cls`, when the
// object is plainly there: attached, direct, alive (a QObject's guard says
// so) and of that class or one the class's cast reaches. Null otherwise,
// with nothing raised: the full parse then finds out what is wrong.
inline void* sipPlainSelf(const sipThisType* w, PyTypeObject* cls) {
  void* p = w->cppPtr;
  // An object bound to a GUI object takes the full parse on every thread:
  // its check costs the plain objects nothing.
  if (!p || (w->flags & (sipIndirectPointer | sipGuiBound)) || (w->more && w->more->guarded && w->more->guard.isNull()))
    return nullptr;
  // An object of a class with checks is plainly usable on the application's
  // thread alone, which also says that there is an application: anywhere
  // else (no application, another thread) the full parse checks it.
  const sipClassDef* c = w->cls;
  if (c->checks && sipGuiThread.load(std::memory_order_relaxed) != __builtin_thread_pointer()) return nullptr;
  if (*c->classVar == cls) return p;
  return c->extra && c->extra->cast ? c->extra->cast(p, cls) : p;
}

// sipParseArgs(rec, self, args, nargs, "m", cls, out), short-cut for the
// commonest call: a bound method without arguments on a live object.
inline bool sipParseSelf(sipParseRec* rec, PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyTypeObject* cls,
                         void* out) {
  if (self && nargs == 0) {
    if (void* p = sipPlainSelf(reinterpret_cast<sipThisType*>(self), cls)) {
      *static_cast<void**>(out) = p;
      return true;
    }
  }
  return sipParseArgs(rec, self, args, nargs, "m", cls, out);
}

// sipParseArgs for a format of integer letters alone (after "m" for a
// bound method), each out-argument of its letter's type (int, long or
// short): small int objects are read in place, anything else takes the
// full parse.
// An int object of one digit at most (of the letter for out-argument type T).
template <class T>
inline bool sipIsSmallInt(PyObject* o) {
  return PyLong_CheckExact(o) && Py_SIZE(o) >= -1 && Py_SIZE(o) <= 1;
}
template <class T>
inline void sipStoreSmallInt(T* out, PyObject* o) {
  long v = Py_SIZE(o) == 0 ? 0 : static_cast<long>(reinterpret_cast<PyLongObject*>(o)->ob_digit[0]) * Py_SIZE(o);
  *out = static_cast<T>(sizeof(T) == sizeof(short) ? (v & 0xffff) : v);
}
template <class... T>
inline bool sipParseSelfInts(sipParseRec* rec, PyObject* self, PyObject* const* args, Py_ssize_t nargs, const char* fmt,
                             PyTypeObject* cls, void* out, T*... outs) {
  if (self && nargs == static_cast<Py_ssize_t>(sizeof...(T))) {
    PyObject* const* a = args;
    if ((sipIsSmallInt<T>(*a++) && ...)) {
      if (void* p = sipPlainSelf(reinterpret_cast<sipThisType*>(self), cls)) {
        *static_cast<void**>(out) = p;
        a = args;
        (sipStoreSmallInt(outs, *a++), ...);
        return true;
      }
    }
  }
  return sipParseArgs(rec, self, args, nargs, fmt, cls, out, outs...);
}
template <class... T>
inline bool sipParseInts(sipParseRec* rec, PyObject* const* args, Py_ssize_t nargs, const char* fmt, T*... outs) {
  if (nargs == static_cast<Py_ssize_t>(sizeof...(T))) {
    PyObject* const* a = args;
    if ((sipIsSmallInt<T>(*a++) && ...)) {
      a = args;
      (sipStoreSmallInt(outs, *a++), ...);
      return true;
    }
  }
  return sipParseArgs(rec, nullptr, args, nargs, fmt, outs...);
}

// Raise the failure a record holds; always returns null.
PyObject* sipNoMethod(sipParseRec* rec, const char* cls, const char* name);
PyObject* sipNoFunction(sipParseRec* rec, const char* name);
PyObject* sipNoCtor(sipParseRec* rec, const char* cls);

// Wrapper creation and lookup.
// Takes the object that sipNewCppToSelf is wrapping, when `self` is the
// instance being made for it (the pending object is per thread).
bool sipGetPending(PyObject* self, void** ptr, int* flags);
// Attaches a new wrapper to `inst`; on failure deletes a PythonOwned `ptr`.
// Returns a new reference to None or null.
PyObject* sipCreateThis(PyObject* inst, void* ptr, const sipClassDef* cls, int flags);
PyObject* sipNewCppToSelf(void* ptr, PyTypeObject* cls, int flags);
PyObject* sipMapCppToSelf(void* ptr, PyTypeObject* cls);
PyObject* sipMapCppToSelfSubClass(void* ptr, PyTypeObject* cls);
// As sipMapCppToSelf, but a wrapper made here is detached when the innermost
// sipTempScope ends.
PyObject* sipMapCppToSelfTemp(void* ptr, PyTypeObject* cls);
// A new Python-owned value: wraps `ptr` or deletes it when wrapping fails.
PyObject* sipWrapNew(void* ptr, PyTypeObject* cls);
// Wraps `member`, an object inside the native object of a method's self
// (`self`, or the instance args[0] of an unbound call), in place: changes of
// either show in the other. The wrapper keeps that native object alive and is
// detached with its holder's wrapper (an event once its delivery is over).
PyObject* sipWrapMember(void* member, PyTypeObject* cls, PyObject* self, PyObject* const* args);
void sipDeleteThis(sipThisType* w);
void sipDetach(sipThisType* w);
// Detaches every wrapper of a native object that is being destroyed, for
// classes whose destructor can tell (the interpreter lock must be held).
void sipDetachAddress(void* ptr);
sipThisType* sipGetWrapper(PyObject* inst);                    // borrowed; null if none
void* sipGetCppPtr(sipThisType* w, PyTypeObject* cls);         // sets RuntimeError when gone
void* sipGetComplexCppPtr(sipThisType* w, PyTypeObject* cls);  // also refuses SimpleWrapper
// Marks the object of `arg` (a wrapper, or anything else: nothing happens)
// as belonging to a GUI object: sipGuiBound.
void sipSetGuiBound(PyObject* arg);
// Whether `arg` is the wrapper of an object used on the GUI thread only.
bool sipIsGuiOnly(PyObject* arg);
// A call of `cls`.`name`() on the object of `w` from another thread than
// the GUI thread, for an object used there only (sipGuiOnly): raises RuntimeError
// naming the call and returns true; false (nothing raised) otherwise.
bool sipRefuseOffGuiThread(const sipThisType* w, const char* cls, const char* name);
// The same for a GUI object given as an argument `arg` of `cls`.`name`():
// whether it is one and this is another thread; the refusal (null).
bool sipOffGuiThreadFor(PyObject* arg);
PyObject* sipRefuseOffGuiThreadFor(PyObject* arg, const char* cls, const char* name);
// The refusal of a call `cls`.`name`() that reaches the GUI objects (a GUI
// class's static function, a [gui thread] method) from another thread (null).
PyObject* sipRefuseOffGuiThreadCall(const char* cls, const char* name);
void* sipConvertToCpp(PyObject* inst, PyTypeObject* cls, int* iserr);
void sipTransfer(PyObject* inst, bool toNative);
PyObject* sipConvertFromVoidPtr(void* p);
void sipRegisterSubClassConvertor(PyTypeObject* base, PyTypeObject* (*convertor)(void* ptr));
void sipCallHook(const char* name);
PyTypeObject* sipObjectClass();

// Wrappers made while a scope lives (the arguments of a call from Qt) are
// detached when it ends, so a kept wrapper never outlives its object.
class sipTempScope {
 public:
  sipTempScope();
  ~sipTempScope();
  sipTempScope(const sipTempScope&) = delete;
  sipTempScope& operator=(const sipTempScope&) = delete;

 private:
  int mark_;
};

// Module records and registration (called by libqtc's driver functions).
PyObject* sipRegisterModule(sipModuleDef* mod, PyObject* args);
PyObject* sipRuntimeRegisterClasses(sipModuleDef* mod);
PyObject* sipRuntimeCallCtor(sipModuleDef* mod, PyObject* args);
PyObject* sipRuntimeCallGetVar(sipModuleDef* mod, PyObject* args);
PyObject* sipRuntimeCallSetVar(sipModuleDef* mod, PyObject* args);
// Wraps the named native objects into `target` (a dict, or a class).
PyObject* sipAddInstances(PyObject* target, const sipInstanceDef* table);

// Results.
PyObject* sipBuildStr(const char* s);  // str (surrogateescape), None for null
PyObject* sipBuildStr(const char* s, Py_ssize_t n);
PyObject* sipBuildChar(unsigned char c);  // a one-character str
const char* sipBytesOf(PyObject* obj, sipParseRec* rec, Py_ssize_t* len);

// Sets the Python error for the C++ exception being handled.
void sipRaiseCppException() noexcept;

// Take the interpreter lock back after a release, and take it from a call
// from Qt into Python. Once the interpreter is finalising, a thread other
// than the finalising one that asks for the lock is never given it: the
// interpreter ends it by unwinding its stack, which cannot pass the native
// frames between here and the thread's start (the binding's noexcept call
// wrappers, Qt's own). Such a thread waits here, lock-free, until the
// process ends.
void sipTakeLock(PyThreadState* released);
PyGILState_STATE sipEnsureLock();

// Work put off until Python is back at the outermost level: no call from Qt
// into Python running, and the native call that led to one returned (the
// release of the application object, whose event loop may be the one that
// called). Asked for with the lock held; the work runs on the thread that
// asked, without the lock.
void sipDeferToOutermost(void (*work)(void*), void* arg);
// Runs the deferred work when Python is at the outermost level; lock held.
void sipRunOutermostWork();
// After a native call: at the outermost level, has the deferred work run
// from the interpreter's loop, once the call's result is Python's.
void sipScheduleOutermostWork();
extern bool sipOutermostWorkPending;
// The threads whose relays of signals into slots nested too deep and are
// unwinding (see sipRelayNest in proxy.h).
extern std::atomic<int> sipRelaysUnwinding;
// After a native call, with the lock held: schedules the deferred work, and
// raises the RecursionError of a relay nest that overflowed inside the call;
// false (exception set) then.
bool sipAfterNative();
// An event's delivery begins and ends on this thread: a relay nest that
// overflows inside it, with no Python call between, is reported at its end.
void sipEventDeliveryBegin();
void sipEventDeliveryEnd();

// Counts the times Python may have changed what an override answers: each
// call from Python into native code and each call from Qt into Python moves
// it on. Written with the interpreter lock held; read by native code too.
extern std::atomic<uint64_t> sipPythonRuns;
inline void sipPythonRan() noexcept {
  sipPythonRuns.store(sipPythonRuns.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A Python override's pointer answer, given again to Qt until Python runs
// once more: Qt asks some items twice in a row and trusts both answers, so an
// override answering otherwise the second time must not reach it. Held
// through a QPointer, so an object deleted since is answered as null.
template <class T>
class sipSteadyAnswer {
 public:
  bool holds() const noexcept { return runs_ && runs_ == sipPythonRuns.load(std::memory_order_relaxed); }
  T* get() const noexcept { return answer_.data(); }
  T* keep(T* answer) noexcept {
    answer_ = answer;
    runs_ = sipPythonRuns.load(std::memory_order_relaxed);
    return answer;
  }

 private:
  QPointer<T> answer_;
  uint64_t runs_ = 0;
};

// Runs `f` with the interpreter lock released; false (exception set) when it threw.
template <class F>
inline bool sipNative(F&& f) noexcept {
  sipPythonRan();
  PyThreadState* ts = PyEval_SaveThread();
  try {
    f();
  } catch (...) {
    sipTakeLock(ts);
    sipRaiseCppException();
    return false;
  }
  sipTakeLock(ts);
  if (sipOutermostWorkPending || sipRelaysUnwinding.load(std::memory_order_relaxed)) [[unlikely]]
    return sipAfterNative();
  return true;
}
#define SIP_NATIVE(...) \
  if (!sipNative([&]() { __VA_ARGS__; })) return nullptr

// Runs `f` with the lock held, for the calls of value classes, which never
// reach Python or wait; false (exception set) when it threw.
template <class F>
inline bool sipLeaf(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    sipRaiseCppException();
    return false;
  }
  return true;
}
#define SIP_LEAF(...) \
  if (!sipLeaf([&]() { __VA_ARGS__; })) return nullptr

// A Qt signal emitted from Python keeps the interpreter lock: slot proxies on
// this thread then enter Python without a release and retake of their own.
// Should Qt wait for events before the emission returns (a Qt slot running a
// modal loop), the lock is released there and taken back at the end, so
// other Python threads are never shut out for longer than Qt's own work.
struct sipKeptLock {
  sipKeptLock* outer;
  int depth;                // calls from Qt into Python running when it began
  PyThreadState* released;  // set when the lock was released meanwhile
};
void sipKeepLockBegin(sipKeptLock* k) noexcept;
void sipKeepLockEnd(sipKeptLock* k) noexcept;

// Runs an emission `f` with the lock kept (see sipKeptLock); false
// (exception set) when it threw.
template <class F>
inline bool sipEmitNative(F&& f) noexcept {
  sipPythonRan();
  sipKeptLock k;
  sipKeepLockBegin(&k);
  try {
    f();
  } catch (...) {
    sipKeepLockEnd(&k);
    sipRaiseCppException();
    return false;
  }
  sipKeepLockEnd(&k);
  if (sipOutermostWorkPending || sipRelaysUnwinding.load(std::memory_order_relaxed)) [[unlikely]]
    return sipAfterNative();
  return true;
}

// A short native call that may reach Python but never waits (a list view
// item's constructor, which its parent's virtual function inserts): it keeps
// the lock as an emission does.
#define SIP_KEPT(...) \
  if (!sipEmitNative([&]() { __VA_ARGS__; })) return nullptr

template <class T>
void sipDeleteAs(void* p) {
  delete static_cast<T*>(p);
}

// Thrown by native helpers (which run without the lock) to raise a Python
// exception once the lock is back.
struct sipError {
  PyObject* type;  // a PyExc_* object
  const char* message;
};

// The address of a native result, whether the call returned a reference or a pointer.
template <class T>
inline void* sipAddr(T& r) {
  return const_cast<void*>(static_cast<const void*>(&r));
}
template <class T>
inline void* sipAddr(T* p) {
  return const_cast<void*>(static_cast<const void*>(p));
}

// Emits Qt signal `m` of `obj` with `args` (Q_ARG) as the signal's own
// function does, with the lock kept (see sipKeptLock). False (exception set)
// when a receiver threw a C++ exception.
bool sipEmitQtSignal(QObject* obj, const QMetaMethod& m, std::initializer_list<QGenericArgument> args);

// A `-> str` result: a C string or a byte array the call returned.
struct sipStrResult {
  QByteArray bytes;
  const char* p = nullptr;
  Py_ssize_t n = -1;
  sipStrResult& operator=(const char* s) {
    p = s;
    return *this;
  }
  sipStrResult& operator=(QByteArray b) {
    bytes = std::move(b);
    p = bytes.isNull() ? nullptr : bytes.constData();
    n = bytes.size();
    return *this;
  }
  PyObject* build() const { return n < 0 ? sipBuildStr(p) : sipBuildStr(p, n); }
};

// The create function of a class whose constructors are not wrapped: it can
// only wrap a pending native object.
PyObject* sipNewAbstract(PyObject* self, const sipClassDef* cls);

// --- calls from Qt into Python ----------------------------------------------

// MethodCacheEntry: what the look-up of one virtual function found for an
// object: null before the look-up, sipNoOverride() after one that found no
// Python function, else the function (a reference its table holds).
struct sipMethodCache {
  PyObject* func;
};
inline PyObject* sipNoOverride() noexcept { return reinterpret_cast<PyObject*>(alignof(PyObject)); }

// A derived class's cache: the number of its entries, one per overridable
// virtual function, in the class's order. One per derived class; its
// address tells the classes apart.
struct sipCacheShape {
  int n;
};

// The entries of objects' caches. The objects of one Python class share one
// table while the class is unchanged, since a look-up on the class gives each
// of them the same answer; an object that looks up a function after its
// class changed gets a table of its own, with the answers it had.
struct sipCacheTable {
  std::atomic<int> refs;  // the objects holding it
  PyTypeObject* type;     // the class whose answers it holds, or null for one object's own
  unsigned int version;   // the class's version tag then
  const sipCacheShape* shape;
  sipMethodCache entries[1];  // shape->n of them
};

// The method cache of one object that Python constructed (a MethodCacheEntry
// per virtual function): the table holding its answers, taken by its first
// call that looks, and which of the table's answers are the object's own
// (looked up by its calls).
template <int N>
struct sipObjectCache {
  sipCacheTable* table;
  uint64_t lookedUp[N > 0 ? (N + 63) / 64 : 1];
  sipMethodCache* entry(int i) const { return &table->entries[i]; }
};

// Whether the object's Python class defines `name` (entry `i` of the cache)
// as a Python function (looked up once per object and function). True: the
// interpreter lock is held, `*gs` must be handed to the handler, which
// releases it, and `entry(i)` holds the function. False: the lock is not
// held. With `abstractCls`, a missing method reports NameError.
bool sipIsPyMethodSlow(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                       sipThisType* pyThis, const char* abstractCls, const char* name, PyGILState_STATE* gs);
// The first call of entry `i` on an object whose class is already known to
// have no override of it: noted in the object's cache, without the lock.
bool sipNoOverrideYet(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                      sipThisType* pyThis);
template <int N>
inline bool sipIsPyMethod(sipObjectCache<N>* cache, const sipCacheShape* shape, int i, sipThisType* pyThis,
                          const char* abstractCls, const char* name, PyGILState_STATE* gs) {
  // Known to have no override: Qt's code runs without taking the lock (the
  // cache is only written under the lock, on the GUI thread that reads it).
  // The answer for nearly every call of a list view's sort or a layout's
  // size queries, so it is all the inlined part does.
  if ((cache->lookedUp[i >> 6] >> (i & 63) & 1) && cache->table->entries[i].func == sipNoOverride() && !abstractCls)
      [[likely]]
    return false;
  if (!abstractCls && sipNoOverrideYet(&cache->table, cache->lookedUp, shape, i, pyThis)) return false;
  return sipIsPyMethodSlow(&cache->table, cache->lookedUp, shape, i, pyThis, abstractCls, name, gs);
}
// Calls the saved function; args[0] is the instance. New reference or null.
PyObject* sipEvalMethod(const sipMethodCache* e, PyObject* const* args, size_t nargs);
void sipCommonCtor(sipCacheTable** table, uint64_t* lookedUp, int words);
template <int N>
inline void sipCommonCtor(sipObjectCache<N>* cache) {
  sipCommonCtor(&cache->table, cache->lookedUp, int(std::size(cache->lookedUp)));
}
// The derived native object is being destroyed: detach its wrapper and let
// go of the cache's table.
void sipCommonDtor(sipThisType* pyThis, sipCacheTable** table);
// Many objects destroyed in a row (a view deleting its items) take the lock
// once: sipLockRunBegin takes it (a token for sipLockRunEnd; -1 when Python
// is not there to take it), and sipLockRunHolds then tells the destructors
// inside the run that this thread holds it, unless a native call inside has
// released it meanwhile. Runs nest.
int sipLockRunBegin();
void sipLockRunEnd(int token);
bool sipLockRunHolds();
template <int N>
inline void sipCommonDtor(sipThisType* pyThis, sipObjectCache<N>* cache) {
  sipCommonDtor(pyThis, &cache->table);
  for (uint64_t& w : cache->lookedUp) w = 0;
}
// Prints and clears the pending exception of a call from Qt. SystemExit is
// not printed: it ends the running event loop (see sipSetExitHandler).
void sipReportCallbackError();
// Sets TypeError "Invalid result type from %s.%s()".
void sipBadResult(const char* cls, const char* func);
// Result conversion of handlers; false (exception set) for a wrong type.
bool sipResultInt(PyObject* r, long* out, const char* cls, const char* func);
// Called with the code of a SystemExit raised inside a call from Qt.
void sipSetExitHandler(void (*handler)(PyObject* code));
// Whether Python may be entered from Qt (the runtime is up, not finalising).
bool sipCallbacksAllowed();
// Depth of calls from Qt into Python on this thread.
int sipCallbackDepth();
PyObject* sipMapCppToSelfSubClassTemp(void* ptr, PyTypeObject* cls);
// The live wrapper registered for `ptr` and class `cls`, or null; makes none.
sipThisType* sipFindWrapper(void* ptr, PyTypeObject* cls);

// The exception pending when Qt calls into Python, set aside while the call
// runs and pending again once it is over. Qt may call an override from
// inside a call that is failing: a refused constructor deletes the object it
// made, and its parent's event filters hear of it.
class sipPendingError {
 public:
  sipPendingError() {
    if (PyErr_Occurred()) [[unlikely]]
      PyErr_Fetch(&type_, &value_, &trace_);
  }
  ~sipPendingError() {
    if (type_) [[unlikely]]
      restore();
  }
  sipPendingError(const sipPendingError&) = delete;
  sipPendingError& operator=(const sipPendingError&) = delete;

 private:
  void restore();
  PyObject *type_ = nullptr, *value_ = nullptr, *trace_ = nullptr;
};

// Marks a call from Qt into Python: wrappers released inside it delete their
// QObjects later, and argument wrappers made inside it are detached at its end.
// No exception is pending inside it (see sipPendingError).
class sipCallbackScope {
 public:
  sipCallbackScope();
  ~sipCallbackScope();
  sipCallbackScope(const sipCallbackScope&) = delete;
  sipCallbackScope& operator=(const sipCallbackScope&) = delete;

 private:
  uint64_t kinds_;           // the frames' kinds when it began
  sipPendingError pending_;  // first in, last out: the temporaries' release runs without it
  sipTempScope temps_;
};
