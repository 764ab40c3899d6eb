// Calls from Qt into Python: the method cache of derived native classes and
// the shared steps of every virtual handler.
//
// Overview: a derived native class `sipX` overrides each Python-overridable
// virtual function; the override asks sipIsPyMethod whether the Python class
// of its object defines the function and then calls the class's handler, or
// runs the toolkit's implementation. Handlers convert the arguments, call
// sipEvalMethod, convert the result and report errors here.
//
// Implementation: the cache entry is filled on the first call per object and
// function by a lookup on the instance's class (never the instance), in which
// only Python functions count; the entry keeps the function, so a class that
// later loses the method cannot free it under a live object. The entries are
// kept in a table that all objects of one Python class share while the class
// is unchanged (its version tag: Python gives a class a new tag whenever it
// or one of its bases changes, and never reuses one), so an object carries
// one pointer, not an entry per virtual function, and many objects of one
// class look up at the cost of one. A class also keeps, per version tag, which
// functions its look-ups found no Python function for (sipClassAnswers): an
// object of it that has not looked such a function up takes that answer
// without the lock, into a table shared by all objects with only such answers.
//
// Life cycle: a cache lives inside its native object and holds its table;
// sipCommonDtor lets go of it and detaches the object's wrapper.
//
// Concurrency: every entry from Qt that may reach Python takes the
// interpreter lock with sipEnsureLock (PyGILState_Ensure: a thread state per
// thread) and releases it before it returns to Qt (an answer "no override"
// already known needs none); inside an emission from Python that kept the lock, both are
// no more than a check, and the destructors of a lock run (a view deleting its
// items) use the lock the run took. The kept lock is given up when the thread's event
// dispatcher is about to wait. Nothing here runs once the interpreter is
// finalising.
#include "sip/sip.h"
#include "sip/guithread.h"
#include "sip/runtime_p.h"
#include "sip/safedelete.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <unistd.h>

#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

thread_local int tlsCallbackDepth = 0;
// The innermost emission from Python on this thread that keeps the lock.
thread_local sipKeptLock* tlsKept = nullptr;
thread_local QPointer<QAbstractEventDispatcher> tlsHooked;

// Qt is about to wait for events inside an emission that kept the lock:
// release it, unless a native call already has, or Python called into Qt
// from a callback inside the emission (the lock is then not the emission's).
void releaseKeptLock() {
  sipKeptLock* k = tlsKept;
  if (!k || k->released || k->depth != tlsCallbackDepth || !PyGILState_Check()) return;
  k->released = PyEval_SaveThread();
}

void (*exitHandler)(PyObject*) = nullptr;

[[noreturn]] void waitForTheEnd() {
  for (;;) pause();
}

[[gnu::noinline]] void abstractError(const char* cls, const char* name) {
  PyErr_Format(PyExc_NameError, "%s.%s() is abstract and must be overridden", cls, name);
  sipReportCallbackError();
}

// The last answers of lookUp per class and name: a list view's sort asks
// each of its many items, all of one class, the same few names. An answer
// holds while its class's version tag does: Python gives a class a new tag
// whenever it or one of its bases changes, and never reuses one. Read and
// written under the interpreter lock.
struct LookUpMemo {
  PyTypeObject* type;
  const char* name;
  unsigned int version;
  PyObject* func;  // borrowed from the class, valid while the tag holds; null: none
};
LookUpMemo lookUpMemo[64];

LookUpMemo& memoSlot(PyTypeObject* type, const char* name) {
  const auto h = (reinterpret_cast<uintptr_t>(type) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 3);
  return lookUpMemo[(h ^ (h >> 7)) & 63];
}

// The Python function that `type` defines under `name`, or null (borrowed).
PyObject* lookUp(PyTypeObject* type, const char* name) {
  LookUpMemo& memo = memoSlot(type, name);
  if (memo.type == type && memo.name == name && memo.version && memo.version == type->tp_version_tag &&
      PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG))
    return memo.func;
  PyObject* key = PyUnicode_InternFromString(name);
  if (!key) {
    PyErr_Clear();
    return nullptr;
  }
  // From the class, so attributes set on the instance are never seen; the
  // binding's own methods are not in class dictionaries, so they never count.
  PyObject* attr = _PyType_Lookup(type, key);
  Py_DECREF(key);
  PyErr_Clear();
  if (attr && !PyFunction_Check(attr)) attr = nullptr;
  if (PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) memo = {type, name, type->tp_version_tag, attr};
  return attr;
}

