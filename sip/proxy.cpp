// Slot proxies, the current sender and Python signals: Python's connect,
// disconnect and emit.
//
// Overview: QObject.connect, disconnect and emit land here. A Qt signal
// connected to a Python callable or to a Python signal gets a sipProxy (see
// proxy.h), whose slot delivers it; a Qt signal connected to a native member
// goes to the relays between native objects (relay.cpp); a Python signal
// ("9...") is a list of receivers kept in its wrapper, called in turn.
//
// Implementation: a receiver is a sipSlot (held weakly where it can be); a
// delivery calls it with the signal's arguments, and with one fewer after
// each TypeError the call itself raises, so a slot may take fewer arguments
// than its signal has. The live proxies are listed, so that a disconnect
// finds the one it undoes. Each thread keeps the sender its innermost
// delivery delivers, for sender().
//
// Life cycle: a proxy lives until its connection is undone or its
// transmitter is destroyed, and goes once its last delivery has returned; a
// wrapper's Python signals are freed with the wrapper's rarely needed part.
//
// Concurrency: the proxy list has a lock of its own (a proxy goes on
// whatever thread Qt deletes it, most often with the interpreter lock
// released); all else runs with the interpreter lock held, a delivery on
// the thread that emits.
#include "sip/proxy.h"
#include "sip/safedelete.h"
#include "sip/runtime_p.h"
#include "sip/relay_p.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace sipRuntime;

// A wrapper's Python signals: per signal string, its connections, newest first.
struct sipPySignal {
  QByteArray name;
  std::vector<std::shared_ptr<sipSlot>> conns;
};
struct sipPySignals : std::vector<sipPySignal> {};

namespace {

// Proxies are made with the interpreter lock held, but a transmitter is
// destroyed, and a proxy deleted, on whatever thread Qt does it, most often
// with the lock released (a wrapper's release, an event loop).
LiveList<sipProxy>& liveProxies() {
  static auto* list = new LiveList<sipProxy>();
  return *list;
}

// Each thread's deliveries are its own: a worker's slot asking sender()
// sees its own emitter while the GUI thread delivers another's.
thread_local QPointer<QObject> currentSender;
thread_local int deliveryDepth = 0;

sipPySignals* pySignalsOf(sipThisType* w, bool make) {
  if (!make) return w->more ? w->more->pySignals : nullptr;
  sipWrapperMore* more = sipRuntime::moreOf(w);
  if (!more) throw std::bad_alloc();
  if (!more->pySignals) more->pySignals = new sipPySignals();
  return more->pySignals;
}

// A new reference to what the slot calls, or null (no error) when it is gone.
PyObject* target(const sipSlot* s) {
  PyObject* obj = s->ref ? PyWeakref_GetObject(s->ref) : nullptr;
  if (s->ref && obj == Py_None) return nullptr;
  if (s->signal) return Py_NewRef(obj);
  if (s->builtin) return PyCMethod_New(s->builtin, obj, nullptr, reinterpret_cast<PyTypeObject*>(s->builtinClass));
  if (s->func && obj) return PyMethod_New(s->func, obj);
  return Py_NewRef(obj ? obj : s->func);
}

int callWithRetry(PyObject* callable, PyObject* args) {
  Py_INCREF(args);
  PyObject *firstType = nullptr, *firstValue = nullptr, *firstTb = nullptr;
  int rc = -1;
  for (;;) {
    PyObject* r = PyObject_Vectorcall(callable, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), nullptr);
    if (r) {
      Py_DECREF(r);
      rc = 0;
      break;
    }
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    const bool atCall = !tb && PyErr_GivenExceptionMatches(type, PyExc_TypeError);
    if (atCall && PyTuple_GET_SIZE(args) > 0) {
      // The call itself refused the arguments: try again with one fewer.
      if (!firstType) {
        firstType = type, firstValue = value, firstTb = tb;
      } else {
        Py_XDECREF(type), Py_XDECREF(value);
      }
      PyObject* shorter = PyTuple_GetSlice(args, 0, PyTuple_GET_SIZE(args) - 1);
      Py_DECREF(args);
      if (!(args = shorter)) break;
      continue;
    }
    if (tb || !firstType) {
      PyErr_Restore(type, value, tb);
    } else {
      Py_XDECREF(type), Py_XDECREF(value), Py_XDECREF(tb);
      PyErr_Restore(firstType, firstValue, firstTb);
      firstType = firstValue = firstTb = nullptr;
    }
    break;
  }
  Py_XDECREF(args);
  Py_XDECREF(firstType), Py_XDECREF(firstValue), Py_XDECREF(firstTb);
  return rc;
}

