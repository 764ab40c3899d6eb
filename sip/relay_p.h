// What the slot proxies (proxy.cpp), the relays between native objects
// (relay.cpp) and the thread's relay nest (relaynest.cpp) share.
#pragma once
#include "sip/proxy.h"

#include <QByteArray>
#include <QObject>

#include <algorithm>
#include <mutex>
#include <vector>

#pragma GCC visibility push(hidden)
namespace sipRuntime {

// The live helper objects of one kind (proxies, bracketed connections,
// destroyed() relays), each listed from its construction to its deletion.
// They are made with the interpreter lock held or released and deleted on
// whatever thread Qt deletes them, most often without it: the list has a
// lock of its own, held only while the list itself is read or changed.
template <class T>
class LiveList {
 public:
  void add(T* p) {
    std::lock_guard<std::mutex> lock(lock_);
    list_.push_back(p);
  }
  void remove(T* p) {
    removeIf(p, [] { return true; });
  }
  /// Takes `p` off the list when `when()`, asked with the lock held; whether it did.
  template <class When>
  bool removeIf(T* p, When when) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!when()) return false;
    list_.erase(std::remove(list_.begin(), list_.end(), p), list_.end());
    return true;
  }
  /// The first listed object `pick` (asked with the lock held) accepts, or null.
  template <class Pick>
  T* find(Pick pick) {
    std::lock_guard<std::mutex> lock(lock_);
    for (T* p : list_)
      if (pick(p)) return p;
    return nullptr;
  }
  /// The listed objects `pick` (asked with the lock held) accepts, oldest first.
  template <class Pick>
  std::vector<T*> snapshot(Pick pick) {
    std::vector<T*> picked;
    std::lock_guard<std::mutex> lock(lock_);
    for (T* p : list_)
      if (pick(p)) picked.push_back(p);
    return picked;
  }

 private:
  std::mutex lock_;
  std::vector<T*> list_;
};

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
extern thread_local constinit RelayNest tlsNest;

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
[[gnu::noinline]] void overflow(const char* signal, const QByteArray& slot, PyObject* error = nullptr);
/// The RecursionError pending, normalised with its traceback (owned).
PyObject* takeRecursion();

// The module's sender hook (sipSetSenderHook), or null.
extern sipSenderHookFunc senderHook;

/// Python's connection of a Qt signal to a native member of `rxq`.
PyObject* connectNative(QObject* tx, const char* sig, QObject* rxq, const char* member);
PyObject* disconnectNative(QObject* tx, const char* sig, QObject* rxq, const char* member);

}  // namespace sipRuntime
#pragma GCC visibility pop