// Cache tables (see sipCacheTable). A table lives while an object holds
// it; the last to let go frees it, with the lock held. The index of shared
// tables holds none: it finds a class's table while objects use it.

// The shared tables, one per class and shape: the latest made for the class.
// Under the interpreter lock.
struct TableKey {
  PyTypeObject* type;
  const sipCacheShape* shape;
  bool operator==(const TableKey&) const = default;
};
struct TableKeyHash {
  size_t operator()(const TableKey& k) const noexcept {
    return std::hash<const void*>()(k.type) ^ (std::hash<const void*>()(k.shape) << 1);
  }
};
std::unordered_map<TableKey, sipCacheTable*, TableKeyHash>* sharedTables;  // never freed
sipCacheTable* lastShared;                                                 // the table tableFor gave last, or null

sipCacheTable* newTable(const sipCacheShape* shape, PyTypeObject* type, unsigned int version) {
  const int n = shape->n > 0 ? shape->n : 1;
  void* mem = ::operator new(sizeof(sipCacheTable) + sizeof(sipMethodCache) * (n - 1), std::nothrow);
  if (!mem) return nullptr;
  auto* t = static_cast<sipCacheTable*>(mem);
  new (&t->refs) std::atomic<int>(1);
  t->type = type;
  t->version = version;
  t->shape = shape;
  for (int i = 0; i < n; ++i) t->entries[i].func = nullptr;
  return t;
}

}  // namespace

namespace sipRuntime {

void freeCacheTable(sipCacheTable* t) {
  if (lastShared == t) lastShared = nullptr;
  if (t->type && sharedTables) {
    auto it = sharedTables->find(TableKey{t->type, t->shape});
    if (it != sharedTables->end() && it->second == t) sharedTables->erase(it);
  }
  for (int i = 0; i < t->shape->n; ++i) {
    PyObject* f = t->entries[i].func;
    if (f && f != sipNoOverride()) Py_DECREF(f);
  }
  t->refs.~atomic<int>();
  ::operator delete(t);
}

}  // namespace sipRuntime

namespace {

// Lets go of a table, with the lock held.
void dropTable(sipCacheTable* t) {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) sipRuntime::freeCacheTable(t);
}

// Takes a reference to a table that its holders may be letting go of
// without the lock: one whose count reached 0 is as good as gone.
bool takeTable(sipCacheTable* t) {
  int n = t->refs.load(std::memory_order_relaxed);
  while (n > 0 && !t->refs.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) {
  }
  return n > 0;
}

bool tagHolds(PyTypeObject* type, unsigned int version) {
  return PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG) && type->tp_version_tag == version;
}

// A new reference to the table that an object of `type` takes for its
// cache, or null (out of memory).
sipCacheTable* tableFor(PyTypeObject* type, const sipCacheShape* shape) {
  if (sipCacheTable* t = lastShared;
      t && t->type == type && t->shape == shape && tagHolds(type, t->version) && takeTable(t))
    return t;
  if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) {
    // A class gets its tag from a look-up on it.
    static PyObject* initName = PyUnicode_InternFromString("__init__");
    if (initName) _PyType_Lookup(type, initName);
  }
  if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return newTable(shape, nullptr, 0);
  if (!sharedTables) sharedTables = new (std::nothrow) std::unordered_map<TableKey, sipCacheTable*, TableKeyHash>();
  if (!sharedTables) return newTable(shape, nullptr, 0);
  sipCacheTable*& slot = (*sharedTables)[TableKey{type, shape}];
  if (slot && tagHolds(type, slot->version) && takeTable(slot)) {
    lastShared = slot;
    return slot;
  }
  // None yet, or made before the class changed: a new one (the old one's
  // objects keep it).
  sipCacheTable* t = newTable(shape, type, type->tp_version_tag);
  if (!t) return nullptr;
  slot = t;
  lastShared = t;
  return t;
}

