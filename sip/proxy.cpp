// Slot proxies, the current sender and Python signals (see proxy.h).
#include "sip/proxy.h"
#include "sip/runtime_p.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<sipProxy*>& allProxies() {
  static auto* list = new std::vector<sipProxy*>();
  return *list;
}

QPointer<QObject> currentSender;
int deliveryDepth = 0;

// A wrapper's Python signals: per signal string, its connections, newest first.
struct PySignal {
  QByteArray name;
  std::vector<std::shared_ptr<sipSlot>> conns;
};
using PySignals = std::vector<PySignal>;

PySignals* pySignals(sipThisType* w, bool make) {
  if (!w->pySigList && make) w->pySigList = new PySignals();
  return static_cast<PySignals*>(w->pySigList);
}

// A new reference to what the slot calls, or null (no error) when it is gone.
PyObject* target(const sipSlot* s) {
  PyObject* obj = s->ref ? PyWeakref_GetObject(s->ref) : nullptr;
  if (s->ref && obj == Py_None) return nullptr;
  if (s->signal) return Py_NewRef(obj);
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

QObject* nativeObject(sipThisType* w) {
  return static_cast<QObject*>(sipGetCppPtr(w, sipObjectClass()));
}

sipThisType* wrapperOf(PyObject* inst) {
  sipThisType* w = sipGetWrapper(inst);
  if (!w && !PyErr_Occurred()) PyErr_SetString(PyExc_AttributeError, "sipThis");
  return w;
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

}  // namespace

// --- slot records -----------------------------------------------------------

bool sipSlot::setCallable(PyObject* callable) {
  clear();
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
  Py_CLEAR(func);
  Py_CLEAR(ref);
  Py_CLEAR(signal);
}

bool sipSlot::same(PyObject* callable, const char* sig) const {
  PyObject* obj = ref ? PyWeakref_GetObject(ref) : nullptr;
  if (sig) return signal && obj == callable && !std::strcmp(PyBytes_AS_STRING(signal), sig);
  if (signal) return false;
  if (PyMethod_Check(callable))
    return func == PyMethod_GET_FUNCTION(callable) && obj == PyMethod_GET_SELF(callable);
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

sipProxy::sipProxy() { allProxies().push_back(this); }

sipProxy::~sipProxy() {
  auto& list = allProxies();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if ((slot.func || slot.ref || slot.signal) && sipCallbacksAllowed()) {
    PyGILState_STATE gs = PyGILState_Ensure();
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
  if (!retired_) {
    retired_ = true;
    auto& list = allProxies();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (busy_) deleteLater();
  else delete this;
}

void sipProxy::transmitterDestroyed() {
  if (!retired_) {
    retired_ = true;
    auto& list = allProxies();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Qt is still emitting the transmitter's destroyed() to this proxy.
  deleteLater();
}

void sipProxy::deliver(BuildArgs build, void* const* args) {
  if (retired_ || !sipCallbacksAllowed()) return;
  // A proxy is connected to its transmitter's signal alone, so that is the
  // sender; asking Qt costs a lock.
  QObject* from = transmitter.data();
  if (!from) from = sender();
  PyGILState_STATE gs = PyGILState_Ensure();
  ++busy_;
  {
    sipCallbackScope scope;
    // A nested delivery hands the outer one its sender back; the outermost
    // leaves its sender set after it returns.
    const bool nested = deliveryDepth > 0;
    QPointer<QObject> outer;
    if (nested) outer = currentSender;
    if (currentSender.data() != from) currentSender = from;
    ++deliveryDepth;
    PyObject* tuple = build(args);
    if (!tuple || sipEmitToSlot(&slot, tuple) < 0) sipReportCallbackError();
    Py_XDECREF(tuple);
    --deliveryDepth;
    if (nested) currentSender = outer;
  }
  --busy_;
  PyGILState_Release(gs);
}

QObject* sipCurrentSender() { return currentSender.data(); }

// --- connect, disconnect, emit ----------------------------------------------

PyObject* sipConnectRx(PyObject* txInst, const char* sig, PyObject* rx, const char* member) {
  sipThisType* w = wrapperOf(txInst);
  if (!w) return nullptr;
  if (sig[0] == '9') {
    auto s = std::make_shared<sipSlot>();
    if (!member) {
      s->setCallable(rx);
    } else if (member[0] == '1') {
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
    PySignals* sigs = pySignals(w, true);
    auto it = std::find_if(sigs->begin(), sigs->end(), [&](const PySignal& p) { return p.name == sig; });
    if (it == sigs->end()) it = sigs->insert(sigs->end(), PySignal{QByteArray(sig), {}});
    it->conns.insert(it->conns.begin(), std::move(s));
    Py_RETURN_TRUE;
  }
  QObject* tx = nativeObject(w);
  if (!tx) return nullptr;
  if (member && member[0] != '9') {
    sipThisType* rw = wrapperOf(rx);
    QObject* rxq = rw ? nativeObject(rw) : nullptr;
    if (!rxq) return nullptr;
    bool ok = false;
    Py_BEGIN_ALLOW_THREADS
    ok = bool(QObject::connect(tx, sig, rxq, member, Qt::DirectConnection));
    Py_END_ALLOW_THREADS
    return PyBool_FromLong(ok);
  }
  auto* proxy = w->xType && w->xType->proxyFactory ? static_cast<sipProxy*>(w->xType->proxyFactory()) : nullptr;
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
  bool ok = false;
  Py_BEGIN_ALLOW_THREADS
  ok = bool(QObject::connect(tx, sig, proxy, chosen, Qt::DirectConnection));
  if (ok)
    QObject::connect(tx, &QObject::destroyed, proxy, [proxy] { proxy->transmitterDestroyed(); },
                     Qt::DirectConnection);
  Py_END_ALLOW_THREADS
  if (!ok) delete proxy;  // a connection that failed leaves nothing behind
  return PyBool_FromLong(ok);
}

PyObject* sipDisconnectRx(PyObject* txInst, const char* sig, PyObject* rx, const char* member) {
  sipThisType* w = wrapperOf(txInst);
  if (!w) return nullptr;
  if (sig[0] == '9') {
    if (PySignals* sigs = pySignals(w, false)) {
      for (PySignal& p : *sigs) {
        if (p.name != sig) continue;
        const char* key = member && member[0] != '1' ? member : nullptr;
        auto it = std::find_if(p.conns.begin(), p.conns.end(),
                               [&](const std::shared_ptr<sipSlot>& s) { return s->same(rx, key); });
        if (it != p.conns.end()) p.conns.erase(it);
      }
    }
    Py_RETURN_TRUE;
  }
  QObject* tx = nativeObject(w);
  if (!tx) return nullptr;
  if (member && member[0] != '9') {
    sipThisType* rw = wrapperOf(rx);
    QObject* rxq = rw ? nativeObject(rw) : nullptr;
    if (!rxq) return nullptr;
    return PyBool_FromLong(QObject::disconnect(tx, sig, rxq, member));
  }
  for (sipProxy* p : allProxies()) {
    if (p->transmitter.data() != tx || p->signature != sig || !p->slot.same(rx, member)) continue;
    bool ok = QObject::disconnect(tx, sig, p, p->chosen);
    p->retire();
    return PyBool_FromLong(ok);
  }
  return notConnected();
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
  if (sig[0] == '9') {
    PySignals* sigs = pySignals(w, false);
    auto it = sigs ? std::find_if(sigs->begin(), sigs->end(), [&](const PySignal& p) { return p.name == sig; })
                   : PySignals::iterator();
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
  for (const sipSignalEmitterEntry* e = w->xType ? w->xType->emitters : nullptr; e && e->name; ++e)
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
    return sipEmitNative([&] {
      m.invoke(obj, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    });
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
  delete static_cast<PySignals*>(w->pySigList);
  w->pySigList = nullptr;
}
