// Signals relayed between native objects: Python's connections of a Qt
// signal to a native object's Qt slot or signal.
//
// Overview: a Qt signal relayed to a Qt signal runs without a Python frame
// between, so a round of such relays (a signal relayed to itself, or a to b
// and b back to a) recursed until the stack overflowed: a connection that
// would close a round is refused. Every other connection to a native member
// is bracketed (sipBracketedConnection), so that each of its deliveries counts as a
// relay of the thread's nest (relaynest.cpp). destroyed() is emitted while
// its object is taken down: the object's own slots, and those of an
// ancestor being deleted with it, would run on an object whose class parts
// are gone. Its connections to native members go through a DestroyedRelay,
// which calls the member only on a receiver that is still whole (its class,
// as virtual calls see it, is the one it had when connected) and never on
// the dying object itself.
//
// Implementation: the signal-to-signal relays Python makes are kept as edges
// of a small graph, searched from the receiver's signal for the
// transmitter's before a connection is made. A bracketed connection is three
// direct connections in a row: enter(), the member, leave(). A round the nest
// refuses cuts the member's connection, so that the emissions under way pass
// it by; the last round to return connects it again.
//
// Life cycle: an edge lasts until Python disconnects it or one of its ends
// goes (pruned at the next search). Brackets and DestroyedRelays go with
// either end (later, as they may be on the stack) or when Python disconnects
// them; each keeps itself on a list, from its construction to its deletion.
//
// Concurrency: Python's connections are made with the interpreter lock held,
// and the edges are read and changed only then. Brackets and relays are
// made with the lock released or held and deleted from the event loop
// without it: their lists have locks of their own. A bracket's rounds run on
// the thread that emits, its deferred deletion on the transmitter's thread.
#include "sip/proxy.h"
#include "sip/relay_p.h"
#include "sip/runtime_p.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace sipRuntime;

namespace {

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
    relays().add(this);
    // Either end going takes the relay with it (later: it may be the one
    // delivering).
    QObject::connect(
        tx, &QObject::destroyed, this, [this](QObject* gone) { fire(gone); }, Qt::DirectConnection);
    QObject::connect(rx, &QObject::destroyed, this, &QObject::deleteLater, Qt::DirectConnection);
  }
  ~DestroyedRelay() override { relays().remove(this); }

  /// The relay joining `tx`'s destroyed() to `member` of `rx`, or null.
  static DestroyedRelay* find(const QObject* tx, const QObject* rx, const QMetaMethod& member) {
    return relays().find([&](const DestroyedRelay* r) { return r->joins(tx, rx, member); });
  }

 private:
  // Relays are made with the interpreter lock held and deleted from the
  // event loop without it.
  static LiveList<DestroyedRelay>& relays() {
    static auto* list = new LiveList<DestroyedRelay>();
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
  const int i = member[0] == sipSignalCode ? mo->indexOfSignal(norm.constData()) : mo->indexOfMethod(norm.constData());
  return i < 0 ? QMetaMethod() : mo->method(i);
}

bool isDestroyed(const QObject* tx, const char* sig) {
  static const int destroyed = QObject::staticMetaObject.indexOfSignal("destroyed(QObject*)");
  return signalIndex(tx, sig + 1) == destroyed;
}

/// Connects `sig` of `tx` to `member` of `rx` between the two connections
/// of a sipBracketedConnection, all direct; `named` is the receiver Python named.
bool connectBracketed(QObject* tx, const char* sig, QObject* rx, const char* member, const QObject* named) {
  auto* round = new sipBracketedConnection(tx, sig, rx, member, named);
  const bool ok = round->connectRound();
  if (!ok) delete round;
  return ok;
}

sipSlotHolderFunc slotHolder = nullptr;

/// The object that holds `member` for `rxq` (rxq itself but for a slot the
/// module keeps elsewhere).
QObject* holderOf(QObject* rxq, const char* member) {
  QObject* h = slotHolder && member[0] == sipSlotCode ? slotHolder(rxq, member) : nullptr;
  return h ? h : rxq;
}

// Brackets are made with the interpreter lock released and deleted from
// the event loop.
LiveList<sipBracketedConnection>& bracketedConnections() {
  static auto* list = new LiveList<sipBracketedConnection>();
  return *list;
}

/// A signal or slot string with its code digit, normalised.
QByteArray normalisedMember(const char* m) { return QByteArray(m, 1) + QMetaObject::normalizedSignature(m + 1); }