// The table of an object whose every answer so far is "no override", taken
// from its class's answers without the lock: shared by all such objects,
// never written and never freed.
alignas(sipCacheTable) unsigned char noneStorage[sizeof(sipCacheTable) +
                                                 sizeof(sipMethodCache) * (sipClassAnswers::capacity - 1)];
sipCacheTable* const noneTable = [] {
  auto* t = reinterpret_cast<sipCacheTable*>(noneStorage);
  new (&t->refs) std::atomic<int>(1);
  t->type = nullptr;
  t->version = 0;
  t->shape = nullptr;
  for (int i = 0; i < sipClassAnswers::capacity; ++i) t->entries[i].func = sipNoOverride();
  return t;
}();

// The answers of `type`'s look-ups, or null for a class of another metaclass.
[[gnu::always_inline]] inline sipClassAnswers* answersOf(PyTypeObject* type) {
  if (!Py_IS_TYPE(reinterpret_cast<PyObject*>(type), &sipWrapperType_Type)) return nullptr;
  return &reinterpret_cast<sipWrapperTypeObject*>(type)->answers;
}

// Notes that `type`, as it is now, defines no Python function for entry `i`
// of `shape`. Under the lock; the readers of noOverrideKnown see either the
// answers of one version tag or a version that does not match theirs.
void noteNone(PyTypeObject* type, const sipCacheShape* shape, int i) {
  sipClassAnswers* a = answersOf(type);
  if (!a || i >= sipClassAnswers::capacity || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return;
  const unsigned int tag = type->tp_version_tag;
  if (a->version.load(std::memory_order_relaxed) != tag || a->shape.load(std::memory_order_relaxed) != shape) {
    a->version.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (auto& w : a->none) w.store(0, std::memory_order_relaxed);
    a->shape.store(shape, std::memory_order_relaxed);
    a->version.store(tag, std::memory_order_release);
  }
  a->none[i >> 6].fetch_or(uint64_t(1) << (i & 63), std::memory_order_relaxed);
}

// Whether the answers of `type` at version tag `tag` hold that entry `i` of
// `shape` has no Python function. Needs no lock.
[[gnu::always_inline]] inline bool classHasNone(PyTypeObject* type, unsigned int tag, const sipCacheShape* shape,
                                                int i) {
  sipClassAnswers* a = answersOf(type);
  if (!a || !tag || i >= sipClassAnswers::capacity) return false;
  const unsigned int v = a->version.load(std::memory_order_acquire);
  if (v != tag || a->shape.load(std::memory_order_relaxed) != shape) return false;
  const bool none = a->none[i >> 6].load(std::memory_order_relaxed) >> (i & 63) & 1;
  std::atomic_thread_fence(std::memory_order_acquire);
  return none && a->version.load(std::memory_order_relaxed) == v;
}

// The answer "no override" for entry `i` of an object that has not looked
// it up, when its class's answers already hold it: taken without the lock
// (the object's cache is only used on the thread that calls its virtual
// functions). False: the locked look-up decides.
bool noOverrideKnown(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                     sipThisType* pyThis) {
  PyObject* inst = __atomic_load_n(&pyThis->sipSelf, __ATOMIC_RELAXED);
  if (!inst) return false;
  PyTypeObject* type = Py_TYPE(inst);
  const unsigned int tag = __atomic_load_n(&type->tp_version_tag, __ATOMIC_RELAXED);
  if (!classHasNone(type, tag, shape, i)) return false;
  const uint64_t bit = uint64_t(1) << (i & 63);
  sipCacheTable* t = *table;
  if (!t) {
    *table = noneTable;
  } else if (t != noneTable) {
    // Its own answer, or a table whose answer is not known to be the class's.
    if ((lookedUp[i >> 6] & bit) || t->type != type || t->version != tag ||
        __atomic_load_n(&t->entries[i].func, __ATOMIC_RELAXED) != sipNoOverride())
      return false;
  }
  lookedUp[i >> 6] |= bit;
  return true;
}

// A table for an object that holds the none table and now needs a real one:
// the class's shared table when it gives the object's answers so far ("no
// override", each noted in the class's answers), else one of its own with
// them. A new reference, or null when out of memory.
sipCacheTable* leaveNoneTable(const uint64_t* lookedUp, const sipCacheShape* shape, PyTypeObject* type) {
  sipCacheTable* s = tableFor(type, shape);
  if (!s) return nullptr;
  const unsigned int tag = type->tp_version_tag;
  bool agree = true;
  for (int k = 0; k < shape->n && agree; ++k) {
    if (!(lookedUp[k >> 6] >> (k & 63) & 1)) continue;
    PyObject*& f = s->entries[k].func;
    if (!f && (!s->type || classHasNone(type, tag, shape, k))) f = sipNoOverride();
    agree = f == sipNoOverride();
  }
  if (agree) return s;
  dropTable(s);
  sipCacheTable* own = newTable(shape, nullptr, 0);
  if (!own) return nullptr;
  for (int k = 0; k < shape->n; ++k)
    if (lookedUp[k >> 6] >> (k & 63) & 1) own->entries[k].func = sipNoOverride();
  return own;
}

// Entry `i` of the object's cache, looked up on the class of `inst` when
// this object has not looked before; null when out of memory.
[[gnu::noinline]] sipMethodCache* entryFor(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                                           PyObject* inst, const char* name) {
  PyTypeObject* type = Py_TYPE(inst);
  const uint64_t bit = uint64_t(1) << (i & 63);
  sipCacheTable* t = *table;
  if (t && (lookedUp[i >> 6] & bit)) return &t->entries[i];
  if (t == noneTable) {
    if (!lookUp(type, name)) {
      noteNone(type, shape, i);
      if (i < sipClassAnswers::capacity) {
        lookedUp[i >> 6] |= bit;
        return &t->entries[i];
      }
    }
    if (!(t = leaveNoneTable(lookedUp, shape, type))) return nullptr;
    *table = t;
  }
  if (!t) {
    t = tableFor(type, shape);
    if (!t) return nullptr;
    *table = t;
  }
  if (t->type && (t->type != type || !tagHolds(type, t->version))) {
    // The class changed since the object took the shared table: its
    // answers so far stay, the others are looked up into a table of its own.
    sipCacheTable* own = newTable(shape, nullptr, 0);
    if (!own) return nullptr;
    for (int k = 0; k < shape->n; ++k) {
      if (!(lookedUp[k >> 6] >> (k & 63) & 1)) continue;
      PyObject* f = t->entries[k].func;
      own->entries[k].func = f && f != sipNoOverride() ? Py_NewRef(f) : f;
    }
    dropTable(t);
    *table = t = own;
  }
  lookedUp[i >> 6] |= bit;
  // Another object of the class may have looked already: its answer holds.
  if (!t->entries[i].func) {
    PyObject* attr = lookUp(type, name);
    t->entries[i].func = attr ? Py_NewRef(attr) : sipNoOverride();
    if (!attr) noteNone(type, shape, i);
  } else if (t->type == type && t->entries[i].func == sipNoOverride()) {
    noteNone(type, shape, i);
  }
  return &t->entries[i];
}

}  // namespace

