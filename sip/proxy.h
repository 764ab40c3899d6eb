// Slot proxies: the QObjects that carry a Qt signal to a Python callable or
// to a Python signal, and the Python signals kept in wrappers.
//
// Overview: each connection of a Qt signal to a Python receiver gets one
// proxy (a subclass made by libqtc with one slot per supported argument
// list); its slot records the sender as the current sender, takes the
// interpreter lock and delivers the arguments through sipEmitToSlot.
//
// Implementation: a receiver is kept as a `sipSlot`: a bound method as its
// function (owned) and a weak reference to its instance, another callable
// through a weak reference (or owned when it has none), a receiver's signal
// as a weak reference to the receiver and the signal string.
//
// Life cycle: a proxy lives until its connection is undone or its
// transmitter is destroyed; one that is delivering is deleted later, when
// its last delivery has returned. A proxy lives on its transmitter's thread.
//
// Concurrency: deliveries run on the thread that emits, as the relay nests
// do (one per thread); Python objects are touched with the lock held.
#pragma once

#include "sip/sip.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <vector>

// The code digit that opens a signal or slot string: a Qt slot ("1slot()"),
// a Qt signal ("2clicked()"), a Python signal ("9heard()").
constexpr char sipSlotCode = '1';
constexpr char sipSignalCode = '2';
constexpr char sipPySignalCode = '9';

struct sipSlot {
  PyObject* func = nullptr;          // owned: a bound method's function, or a callable without weak references
  PyObject* ref = nullptr;           // owned weak reference: the callable, a method's instance or the receiver
  PyObject* signal = nullptr;        // owned bytes: the receiver's signal ("2..." or "9...")
  PyMethodDef* builtin = nullptr;    // a built-in method bound afresh to `ref`'s object for each call
  PyObject* builtinClass = nullptr;  // owned: the class that defines `builtin`, when it takes one

  sipSlot() = default;
  sipSlot(const sipSlot&) = delete;
  sipSlot& operator=(const sipSlot&) = delete;
  ~sipSlot() { clear(); }  // with the lock held
  bool setCallable(PyObject* callable);
  bool setSignal(PyObject* receiver, const char* sig);
  void clear();
  bool same(PyObject* callable, const char* sig) const;
};

// Delivers `args` to the receiver: 0, or -1 with an exception set. A receiver
// that is gone is not an error.
int sipEmitToSlot(const sipSlot* slot, PyObject* args);

class sipProxy : public QObject {
  Q_OBJECT

 public:
  sipProxy();
  ~sipProxy() override;

  /// The proxy slot for a signal signature (or a bare argument list), or null
  /// with RuntimeError set.
  virtual const char* getProxySlot(const char* sig) = 0;
  /// The first entry of `table` whose argument list equals that of `sig`,
  /// blanks ignored; also records the choice in the proxy.
  const char* searchProxySlotTable(const char* const* table, const char* sig);

  sipSlot slot;
  QPointer<QObject> transmitter;
  QByteArray signature;
  const char* chosen = nullptr;
  std::atomic<bool> ready{false};  // connected: Python's disconnect may find it
  bool retired() const { return retired_.load(std::memory_order_relaxed); }

  /// Takes the proxy out of use: it is deleted now, or later while it delivers.
  void retire();
  void transmitterDestroyed();

 protected:
  using BuildArgs = PyObject* (*)(void* const* args);
  /// One delivery: `build` turns the slot's native arguments into a tuple.
  void deliver(BuildArgs build, void* const* args);

 private:
  void deliverNow(BuildArgs build, void* const* args);
  void refuse();
  void leaveDoomed(unsigned calls);

  // Deliveries running (below kDoomed), and kDoomed once the proxy is to go.
  // A worker thread may undo the connection while another thread delivers:
  // the proxy goes on its own thread, once no delivery is running. Only its
  // own thread sets kDoomed: a thread that set it could find the proxy freed
  // by the delivery it let go before it asked for the deferred deletion.
  static constexpr unsigned kDoomed = 1u << 31;
  std::atomic<unsigned> calls_{0};
  std::atomic<bool> retired_{false};
  bool event(QEvent* e) override;
  void doom();
};