QObject* nativeObject(sipThisType* w) { return static_cast<QObject*>(sipGetCppPtr(w, sipObjectClass())); }

sipThisType* wrapperOf(PyObject* inst) {
  sipThisType* w = sipGetWrapper(inst);
  if (!w && !PyErr_Occurred()) PyErr_SetString(PyExc_AttributeError, "sipThis");
  return w;
}

/// The native object of the wrapped receiver `rx`, or null with an exception set.
QObject* nativeReceiver(PyObject* rx) {
  sipThisType* rw = wrapperOf(rx);
  return rw ? nativeObject(rw) : nullptr;
}

QByteArray memberName(const char* member) {
  const char* end = std::strchr(member, '(');
  return end ? QByteArray(member + 1, int(end - member - 1)) : QByteArray(member + 1);
}

bool argsEqual(const char* a, const char* b) {
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (*a != *b) return false;
    if (!*a) return true;
    ++a, ++b;
  }
}

[[gnu::noinline]] PyObject* notConnected() {
  PyErr_SetString(PyExc_RuntimeError, "Slot hasn't been connected");
  return nullptr;
}

/// What a Python slot is called in messages ("heard()", "Window.clicked()"); lock held.
QByteArray slotName(const sipSlot& s) {
  PyObject* t = target(&s);
  if (!t) return "a Python slot";
  QByteArray name;
  if (s.signal) {
    name = QByteArray(Py_TYPE(t)->tp_name) + '.' + (PyBytes_AS_STRING(s.signal) + 1);
  } else if (PyObject* q = PyObject_GetAttrString(t, "__qualname__")) {
    if (const char* text = PyUnicode_Check(q) ? PyUnicode_AsUTF8(q) : nullptr) name = QByteArray(text) + "()";
    Py_DECREF(q);
  }
  PyErr_Clear();
  if (name.isEmpty()) name = QByteArray(Py_TYPE(t)->tp_name) + " object";
  Py_DECREF(t);
  return name;
}
}  // namespace

sipSenderHookFunc sipRuntime::senderHook = nullptr;

// --- slot records -----------------------------------------------------------

namespace {
// The object a built-in method such as `list.append` or a wrapped class's
// method is bound to, or null for any other callable.
PyObject* builtinSelf(PyObject* callable) {
  if (!PyCFunction_Check(callable)) return nullptr;
  PyObject* self = PyCFunction_GET_SELF(callable);
  return self && !PyModule_Check(self) ? self : nullptr;
}

PyMethodDef* builtinDef(PyObject* callable) { return reinterpret_cast<PyCFunctionObject*>(callable)->m_ml; }
}  // namespace

bool sipSlot::setCallable(PyObject* callable) {
  clear();
  if (PyObject* self = builtinSelf(callable)) {
    // Python makes such a bound method anew on each look-up, so the one
    // handed over is usually gone as soon as connect returns: the object
    // is what is held weakly, and the method bound to it for each call.
    ref = PyWeakref_NewRef(self, nullptr);
    if (!ref) {
      PyErr_Clear();
      func = Py_NewRef(callable);
      return true;
    }
    builtin = builtinDef(callable);
    if (PyCFunction_GET_FLAGS(callable) & METH_METHOD)
      builtinClass = Py_NewRef(reinterpret_cast<PyObject*>(PyCFunction_GET_CLASS(callable)));
    return true;
  }
  PyObject* self = PyMethod_Check(callable) ? PyMethod_GET_SELF(callable) : nullptr;
  PyObject* weak = PyWeakref_NewRef(self ? self : callable, nullptr);
  if (!weak) {
    // No weak references: keep the receiver itself.
    PyErr_Clear();
    func = Py_NewRef(callable);
    return true;
  }
  ref = weak;
  if (self) func = Py_NewRef(PyMethod_GET_FUNCTION(callable));
  return true;
}