bool sipCallbacksAllowed() { return sipRuntimePrepared() && Py_IsInitialized() && !_Py_IsFinalizing(); }

int sipCallbackDepth() { return tlsCallbackDepth; }

std::atomic<uint64_t> sipPythonRuns{1};

thread_local int sipRuntime::frames = 0;
thread_local uint64_t sipRuntime::frameKinds = 0;

sipCallbackScope::sipCallbackScope() : kinds_(sipRuntime::frameKinds) {
  ++tlsCallbackDepth;
  ++sipRuntime::frames;
  sipRuntime::frameKinds <<= 1;
  sipPythonRan();
}
sipCallbackScope::~sipCallbackScope() {
  if (sipRelaysUnwinding.load(std::memory_order_relaxed)) [[unlikely]]
    sipRuntime::relayFrameEnds();
  --sipRuntime::frames;
  sipRuntime::frameKinds = kinds_;
  --tlsCallbackDepth;
}

void sipEventDeliveryBegin() {
  ++sipRuntime::frames;
  sipRuntime::frameKinds = sipRuntime::frameKinds << 1 | 1;
}

void sipEventDeliveryEnd() {
  if (sipRelaysUnwinding.load(std::memory_order_relaxed)) [[unlikely]]
    sipRuntime::relayFrameEnds();
  --sipRuntime::frames;
  sipRuntime::frameKinds >>= 1;
}

