// The address map: from a native object's address to its wrappers.
//
// Overview: when Qt hands the binding a native object (a result, an argument
// of a call from Qt), the map finds the Python instance already made for it,
// rather than making a second one.
//
// Implementation: an open-addressing hash table from native address to a
// chain of wrappers; a lookup checks the wrapper's class and, for QObjects, a
// QPointer guard, so an address reused after an object died unseen never
// yields the old wrapper.
//
// Life cycle: a wrapper enters the map when it is attached to its instance
// (the wrappers of members and of pointer variables are kept out) and leaves
// it when it is detached or goes; the map holds no references. The table is
// never freed.
//
// Concurrency: runs with the interpreter lock held.
#include "sip/sip.h"
#include "sip/runtime_p.h"

using namespace sipRuntime;

namespace {

// The address map: native address -> chain of wrappers (linked through
// mapNext). Open addressing with linear probing and backward-shift removal,
// so entering and leaving an object costs no allocation once the table has
// grown to the live set; kept at most half full.
class AddressMap {
 public:
  // The chain head of `ptr`, or null when the address has no entry.
  sipThisType** find(void* ptr) {
    if (!slots_) return nullptr;
    for (size_t i = home(ptr);; i = (i + 1) & mask_) {
      if (slots_[i].key == ptr) return &slots_[i].chain;
      if (!slots_[i].key) return nullptr;
    }
  }
  // The chain head of `ptr`, made empty when the address had no entry;
  // valid until the next insert or erase.
  sipThisType** insert(void* ptr) {
    if ((used_ + 1) * 2 > capacity()) grow();
    size_t i = home(ptr);
    for (; slots_[i].key; i = (i + 1) & mask_)
      if (slots_[i].key == ptr) return &slots_[i].chain;
    slots_[i] = {ptr, nullptr};
    ++used_;
    return &slots_[i].chain;
  }
  struct Slot {
    void* key;
    sipThisType* chain;
  };
  // The entry of `ptr`, or null; valid until the next insert or erase.
  Slot* findSlot(void* ptr) {
    if (!slots_) return nullptr;
    for (size_t i = home(ptr);; i = (i + 1) & mask_) {
      if (slots_[i].key == ptr) return &slots_[i];
      if (!slots_[i].key) return nullptr;
    }
  }
  void erase(Slot* s) {
    size_t i = static_cast<size_t>(s - slots_);
    // Move back every later entry of the run that may live in the hole.
    for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
      size_t k = home(slots_[j].key);
      bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = {nullptr, nullptr};
    --used_;
  }

 private:
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t home(void* ptr) const {
    // Fibonacci hashing: native objects are aligned, so the low bits say little.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(ptr) * 0x9e3779b97f4a7c15ull) >> shift_);
  }
  void grow() {
    Slot* old = slots_;
    size_t oldCap = capacity();
    size_t cap = oldCap ? oldCap * 2 : 256;
    slots_ = new Slot[cap]();
    mask_ = cap - 1;
    shift_ = 64 - __builtin_ctzll(cap);
    used_ = 0;
    for (size_t i = 0; i < oldCap; ++i)
      if (old[i].key) *insert(old[i].key) = old[i].chain;
    delete[] old;
  }

  Slot* slots_ = nullptr;
  size_t mask_ = 0;
  int shift_ = 64;
  size_t used_ = 0;
};

// Constant-initialised, and never destroyed: wrappers may go after static destructors ran.
constinit AddressMap theAddressMap;
AddressMap& addressMap() { return theAddressMap; }

}  // namespace

namespace sipRuntime {

void mapRemove(sipThisType* w) {
  if (!w->inMap) return;
  w->inMap = false;
  auto& map = addressMap();
  AddressMap::Slot* slot = map.findSlot(w->cppPtr);
  if (!slot) return;
  sipThisType** link = &slot->chain;
  while (*link && *link != w) link = &(*link)->mapNext;
  if (*link) *link = w->mapNext;
  w->mapNext = nullptr;
  if (!slot->chain) map.erase(slot);
}

void mapAdd(sipThisType* w) {
  auto& map = addressMap();
  sipThisType** head = map.insert(w->cppPtr);
  if (*head && (w->flags & sipPythonOwned)) {
    // A Python-owned object at an address that still has wrappers: the old
    // object died unnoticed, so its wrappers are stale. Detaching may drop
    // the map entry (and run Python code), so look it up afresh each time.
    for (sipThisType** f = map.find(w->cppPtr); f && *f; f = map.find(w->cppPtr)) sipDetach(*f);
    head = map.insert(w->cppPtr);
  }
  w->mapNext = *head;
  *head = w;
  w->inMap = true;
}

// The live wrapper of `ptr` for class `cls`; `orphan` receives a wrapper whose
// instance died while a cached bound method kept it, which still owns the
// object and may hand it to a new instance.
sipThisType* mapFind(void* ptr, PyTypeObject* cls, sipThisType** orphan) {
  sipThisType** head = addressMap().find(ptr);
  if (!head) return nullptr;
  for (sipThisType* w = *head; w;) {
    sipThisType* next = w->mapNext;
    if (guardDead(w)) {
      sipDetach(w);
    } else if (w->sipSelf) {
      if (PyObject_TypeCheck(w->sipSelf, cls)) return w;
    } else if (orphan && !*orphan && PyType_IsSubtype(*w->cls->classVar, cls)) {
      *orphan = w;
    }
    w = next;
  }
  return nullptr;
}

}  // namespace sipRuntime

void sipDetachAddress(void* ptr) {
  // Detaching may release an instance and run Python code: look afresh each time.
  auto& map = addressMap();
  for (sipThisType** f = map.find(ptr); f && *f; f = map.find(ptr)) sipDetach(*f);
}

sipThisType* sipFindWrapper(void* ptr, PyTypeObject* cls) { return ptr ? mapFind(ptr, cls) : nullptr; }