bool sipSlot::setSignal(PyObject* receiver, const char* sig) {
  clear();
  ref = PyWeakref_NewRef(receiver, nullptr);
  signal = ref ? PyBytes_FromString(sig) : nullptr;
  return signal != nullptr;
}

void sipSlot::clear() {
  builtin = nullptr;
  Py_CLEAR(builtinClass);
  Py_CLEAR(func);
  Py_CLEAR(ref);
  Py_CLEAR(signal);
}

bool sipSlot::same(PyObject* callable, const char* sig) const {
  PyObject* obj = ref ? PyWeakref_GetObject(ref) : nullptr;
  if (sig) return signal && obj == callable && !std::strcmp(PyBytes_AS_STRING(signal), sig);
  if (signal) return false;
  if (PyObject* self = builtinSelf(callable)) {
    if (builtin) return obj == self && builtin == builtinDef(callable);
    return func && builtinSelf(func) == self && builtinDef(func) == builtinDef(callable);
  }
  if (PyMethod_Check(callable)) return func == PyMethod_GET_FUNCTION(callable) && obj == PyMethod_GET_SELF(callable);
  return obj ? obj == callable && !func : func == callable;
}

int sipEmitToSlot(const sipSlot* s, PyObject* args) {
  PyObject* t = target(s);
  if (!t) return 0;
  int rc;
  if (s->signal) {
    sipThisType* w = sipGetWrapper(t);
    rc = w ? sipEmitSignal(w, PyBytes_AS_STRING(s->signal), args) : 0;
  } else {
    rc = callWithRetry(t, args);
  }
  Py_DECREF(t);
  return rc;
}

// --- proxies ----------------------------------------------------------------

sipProxy::sipProxy() { liveProxies().add(this); }

sipProxy::~sipProxy() {
  liveProxies().remove(this);
  if ((slot.func || slot.ref || slot.signal) && sipCallbacksAllowed()) {
    PyGILState_STATE gs = sipEnsureLock();
    slot.clear();
    PyGILState_Release(gs);
  }
}

const char* sipProxy::searchProxySlotTable(const char* const* table, const char* sig) {
  const char* args = std::strchr(sig, '(');
  for (; args && *table; ++table) {
    if (argsEqual(std::strchr(*table, '('), args)) {
      signature = sig;
      chosen = *table;
      return chosen;
    }
  }
  PyErr_SetString(PyExc_RuntimeError, "Signal has wrong argument types for slot");
  return nullptr;
}

void sipProxy::retire() {
  if (!liveProxies().removeIf(this, [this] { return !retired_.exchange(true); })) return;  // going already
  doom();
}

void sipProxy::transmitterDestroyed() {
  liveProxies().removeIf(this, [this] { return !retired_.exchange(true); });
  // Qt is still emitting the transmitter's destroyed() to this proxy.
  deleteLater();
}

void sipProxy::doom() {
  if (thread() != QThread::currentThread()) {
    // Its own thread may be inside Qt's call of its slot, on its way into a
    // delivery: only that thread deletes it, as it handles the deferred
    // deletion, and this thread leaves it alone once that is asked for.
    deleteLater();
    return;
  }
  if (calls_.fetch_or(kDoomed) & ~kDoomed) return;  // the last delivery deletes it
  delete this;
}