void sipPendingError::restore() {
  // What the call raised is reported where it was raised; anything still
  // pending here would be lost under the caller's exception.
  if (PyErr_Occurred()) sipReportCallbackError();
  PyErr_Restore(type_, value_, trace_);
}

namespace {
struct OutermostWork {
  void (*work)(void*);
  void* arg;
  std::thread::id thread;
};
std::vector<OutermostWork> outermostWork;  // under the interpreter lock
bool outermostScheduled = false;

int runScheduledWork(void*) {
  outermostScheduled = false;
  sipRunOutermostWork();  // inside a slot after all: the next native call's return tries again
  return 0;
}
}  // namespace

bool sipOutermostWorkPending = false;

void sipDeferToOutermost(void (*work)(void*), void* arg) {
  outermostWork.push_back({work, arg, std::this_thread::get_id()});
  sipOutermostWorkPending = true;
}

void sipScheduleOutermostWork() {
  if (tlsCallbackDepth > 0 || outermostScheduled) return;
  outermostScheduled = Py_AddPendingCall(runScheduledWork, nullptr) == 0;
}

void sipRunOutermostWork() {
  if (tlsCallbackDepth > 0 || !sipOutermostWorkPending) return;
  // Work that runs Python (a slot of a dying object) may end in a native
  // call: what is taken here runs once.
  std::vector<OutermostWork> mine;
  const auto self = std::this_thread::get_id();
  for (auto it = outermostWork.begin(); it != outermostWork.end();) {
    if (it->thread == self) {
      mine.push_back(*it);
      it = outermostWork.erase(it);
    } else {
      ++it;
    }
  }
  sipOutermostWorkPending = !outermostWork.empty();
  if (mine.empty()) return;
  // The pending exception, if any, is the caller's.
  PyObject *type, *value, *trace;
  PyErr_Fetch(&type, &value, &trace);
  PyThreadState* ts = PyEval_SaveThread();
  for (const OutermostWork& w : mine) {
    try {
      w.work(w.arg);
    } catch (...) {
    }
  }
  sipTakeLock(ts);
  PyErr_Restore(type, value, trace);
}

namespace {
/// Deletes `o` now as its deferred deletion would: through its event
/// filters, so an object whose owner refuses that (a spin box's editor)
/// stays.
void deleteNow(QObject* o) {
  QEvent e(QEvent::DeferredDelete);
  QCoreApplication::sendEvent(o, &e);
}

void deleteGuarded(void* arg) {
  auto* guard = static_cast<QPointer<QObject>*>(arg);
  if (QObject* o = guard->data()) deleteNow(o);
  delete guard;
}
}  // namespace

void sipDeleteWhenSafe(QObject* o) {
  if (!o) return;
  if (tlsCallbackDepth == 0) {
    if (PyGILState_Check()) {
      PyThreadState* ts = PyEval_SaveThread();
      deleteNow(o);
      sipTakeLock(ts);
    } else {
      deleteNow(o);
    }
    return;
  }
  if (QThread* t = o->thread(); t && t->loopLevel() > 0) {
    o->deleteLater();
    return;
  }
  PyGILState_STATE gs = sipEnsureLock();
  sipDeferToOutermost(deleteGuarded, new QPointer<QObject>(o));
  PyGILState_Release(gs);
}

// The commonest first call of a function on an object, of a class whose
// answers hold that it has no override (a view's many items asked for their
// height): noOverrideKnown, which needs no lock and no check that Python is
// still there, since the answer is the one the runtime gives once Python is
// gone, too.
bool sipNoOverrideYet(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                      sipThisType* pyThis) {
  return pyThis && noOverrideKnown(table, lookedUp, shape, i, pyThis);
}