/// The name a message gives the class of `o`: Qt 3's, without the
/// namespace the compat layer keeps it in.
QByteArray className(const QObject* o) {
  QByteArray name = o->metaObject()->className();
  const int colon = name.lastIndexOf(':');
  return colon < 0 ? name : name.mid(colon + 1);
}
}  // namespace

/// Python's connection of a Qt signal to a native member of `rxq`.
PyObject* sipRuntime::connectNative(QObject* tx, const char* sig, QObject* rxq, const char* member) {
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
  if (member[0] == sipSignalCode) {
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

PyObject* sipRuntime::disconnectNative(QObject* tx, const char* sig, QObject* rxq, const char* member) {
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
  ok = sipBracketedConnection::drop(tx, sig, rxq, member) || ok;
  if (ok && member[0] == sipSignalCode) {
    const int txSignal = signalIndex(tx, sig + 1), rxSignal = signalIndex(rxq, member + 1);
    auto& edges = relayEdges();
    auto it = std::find_if(edges.begin(), edges.end(), [&](const RelayEdge& e) {
      return e.tx.data() == tx && e.rx.data() == rxq && e.txSignal == txSignal && e.rxSignal == rxSignal;
    });
    if (it != edges.end()) edges.erase(it);
  }
  return PyBool_FromLong(ok);
}

void sipSetSlotHolder(sipSlotHolderFunc holder) { slotHolder = holder; }

// --- bracketed connections ----------------------------------------------------

sipBracketedConnection::sipBracketedConnection(QObject* tx, const char* sig, QObject* rx, const char* member,
                                               const QObject* named)
    : tx_(tx),
      txAddress_(tx),
      rx_(rx),
      sig_(normalisedMember(sig)),
      member_(normalisedMember(member)),
      receiverClass_(className(named)) {
  moveToThread(tx->thread());  // its deferred deletion runs where the signal is delivered
  bracketedConnections().add(this);
  // Either end going takes the bracket with it (later: its slots may be on
  // the stack, returning).
  QObject::connect(
      tx, &QObject::destroyed, this, [this] { transmitterGone(); }, Qt::DirectConnection);
  QObject::connect(rx, &QObject::destroyed, this, &QObject::deleteLater, Qt::DirectConnection);
}

sipBracketedConnection::~sipBracketedConnection() {
  bracketedConnections().remove(this);
  // Deleted from a loop its own round runs: those rounds never leave.
  if (depth_ && nest_ == &tlsNest) tlsNest.depth -= depth_;
  endMarks();
}

void sipBracketedConnection::endMarks() {
  for (bool marked : marked_)
    if (marked) senderHook(const_cast<QObject*>(txAddress_), false);
  marked_.clear();
}

bool sipBracketedConnection::connectRound() {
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

bool sipBracketedConnection::drop(const QObject* tx, const char* sig, const QObject* rx, const char* member) {
  const QByteArray s = normalisedMember(sig), m = normalisedMember(member);
  const std::vector<sipBracketedConnection*> gone =
      bracketedConnections().snapshot([&](const sipBracketedConnection* r) {
        return r->tx_.data() == tx && r->rx_.data() == rx && r->sig_ == s && r->member_ == m;
      });
  bool cut = false;
  // Undone while it delivers, a bracket's leave() may still be due: later.
  for (sipBracketedConnection* r : gone) {
    cut = cut || r->cut_;
    r->cut_ = false;  // never connected again
    r->depth_ ? r->deleteLater() : delete r;
  }
  return cut;
}

void sipBracketedConnection::enter() {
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

void sipBracketedConnection::leave() {
  if (depth_ == 0) return;  // connected during an emission: its enter() never ran
  relayEnd();
  if (!marked_.empty()) {
    // The end reads the transmitter's address only (the member may have deleted it).
    if (marked_.back()) senderHook(const_cast<QObject*>(txAddress_), false);
    marked_.pop_back();
  }
  if (--depth_ == 0 && cut_) restore();
}

void sipBracketedConnection::restore() {
  // No round of this bracket is running: emissions under way have either
  // passed it, or come to it after the cut and pass the new connections by
  // too (Qt delivers a connection only to emissions begun after it).
  cut_ = false;
  QObject::disconnect(enterC_);
  QObject::disconnect(leaveC_);
  if (!connectRound()) deleteLater();
}

void sipBracketedConnection::transmitterGone() {
  // The emissions of a deleted transmitter stop where they are: the rounds
  // they ran never leave.
  if (depth_ && nest_ == &tlsNest) tlsNest.depth -= depth_;
  depth_ = 0;
  endMarks();
  deleteLater();
}