bool sipProxy::event(QEvent* e) {
  // Deleted later while a delivery runs (a loop inside the slot, or another
  // thread's): the delivery deletes it as it returns.
  if (e->type() == QEvent::DeferredDelete && (calls_.fetch_or(kDoomed) & ~kDoomed)) return true;
  return QObject::event(e);
}

void sipProxy::leaveDoomed(unsigned calls) {
  // Another thread's delivery may delete the proxy once this one is out:
  // asked before, and on the proxy's own thread after.
  const bool home = thread() == QThread::currentThread();
  for (;;) {
    if (!home && calls == (kDoomed | 1)) deleteLater();
    if (calls_.compare_exchange_weak(calls, calls - 1)) break;
  }
  if (home && calls == (kDoomed | 1)) sipDeleteWhenSafe(this);
}

void sipProxy::deliver(BuildArgs build, void* const* args) {
  calls_.fetch_add(1);
  if (!retired_.load(std::memory_order_relaxed) && sipCallbacksAllowed()) [[likely]] {
    const Relay r = relayBegin();
    if (r == Relay::Deliver) [[likely]]
      deliverNow(build, args);
    else if (r == Relay::Overflow)
      refuse();
    relayEnd();
  }
  unsigned calls = calls_.load(std::memory_order_relaxed);
  while (!(calls & kDoomed)) [[likely]] if (calls_.compare_exchange_weak(calls, calls - 1)) return;
  leaveDoomed(calls);
}

void sipProxy::refuse() {
  PyGILState_STATE gs = sipEnsureLock();
  overflow(signature.constData() + 1, slotName(slot));
  PyGILState_Release(gs);
}

void sipProxy::deliverNow(BuildArgs build, void* const* args) {
  // A proxy is connected to its transmitter's signal alone, so that is the
  // sender; asking Qt costs a lock.
  QObject* from = transmitter.data();
  if (!from) from = sender();
  PyGILState_STATE gs = sipEnsureLock();
  PyObject* recursion = nullptr;  // owned: a RecursionError leaving the slot
  {
    sipCallbackScope scope;
    // A nested delivery hands the outer one its sender back; the outermost
    // leaves its sender set after it returns.
    const bool nested = deliveryDepth > 0;
    QPointer<QObject> outer;
    if (nested) outer = currentSender;
    if (currentSender.data() != from) currentSender = from;
    ++deliveryDepth;
    const bool marked = senderHook && from && senderHook(from, true);
    PyObject* tuple = build(args);
    if (!tuple || sipEmitToSlot(&slot, tuple) < 0) {
      if (PyErr_ExceptionMatches(PyExc_RecursionError))
        recursion = takeRecursion();
      else
        sipReportCallbackError();
    }
    Py_XDECREF(tuple);
    if (marked) senderHook(from, false);
    --deliveryDepth;
    if (nested) currentSender = outer;
  }
  // The relays round the slot unwind too, up to the frame that called it.
  if (recursion) overflow(signature.constData() + 1, slotName(slot), recursion);
  PyGILState_Release(gs);
}

QObject* sipCurrentSender() { return currentSender.data(); }

void sipSetSenderHook(sipSenderHookFunc hook) { senderHook = hook; }

// --- connect, disconnect, emit ----------------------------------------------