// A call that may find an override (the common answer is sip.h's): take the
// lock, look the function up once per object, report a missing abstract one.
bool sipIsPyMethodSlow(sipCacheTable** table, uint64_t* lookedUp, const sipCacheShape* shape, int i,
                       sipThisType* pyThis, const char* abstractCls, const char* name, PyGILState_STATE* gs) {
  // sipIsPyMethod (sip.h) has asked sipNoOverrideYet first, but for abstract ones.
  if (!pyThis || !sipCallbacksAllowed()) return false;
  *gs = sipEnsureLock();
  {
    // Qt is inside a native call here: a wrapper the collector releases
    // while the lookup or the report runs Python must not delete what that
    // call still uses (the layout a child is being added to).
    sipCallbackScope scope;
    PyObject* inst = pyThis->sipSelf;
    const sipMethodCache* e = inst ? entryFor(table, lookedUp, shape, i, inst, name) : nullptr;
    if (e && e->func != sipNoOverride()) return true;
    if (abstractCls) abstractError(abstractCls, name);
  }
  PyGILState_Release(*gs);
  return false;
}

PyObject* sipEvalMethod(const sipMethodCache* e, PyObject* const* args, size_t nargs) {
  // The call may give the object a table of its own, letting go of the one
  // that holds the function.
  PyObject* func = Py_NewRef(e->func);
  PyObject* r = PyObject_Vectorcall(func, args, nargs, nullptr);
  Py_DECREF(func);
  return r;
}

void sipCommonCtor(sipCacheTable** table, uint64_t* lookedUp, int words) {
  *table = nullptr;
  for (int i = 0; i < words; ++i) lookedUp[i] = 0;
}

namespace {
// The lock runs of this thread, and the thread state they took the lock for:
// the lock is this thread's while the interpreter's current thread state is
// that one (a native call inside that released the lock has cleared it).
thread_local int tlsLockRuns = 0;
thread_local PyThreadState* tlsLockRunState = nullptr;
}  // namespace

int sipLockRunBegin() {
  if (!sipCallbacksAllowed()) return -1;
  const PyGILState_STATE gs = sipEnsureLock();
  if (tlsLockRuns++ == 0) tlsLockRunState = PyThreadState_Get();
  return static_cast<int>(gs);
}

void sipLockRunEnd(int token) {
  if (token < 0) return;
  if (--tlsLockRuns == 0) tlsLockRunState = nullptr;
  PyGILState_Release(static_cast<PyGILState_STATE>(token));
}

bool sipLockRunHolds() {
  PyThreadState* s = tlsLockRunState;
  return s && _PyThreadState_UncheckedGet() == s;
}

void sipCommonDtor(sipThisType* pyThis, sipCacheTable** table) {
  sipCacheTable* t = *table;
  *table = nullptr;
  // A table that others hold goes on without the lock; the last holder frees it.
  const bool last = t && t != noneTable && t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  if (!pyThis && !last) return;
  const bool held = sipLockRunHolds();
  if (!held && !sipCallbacksAllowed()) return;
  PyGILState_STATE gs = held ? PyGILState_LOCKED : sipEnsureLock();
  if (last) sipRuntime::freeCacheTable(t);
  if (pyThis) {
    // The wrapper may go with the instance that detaching releases.
    Py_INCREF(pyThis);
    sipDetach(pyThis);
    Py_DECREF(pyThis);
  }
  if (!held) PyGILState_Release(gs);
}

void sipKeepLockBegin(sipKeptLock* k) noexcept {
  k->outer = tlsKept;
  k->depth = tlsCallbackDepth;
  k->released = nullptr;
  tlsKept = k;
  if (tlsHooked.isNull()) {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
      tlsHooked = d;
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, releaseKeptLock, Qt::DirectConnection);
    }
  }
}

void sipKeepLockEnd(sipKeptLock* k) noexcept {
  tlsKept = k->outer;
  if (k->released) sipTakeLock(k->released);
}

// Once finalisation has begun, the interpreter frees the states of every
// thread but the finalising one (the process's main thread, which runs it)
// and at its end the lock itself: another thread coming back from a native
// call then has nothing left to take. It waits, lock-free, for the process
// to end, as a thread the finalising interpreter ends does.
namespace {
bool interpreterGoneForThisThread() { return !Py_IsInitialized() && gettid() != getpid(); }
}  // namespace