// A connection Python made from a Qt signal to a native member, bracketed by
// two connections of its own made round it: the member runs between its
// enter() and its leave(), in the emission's own call (so the member sees
// its real sender). Each round is one relay of the thread's nest (see
// sipRelayNest): one the nest refuses has its member's connection cut, so
// that neither it nor the emissions under way deliver it; once the last of
// its rounds has returned the member is connected again, between brackets
// made anew behind the signal's other connections.
class sipBracketedConnection : public QObject {
  Q_OBJECT

 public:
  sipBracketedConnection(QObject* tx, const char* sig, QObject* rx, const char* member, const QObject* named);
  ~sipBracketedConnection() override;

  /// Makes the member's connection and its brackets; false when Qt refuses one.
  bool connectRound();
  /// Deletes the brackets of the connections of `sig` of `tx` to `member`
  /// of `rx`; whether one of them had its member's connection cut (a
  /// connection still, which Qt no longer lists).
  static bool drop(const QObject* tx, const char* sig, const QObject* rx, const char* member);

 public Q_SLOTS:
  void enter();
  void leave();

 private:
  void transmitterGone();
  void restore();
  void endMarks();

  QPointer<QObject> tx_;
  const QObject* txAddress_;  // identity only, for the sender hook's end
  QPointer<QObject> rx_;
  QByteArray sig_, member_;   // normalised, with their code digits
  QByteArray receiverClass_;  // the class the member is named by in messages
  QMetaObject::Connection enterC_, memberC_, leaveC_;
  int depth_ = 0;
  std::vector<bool> marked_;  // per running round: whether the sender hook marked the transmitter
  bool cut_ = false;
  const void* nest_ = nullptr;  // the nest its rounds count in, while depth_ > 0
};

// The relays of signals into slots nested on one thread: a Qt signal
// into a native member (a bracketed round) or into a Python slot (a proxy's
// delivery). Relays that emit their signal again, directly or round other
// relays, nest without end (toggled() into toggle() of the same button) or
// fan out through duplicate connections into more rounds than the program
// can ever run; Qt 3 recursed until the stack overflowed. Past kDepth relays
// on one thread the nest overflows: that relay is not delivered, nor any
// other on the thread until the overflow is caught, and the innermost frame
// running at the overflow catches it: Python's call into Qt that led to it
// raises RecursionError as it returns ("maximum recursion depth exceeded
// relaying toggled(bool) to QPushButton.toggle()"), an event's delivery
// (a nest the event loop started) prints it as a slot's error is printed. A
// RecursionError leaving a Python slot (Python's own limit reached first)
// goes on the same way, from the slot's relay.
namespace sipRelayNest {
constexpr int kDepth = 200;
}

// The object whose signal the innermost proxy on this thread is delivering,
// or the last one it delivered when none is running; null once that object
// is gone.
QObject* sipCurrentSender();

// QObject.connect, disconnect and emit; `receiver` is a callable when
// `member` is null. New reference to a bool, or null.
PyObject* sipConnectRx(PyObject* transmitter, const char* sig, PyObject* receiver, const char* member);
// Where a native member ("1slot(...)") of `rx` lives when rx's own
// meta-object lacks it: the module may keep some of its classes' slots on a
// relay object. It returns rx when it knows no other holder.
using sipSlotHolderFunc = QObject* (*)(QObject* rx, const char* member);
void sipSetSlotHolder(sipSlotHolderFunc holder);
// Called as a signal's Python slot begins (true) and ends (false), with the
// signal's sender: the code that emitted the signal goes on using the sender
// once the slot returns, so the module keeps back its deletion meanwhile. The
// beginning answers whether the module marked the sender; only a marked one
// is handed to the end, which must not read it (the slot may have deleted it).
using sipSenderHookFunc = bool (*)(QObject* sender, bool begin);
void sipSetSenderHook(sipSenderHookFunc hook);
PyObject* sipDisconnectRx(PyObject* transmitter, const char* sig, PyObject* receiver, const char* member);
// 0, or -1 with an exception set.
int sipEmitSignal(sipThisType* w, const char* sig, PyObject* args);