namespace {
/// Connects the Python signal `sig` of `w` to `rx`: a callable (`member`
/// null), a slot of it ("1...", one of its built-in methods) or its signal.
PyObject* connectPySignal(sipThisType* w, const char* sig, PyObject* rx, const char* member) {
  auto s = std::make_shared<sipSlot>();
  if (!member) {
    s->setCallable(rx);
  } else if (member[0] == sipSlotCode) {
    QByteArray name = memberName(member);
    PyObject* attr = PyObject_GetAttrString(rx, name.constData());
    if (!attr || !PyCFunction_Check(attr)) {
      Py_XDECREF(attr);
      PyErr_Clear();
      PyErr_Format(PyExc_NameError, "Invalid slot %s", name.constData());
      return nullptr;
    }
    s->setCallable(attr);
    Py_DECREF(attr);
  } else if (!s->setSignal(rx, member)) {
    return nullptr;
  }
  sipPySignals* sigs = pySignalsOf(w, true);
  auto it = std::find_if(sigs->begin(), sigs->end(), [&](const sipPySignal& p) { return p.name == sig; });
  if (it == sigs->end()) it = sigs->insert(sigs->end(), sipPySignal{QByteArray(sig), {}});
  it->conns.insert(it->conns.begin(), std::move(s));
  Py_RETURN_TRUE;
}

/// Connects the Qt signal `sig` of `tx` (`w`'s object) to a Python callable
/// (`member` null) or to a Python signal of `rx`, through a new proxy.
PyObject* connectProxy(sipThisType* w, QObject* tx, const char* sig, PyObject* rx, const char* member) {
  const sipExtraType* x = w->cls->extra;
  auto* proxy = x && x->proxyFactory ? static_cast<sipProxy*>(x->proxyFactory()) : nullptr;
  if (!proxy) return PyErr_NoMemory();
  if (!(member ? proxy->slot.setSignal(rx, member) : proxy->slot.setCallable(rx))) {
    delete proxy;
    return nullptr;
  }
  const char* chosen = proxy->getProxySlot(sig);
  if (!chosen) {
    delete proxy;
    return nullptr;
  }
  proxy->transmitter = tx;
  if (QThread* t = tx->thread(); t && t != proxy->thread()) proxy->moveToThread(t);
  PyThreadState* released = PyEval_SaveThread();
  // Qt lists a connection with its sender before it gives the receiver the
  // record of its senders, which an emission on another thread reads as it
  // calls the slot: the proxy has that record before its slot is listed (a
  // connection of a signal it never emits to itself makes it).
  QObject::connect(
      proxy, &QObject::objectNameChanged, proxy, [] {}, Qt::DirectConnection);
  const bool ok = bool(QObject::connect(tx, sig, proxy, chosen, Qt::DirectConnection));
  // After the slot: a Python slot of destroyed() hears it before the proxy goes.
  if (ok)
    QObject::connect(
        tx, &QObject::destroyed, proxy, [proxy] { proxy->transmitterDestroyed(); }, Qt::DirectConnection);
  sipTakeLock(released);
  if (!ok) {
    proxy->retire();  // a connection that failed leaves nothing behind
    return PyBool_FromLong(false);
  }
  // Only now may another thread's disconnect find it.
  proxy->ready.store(true, std::memory_order_release);
  return PyBool_FromLong(ok);
}
}  // namespace

PyObject* sipConnectRx(PyObject* txInst, const char* sig, PyObject* rx, const char* member) {
  sipThisType* w = wrapperOf(txInst);
  if (!w) return nullptr;
  if (sig[0] == sipPySignalCode) return connectPySignal(w, sig, rx, member);
  QObject* tx = nativeObject(w);
  if (!tx) return nullptr;
  if (member && member[0] != sipPySignalCode) {
    QObject* rxq = nativeReceiver(rx);
    if (!rxq) return nullptr;
    return connectNative(tx, sig, rxq, member);
  }
  return connectProxy(w, tx, sig, rx, member);
}

PyObject* sipDisconnectRx(PyObject* txInst, const char* sig, PyObject* rx, const char* member) {
  sipThisType* w = wrapperOf(txInst);
  if (!w) return nullptr;
  if (sig[0] == sipPySignalCode) {
    if (sipPySignals* sigs = pySignalsOf(w, false)) {
      for (sipPySignal& p : *sigs) {
        if (p.name != sig) continue;
        const char* key = member && member[0] != sipSlotCode ? member : nullptr;
        auto it = std::find_if(p.conns.begin(), p.conns.end(),
                               [&](const std::shared_ptr<sipSlot>& s) { return s->same(rx, key); });
        if (it != p.conns.end()) p.conns.erase(it);
      }
    }
    Py_RETURN_TRUE;
  }
  QObject* tx = nativeObject(w);
  if (!tx) return nullptr;
  if (member && member[0] != sipPySignalCode) {
    QObject* rxq = nativeReceiver(rx);
    if (!rxq) return nullptr;
    return disconnectNative(tx, sig, rxq, member);
  }
  sipProxy* found = liveProxies().find([&](const sipProxy* p) {
    return p->ready.load(std::memory_order_acquire) && !p->retired() && p->transmitter.data() == tx &&
           p->signature == sig && p->slot.same(rx, member);
  });
  if (!found) return notConnected();
  bool ok = QObject::disconnect(tx, sig, found, found->chosen);
  found->retire();
  return PyBool_FromLong(ok);
}