// The interpreter's C code throws nothing else than the unwind that ends a
// thread, which carries no C++ object to bind a handler's reference to.
// The holds of the application: workers' calls of objects that need it
// count themselves in `appUsers`, then look at `appEnding`; its end sets
// `appEnding`, then waits for `appUsers` to drop to zero. Both sequentially
// consistent, so one of the two sees the other: the worker is refused, or
// the end waits for its call. The end waits without the interpreter lock,
// and a hold ends before its thread takes the lock back, so neither waits
// for the other's lock.
namespace {
std::atomic<int> appUsers{0};
std::atomic<bool> appEnding{false};
thread_local int heldHere = 0;  // holds this thread keeps
}  // namespace

bool sipHoldApplication(sipParseRec* rec) {
  appUsers.fetch_add(1);
  if (appEnding.load()) {
    if (appUsers.fetch_sub(1) == 1) appUsers.notify_all();
    return false;
  }
  ++heldHere;
  rec->holdsApplication = true;
  rec->nativeTemps[rec->nrNativeTemps++] = {nullptr, [](void*) { sipLeaveApplication(); }};
  return true;
}

void sipLeaveApplication() {
  const int n = heldHere;
  if (!n) return;
  heldHere = 0;
  if (appUsers.fetch_sub(n) == n) appUsers.notify_all();
}

void sipApplicationEnds() {
  appEnding.store(true);
  PyThreadState* ts = PyGILState_Check() ? PyEval_SaveThread() : nullptr;
  for (int n; (n = appUsers.load()) != 0;) appUsers.wait(n);
  if (ts) sipTakeLock(ts);
}

void sipApplicationGone() { appEnding.store(false); }

void sipTakeLock(PyThreadState* released) {
  // A worker's hold of the application ends with its native call, before
  // the wait for the lock: the application's end may be what holds it.
  if (heldHere) [[unlikely]]
    sipLeaveApplication();
  if (interpreterGoneForThisThread()) [[unlikely]]
    waitForTheEnd();
  try {
    PyEval_RestoreThread(released);
  } catch (...) {
    waitForTheEnd();
  }
}

PyGILState_STATE sipEnsureLock() {
  // So does one whose native call reaches Python.
  if (heldHere) [[unlikely]]
    sipLeaveApplication();
  if (interpreterGoneForThisThread()) [[unlikely]]
    waitForTheEnd();
  try {
    return PyGILState_Ensure();
  } catch (...) {
    waitForTheEnd();
  }
}

void sipSetExitHandler(void (*handler)(PyObject*)) { exitHandler = handler; }

void sipReportCallbackError() {
  if (!PyErr_Occurred()) return;
  if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
    // PyErr_Print would end the process from inside Qt: stop the event loop
    // instead and let exec_loop raise SystemExit once it has returned.
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    PyObject* code = value ? PyObject_GetAttrString(value, "code") : nullptr;
    PyErr_Clear();
    if (exitHandler) exitHandler(code ? code : Py_None);
    Py_XDECREF(code);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
    return;
  }
  // A callback that ran out of recursion depth is reported from that depth:
  // give the report room for its own frames.
  const bool deep = PyErr_ExceptionMatches(PyExc_RecursionError);
  const int limit = Py_GetRecursionLimit();
  if (deep) Py_SetRecursionLimit(limit + 100);
  PyErr_Print();
  if (deep) Py_SetRecursionLimit(limit);
}

void sipBadResult(const char* cls, const char* func) {
  PyErr_Format(PyExc_TypeError, "Invalid result type from %s.%s()", cls, func);
}

bool sipResultInt(PyObject* r, long* out, const char* cls, const char* func) {
  PyNumberMethods* nb = Py_TYPE(r)->tp_as_number;
  if (!PyLong_Check(r) && !(nb && (nb->nb_int || nb->nb_index))) {
    sipBadResult(cls, func);
    return false;
  }
  PyObject* n = PyNumber_Long(r);
  long v = n ? PyLong_AsLong(n) : -1;
  Py_XDECREF(n);
  if (PyErr_Occurred()) {
    PyErr_Clear();
    sipBadResult(cls, func);
    return false;
  }
  *out = v;
  return true;
}
