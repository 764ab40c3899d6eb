// Slot proxies, the current sender and Python signals (see proxy.h).
#include "sip/proxy.h"
#include "sip/safedelete.h"
#include "sip/runtime_p.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Proxies are made with the interpreter lock held, but a transmitter is
// destroyed, and a proxy deleted, on whatever thread Qt does it, most often
// with the lock released (a wrapper's release, an event loop): the list has
// a lock of its own, held only while the list itself is read or changed.
std::mutex proxiesLock;
std::vector<sipProxy*>& allProxies() {
  static auto* list = new std::vector<sipProxy*>();
  return *list;
}

/// Takes `p` off the list; proxiesLock held.
void unlist(sipProxy* p) {
  auto& list = allProxies();
  list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

// Each thread's deliveries are its own: a worker's slot asking sender()
// sees its own emitter while the GUI thread delivers another's.
thread_local QPointer<QObject> currentSender;
thread_local int deliveryDepth = 0;

// A wrapper's Python signals: per signal string, its connections, newest first.
struct PySignal {
  QByteArray name;
  std::vector<std::shared_ptr<sipSlot>> conns;
};
using PySignals = std::vector<PySignal>;

PySignals* pySignals(sipThisType* w, bool make) {
  if (!make) return w->more ? static_cast<PySignals*>(w->more->pySigList) : nullptr;
  sipWrapperMore* more = sipRuntime::moreOf(w);
  if (!more) throw std::bad_alloc();
  if (!more->pySigList) more->pySigList = new PySignals();
  return static_cast<PySignals*>(more->pySigList);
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

// --- signals relayed between native objects ---------------------------------
//
// A Qt signal relayed to a Qt signal runs without a Python frame between,
// so a round of such relays (a signal relayed to itself, or a to b and b
// back to a) recursed until the stack overflowed. The relays Python makes
// are kept as edges of a small graph, and a connection that would close a
// round is refused.
//
// destroyed() is emitted while its object is taken down: the object's own
// slots, and those of an ancestor being deleted with it, would run on an
// object whose class parts are gone. Its connections to native members go
// through a DestroyedRelay, which calls the member only on a receiver that
// is still whole (its class, as virtual calls see it, is the one it had when
// connected) and never on the dying object itself.

/// The index of the signal `sig` (without its code digit) of `o`, a form
/// without trailing default arguments counted as the full signal; -1 when
/// the object has no such signal.
int signalIndex(const QObject* o, const char* sig) {
  const QMetaObject* mo = o->metaObject();
  int i = mo->indexOfSignal(QMetaObject::normalizedSignature(sig).constData());
  while (i > 0 && (mo->method(i).attributes() & QMetaMethod::Cloned)) --i;
  return i;
}

struct RelayEdge {
  QPointer<QObject> tx, rx;
  int txSignal, rxSignal;
};

std::vector<RelayEdge>& relayEdges() {
  static auto* edges = new std::vector<RelayEdge>();
  return *edges;
}

/// Whether relaying (tx, txSignal) to (rx, rxSignal) closes a round of relays.
bool closesRound(const QObject* tx, int txSignal, const QObject* rx, int rxSignal) {
  auto& edges = relayEdges();
  edges.erase(std::remove_if(edges.begin(), edges.end(), [](const RelayEdge& e) { return !e.tx || !e.rx; }),
              edges.end());
  std::vector<std::pair<const QObject*, int>> todo{{rx, rxSignal}}, seen;
  while (!todo.empty()) {
    auto node = todo.back();
    todo.pop_back();
    if (node.first == tx && node.second == txSignal) return true;
    if (std::find(seen.begin(), seen.end(), node) != seen.end()) continue;
    seen.push_back(node);
    for (const RelayEdge& e : edges)
      if (e.tx.data() == node.first && e.txSignal == node.second) todo.emplace_back(e.rx.data(), e.rxSignal);
  }
  return false;
}

[[gnu::noinline]] PyObject* relayRound() {
  PyErr_SetString(PyExc_ValueError, "a signal relayed back to itself would be emitted without end");
  return nullptr;
}

class DestroyedRelay : public QObject {
 public:
  DestroyedRelay(QObject* tx, QObject* rx, const QMetaMethod& member)
      : transmitter_(tx), receiver_(rx), whole_(rx->metaObject()), member_(member) {
    {
      std::lock_guard<std::mutex> lock(relaysLock());
      relays().push_back(this);
    }
    // Either end going takes the relay with it (later: it may be the one
    // delivering).
    QObject::connect(
        tx, &QObject::destroyed, this, [this](QObject* gone) { fire(gone); }, Qt::DirectConnection);
    QObject::connect(rx, &QObject::destroyed, this, &QObject::deleteLater, Qt::DirectConnection);
  }
  ~DestroyedRelay() override {
    std::lock_guard<std::mutex> lock(relaysLock());
    auto& list = relays();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  /// The relay joining `tx`'s destroyed() to `member` of `rx`, or null.
  static DestroyedRelay* find(const QObject* tx, const QObject* rx, const QMetaMethod& member) {
    std::lock_guard<std::mutex> lock(relaysLock());
    for (DestroyedRelay* r : relays())
      if (r->joins(tx, rx, member)) return r;
    return nullptr;
  }

 private:
  // Relays are made with the interpreter lock held and deleted from the
  // event loop without it: the list has a lock of its own.
  static std::mutex& relaysLock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<DestroyedRelay*>& relays() {
    static auto* list = new std::vector<DestroyedRelay*>();
    return *list;
  }
  bool joins(const QObject* tx, const QObject* rx, const QMetaMethod& member) const {
    return transmitter_ == tx && receiver_.data() == rx && member_.methodIndex() == member.methodIndex();
  }

  void fire(QObject* gone) {
    // A relay fires once: entered again it is on a round of destroyed()
    // relays, and one that fired again on each path through a web of them
    // took time exponential in their number.
    if (spent_) return;
    spent_ = true;
    QObject* r = receiver_.data();
    const bool whole = r && r != transmitter_ && r->metaObject() == whole_;
    const QMetaMethod member = member_;  // the member may run a loop that deletes the relay
    transmitter_ = nullptr;              // no later object at that address is its transmitter
    deleteLater();
    if (!whole) return;
    if (member.parameterCount() > 0)
      member.invoke(r, Qt::DirectConnection, Q_ARG(QObject*, gone));
    else
      member.invoke(r, Qt::DirectConnection);
  }

  const QObject* transmitter_;  // identity only: it is being destroyed when the relay fires
  QPointer<QObject> receiver_;
  const QMetaObject* whole_;
  QMetaMethod member_;
  bool spent_ = false;
};

/// The member a native connection names ("1slot(...)" or "2signal(...)") on
/// `rx`; an invalid method when it has none.
QMetaMethod nativeMember(const QObject* rx, const char* member) {
  const QByteArray norm = QMetaObject::normalizedSignature(member + 1);
  const QMetaObject* mo = rx->metaObject();
  const int i = member[0] == '2' ? mo->indexOfSignal(norm.constData()) : mo->indexOfMethod(norm.constData());
  return i < 0 ? QMetaMethod() : mo->method(i);
}

bool isDestroyed(const QObject* tx, const char* sig) {
  static const int destroyed = QObject::staticMetaObject.indexOfSignal("destroyed(QObject*)");
  return signalIndex(tx, sig + 1) == destroyed;
}

/// Connects `sig` of `tx` to `member` of `rx` between the two connections
/// of a sipNativeRound, all direct; `named` is the receiver Python named.
bool connectBracketed(QObject* tx, const char* sig, QObject* rx, const char* member, const QObject* named) {
  auto* round = new sipNativeRound(tx, sig, rx, member, named);
  const bool ok = round->connectRound();
  if (!ok) delete round;
  return ok;
}

sipSlotHolderFunc slotHolder = nullptr;
sipSenderHookFunc senderHook = nullptr;

/// The object that holds `member` for `rxq` (rxq itself but for a slot the
/// module keeps elsewhere).
QObject* holderOf(QObject* rxq, const char* member) {
  QObject* h = slotHolder && member[0] == '1' ? slotHolder(rxq, member) : nullptr;
  return h ? h : rxq;
}

/// Python's connection of a Qt signal to a native member of `rxq`.
PyObject* connectNative(QObject* tx, const char* sig, QObject* rxq, const char* member) {
  const QObject* named = rxq;
  rxq = holderOf(rxq, member);
  bool ok = false;
  if (isDestroyed(tx, sig)) {
    const QMetaMethod m = nativeMember(rxq, member);
    ok = m.isValid() && QMetaObject::checkConnectArgs(QMetaObject::normalizedSignature(sig + 1).constData(),
                                                      m.methodSignature().constData());
    if (ok) new DestroyedRelay(tx, rxq, m);
    return PyBool_FromLong(ok);
  }
  int txSignal = -1, rxSignal = -1;
  if (member[0] == '2') {
    txSignal = signalIndex(tx, sig + 1);
    rxSignal = signalIndex(rxq, member + 1);
    if (txSignal >= 0 && rxSignal >= 0 && closesRound(tx, txSignal, rxq, rxSignal)) return relayRound();
  }
  PyThreadState* released = PyEval_SaveThread();
  ok = connectBracketed(tx, sig, rxq, member, named);
  sipTakeLock(released);
  if (ok && txSignal >= 0 && rxSignal >= 0) relayEdges().push_back({tx, rxq, txSignal, rxSignal});
  return PyBool_FromLong(ok);
}

PyObject* disconnectNative(QObject* tx, const char* sig, QObject* rxq, const char* member) {
  rxq = holderOf(rxq, member);
  if (isDestroyed(tx, sig)) {
    if (DestroyedRelay* r = DestroyedRelay::find(tx, rxq, nativeMember(rxq, member))) {
      delete r;
      Py_RETURN_TRUE;
    }
  }
  bool ok = QObject::disconnect(tx, sig, rxq, member);
  // A round whose member's connection is cut while its relays unwind is
  // still a connection.
  ok = sipNativeRound::drop(tx, sig, rxq, member) || ok;
  if (ok && member[0] == '2') {
    const int txSignal = signalIndex(tx, sig + 1), rxSignal = signalIndex(rxq, member + 1);
    auto& edges = relayEdges();
    auto it = std::find_if(edges.begin(), edges.end(), [&](const RelayEdge& e) {
      return e.tx.data() == tx && e.rx.data() == rxq && e.txSignal == txSignal && e.rxSignal == rxSignal;
    });
    if (it != edges.end()) edges.erase(it);
  }
  return PyBool_FromLong(ok);
}

}  // namespace

// --- relays nested on one thread ----------------------------------------------

namespace {
// The relays running on this thread and the overflow they unwind from.
// Plain data, so that reaching it costs no initialisation check.
struct RelayNest {
  int depth;         // relays running, refused ones included
  bool unwinding;    // an overflow not caught yet
  int frame;         // the frames running at the overflow: the innermost catches it
  bool atEvent;      // that frame is an event's delivery (which reports it)
  char what[192];    // "toggled(bool) to QPushButton.toggle()"
  PyObject* error;   // owned: a RecursionError a slot raised, else null
  PyObject* raised;  // borrowed, identity only: the last RecursionError the nest raised
};
thread_local RelayNest tlsNest;

enum class Relay { Deliver, Skip, Overflow };

/// Counts a relay in; whether it may deliver.
inline Relay relayBegin() {
  RelayNest& n = tlsNest;
  ++n.depth;
  if (n.unwinding) [[unlikely]]
    return Relay::Skip;
  if (n.depth > sipRelayNest::kDepth) [[unlikely]]
    return Relay::Overflow;
  return Relay::Deliver;
}

inline void relayEnd() { --tlsNest.depth; }

/// The nest overflows at the relay of `signal` into `slot`; `error` (owned,
/// may be null, lock held when not) is what the catcher raises, else a
/// RecursionError naming both.
[[gnu::noinline]] void overflow(const char* signal, const QByteArray& slot, PyObject* error = nullptr) {
  RelayNest& n = tlsNest;
  if (n.unwinding) {
    Py_XDECREF(error);
    return;
  }
  n.unwinding = true;
  n.frame = sipRuntime::frames;
  n.atEvent = sipRuntime::frameKinds & 1;
  std::snprintf(n.what, sizeof n.what, "%s to %s", signal, slot.constData());
  n.error = error;
  sipRelaysUnwinding.fetch_add(1, std::memory_order_relaxed);
}

/// Ends the overflow: its exception is set; lock held.
void takeOverflow() {
  RelayNest& n = tlsNest;
  n.unwinding = false;
  sipRelaysUnwinding.fetch_sub(1, std::memory_order_relaxed);
  PyObject* cause = n.error;
  n.error = nullptr;
  if (cause && cause == n.raised) {
    // The nest's own, raised inside a slot and left unhandled: it goes on.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(cause)), cause);
    Py_DECREF(cause);
    return;
  }
  PyObject* e = PyObject_CallFunction(
      PyExc_RecursionError, "s", QByteArray("maximum recursion depth exceeded relaying ").append(n.what).constData());
  if (!e) {
    Py_XDECREF(cause);
    return;
  }
  if (cause) PyException_SetContext(e, cause);  // Python's own limit, reached in a slot
  n.raised = e;
  PyErr_SetObject(PyExc_RecursionError, e);
  Py_DECREF(e);
}

/// The RecursionError pending, normalised with its traceback (owned).
PyObject* takeRecursion() {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return value;
}

/// The name a message gives the class of `o`: Qt 3's, without the
/// namespace the compat layer keeps it in.
QByteArray className(const QObject* o) {
  QByteArray name = o->metaObject()->className();
  const int colon = name.lastIndexOf(':');
  return colon < 0 ? name : name.mid(colon + 1);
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

std::atomic<int> sipRelaysUnwinding{0};

void sipRuntime::relayFrameEnds() {
  RelayNest& n = tlsNest;
  if (!n.unwinding || n.frame != sipRuntime::frames || !sipCallbacksAllowed()) return;
  // No Python call between the frame and the overflow took it.
  PyGILState_STATE gs = sipEnsureLock();
  sipPendingError pending;
  takeOverflow();
  sipReportCallbackError();
  PyGILState_Release(gs);
}

bool sipAfterNative() {
  if (sipOutermostWorkPending) sipScheduleOutermostWork();
  RelayNest& n = tlsNest;
  if (!n.unwinding || n.atEvent || n.frame != sipRuntime::frames) return true;
  takeOverflow();
  return false;
}

// --- rounds of native members -------------------------------------------------

namespace {
// Brackets are made with the interpreter lock released and deleted from
// the event loop: the list has a lock of its own.
std::mutex nativeRoundsLock;
std::vector<sipNativeRound*>& nativeRounds() {
  static auto* list = new std::vector<sipNativeRound*>();
  return *list;
}

/// A signal or slot string with its code digit, normalised.
QByteArray normalisedMember(const char* m) { return QByteArray(m, 1) + QMetaObject::normalizedSignature(m + 1); }
}  // namespace

sipNativeRound::sipNativeRound(QObject* tx, const char* sig, QObject* rx, const char* member, const QObject* named)
    : tx_(tx),
      txAddress_(tx),
      rx_(rx),
      sig_(normalisedMember(sig)),
      member_(normalisedMember(member)),
      receiverClass_(className(named)) {
  moveToThread(tx->thread());  // its deferred deletion runs where the signal is delivered
  {
    std::lock_guard<std::mutex> lock(nativeRoundsLock);
    nativeRounds().push_back(this);
  }
  // Either end going takes the bracket with it (later: its slots may be on
  // the stack, returning).
  QObject::connect(
      tx, &QObject::destroyed, this, [this] { transmitterGone(); }, Qt::DirectConnection);
  QObject::connect(rx, &QObject::destroyed, this, &QObject::deleteLater, Qt::DirectConnection);
}

sipNativeRound::~sipNativeRound() {
  {
    std::lock_guard<std::mutex> lock(nativeRoundsLock);
    auto& list = nativeRounds();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Deleted from a loop its own round runs: those rounds never leave.
  if (depth_ && nest_ == &tlsNest) tlsNest.depth -= depth_;
  endMarks();
}

void sipNativeRound::endMarks() {
  for (bool marked : marked_)
    if (marked) senderHook(const_cast<QObject*>(txAddress_), false);
  marked_.clear();
}

bool sipNativeRound::connectRound() {
  QObject* tx = tx_.data();
  QObject* rx = rx_.data();
  if (!tx || !rx) return false;
  const char* sig = sig_.constData();
  enterC_ = QObject::connect(tx, sig, this, SLOT(enter()), Qt::DirectConnection);
  if (enterC_) memberC_ = QObject::connect(tx, sig, rx, member_.constData(), Qt::DirectConnection);
  if (memberC_) leaveC_ = QObject::connect(tx, sig, this, SLOT(leave()), Qt::DirectConnection);
  if (leaveC_) return true;
  QObject::disconnect(enterC_);
  QObject::disconnect(memberC_);
  return false;
}

bool sipNativeRound::drop(const QObject* tx, const char* sig, const QObject* rx, const char* member) {
  const QByteArray s = normalisedMember(sig), m = normalisedMember(member);
  std::vector<sipNativeRound*> gone;
  {
    std::lock_guard<std::mutex> lock(nativeRoundsLock);
    for (sipNativeRound* r : nativeRounds())
      if (r->tx_.data() == tx && r->rx_.data() == rx && r->sig_ == s && r->member_ == m) gone.push_back(r);
  }
  bool cut = false;
  // Undone while it delivers, a bracket's leave() may still be due: later.
  for (sipNativeRound* r : gone) {
    cut = cut || r->cut_;
    r->cut_ = false;  // never connected again
    r->depth_ ? r->deleteLater() : delete r;
  }
  return cut;
}

void sipNativeRound::enter() {
  if (depth_++ == 0) nest_ = &tlsNest;
  const Relay r = relayBegin();
  if (r == Relay::Deliver) [[likely]] {
    // The member may run a loop in which a deletion of the transmitter,
    // asked for earlier, comes due: kept back, as for a Python slot.
    QObject* tx = tx_.data();
    marked_.push_back(senderHook && tx && senderHook(tx, true));
    return;
  }
  marked_.push_back(false);
  if (r == Relay::Overflow) overflow(sig_.constData() + 1, receiverClass_ + '.' + (member_.constData() + 1));
  if (!cut_) {
    // The member's connection comes after this one: cut, the emission
    // passes it by, as every emission under way does.
    cut_ = true;
    QObject::disconnect(memberC_);
  }
}

void sipNativeRound::leave() {
  if (depth_ == 0) return;  // connected during an emission: its enter() never ran
  relayEnd();
  if (!marked_.empty()) {
    // The end reads the transmitter's address only (the member may have deleted it).
    if (marked_.back()) senderHook(const_cast<QObject*>(txAddress_), false);
    marked_.pop_back();
  }
  if (--depth_ == 0 && cut_) restore();
}

void sipNativeRound::restore() {
  // No round of this bracket is running: emissions under way have either
  // passed it, or come to it after the cut and pass the new connections by
  // too (Qt delivers a connection only to emissions begun after it).
  cut_ = false;
  QObject::disconnect(enterC_);
  QObject::disconnect(leaveC_);
  if (!connectRound()) deleteLater();
}

void sipNativeRound::transmitterGone() {
  // The emissions of a deleted transmitter stop where they are: the rounds
  // they ran never leave.
  if (depth_ && nest_ == &tlsNest) tlsNest.depth -= depth_;
  depth_ = 0;
  endMarks();
  deleteLater();
}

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

sipProxy::sipProxy() {
  std::lock_guard<std::mutex> lock(proxiesLock);
  allProxies().push_back(this);
}

sipProxy::~sipProxy() {
  {
    std::lock_guard<std::mutex> lock(proxiesLock);
    unlist(this);
  }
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
  {
    std::lock_guard<std::mutex> lock(proxiesLock);
    if (retired_.exchange(true)) return;  // going already
    unlist(this);
  }
  doom();
}

void sipProxy::transmitterDestroyed() {
  {
    std::lock_guard<std::mutex> lock(proxiesLock);
    if (!retired_.exchange(true)) unlist(this);
  }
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

void sipSetSlotHolder(sipSlotHolderFunc holder) { slotHolder = holder; }

void sipSetSenderHook(sipSenderHookFunc hook) { senderHook = hook; }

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
    return connectNative(tx, sig, rxq, member);
  }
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
    return disconnectNative(tx, sig, rxq, member);
  }
  sipProxy* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(proxiesLock);
    for (sipProxy* p : allProxies()) {
      if (p->ready.load(std::memory_order_acquire) && !p->retired() && p->transmitter.data() == tx &&
          p->signature == sig && p->slot.same(rx, member)) {
        found = p;
        break;
      }
    }
  }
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
  delete static_cast<PySignals*>(w->more->pySigList);
  w->more->pySigList = nullptr;
}
#include "moc_proxy.cpp"