static int emitSignal(sipThisType* w, const char* sig, PyObject* args);

int sipEmitSignal(sipThisType* w, const char* sig, PyObject* args) {
  // A signal relayed to itself (directly or round a loop of signals) would
  // recurse here without a Python frame in between: count each emission as
  // a Python call, so the loop ends in RecursionError.
  if (Py_EnterRecursiveCall(" while emitting a signal")) return -1;
  int rc = emitSignal(w, sig, args);
  Py_LeaveRecursiveCall();
  return rc;
}

static int emitSignal(sipThisType* w, const char* sig, PyObject* args) {
  QObject* o = nativeObject(w);
  if (!o) return -1;
  if (o->signalsBlocked()) return 0;
  if (sig[0] == sipPySignalCode) {
    sipPySignals* sigs = pySignalsOf(w, false);
    auto it = sigs ? std::find_if(sigs->begin(), sigs->end(), [&](const sipPySignal& p) { return p.name == sig; })
                   : sipPySignals::iterator();
    if (!sigs || it == sigs->end()) return 0;
    // A slot may change the connections or release the wrapper: deliver
    // to a snapshot, with the wrapper kept.
    std::vector<std::shared_ptr<sipSlot>> snapshot = it->conns;
    Py_INCREF(w);
    int rc = 0;
    for (const auto& s : snapshot)
      if ((rc = sipEmitToSlot(s.get(), args)) < 0) break;
    Py_DECREF(w);
    return rc;
  }
  const char* name = sig + 1;
  const char* paren = std::strchr(name, '(');
  const size_t len = paren ? size_t(paren - name) : std::strlen(name);
  for (const sipSignalEmitterEntry* e = w->cls->extra ? w->cls->extra->emitters : nullptr; e && e->name; ++e)
    if (e->name[0] == name[0] && !std::strncmp(e->name, name, len) && !e->name[len]) return e->emitter(w, args);
  PyErr_Format(PyExc_NameError, "Invalid signal %s", sig + 1);
  return -1;
}

bool sipEmitQtSignal(QObject* obj, const QMetaMethod& m, std::initializer_list<QGenericArgument> args) {
  const QMetaObject* mo = m.enclosingMetaObject();
  if (!mo) return true;  // a signal the class does not have: nothing to emit
  if (m.attributes() & QMetaMethod::Cloned) {
    // A form without the trailing default arguments: only the signal's own
    // function supplies them.
    QGenericArgument a[10];
    int n = 0;
    for (const QGenericArgument& arg : args)
      if (n < 10) a[n++] = arg;
    return sipEmitNative(
        [&] { m.invoke(obj, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); });
  }
  // As a signal's function hands them to activate: a null for the result,
  // then the address of each argument.
  QVarLengthArray<void*, 11> argv;
  argv.append(nullptr);
  for (const QGenericArgument& a : args) argv.append(a.data());
  // Signals come first in a class's methods, so its method index among the
  // class's own is its signal index.
  const int index = m.relativeMethodIndex();
  return sipEmitNative([&] { QMetaObject::activate(obj, mo, index, argv.data()); });
}

void sipFreePySignals(sipThisType* w) {
  delete w->more->pySignals;
  w->more->pySignals = nullptr;
}
#include "moc_proxy.cpp"
