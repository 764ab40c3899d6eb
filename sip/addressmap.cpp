// The address map: from a native object's address to its wrappers.
//
// Overview: when Qt hands the binding a native object (a result, an argument
// of a call from Qt), the map finds the Python instance already made for it,
// rather than making a second one.
//
// Implementation: an open-addressing hash table from native address to its
// wrapper, or to a list of them for the few addresses that have several; a
// lookup checks the wrapper's class and, for QObjects, a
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

#include <cstdint>
#include <vector>

using namespace sipRuntime;

namespace {

// The address map: native address -> its wrappers. Open addressing with
// linear probing and backward-shift removal, so entering and leaving an
// object costs no allocation once the table has grown to the live set; kept
// at most half full while small, at most four fifths full once large (a
// list view's items), where the table's size is a part of every wrapped
// object's memory and a probe's few more slots cost little beside the rest.
// An entry holds its one wrapper, or (low bit set) a list of them, oldest
// first, for an address that has several.
class AddressMap {
 public:
  using Several = std::vector<sipThisType*>;
  struct Slot {
    void* key;
    uintptr_t value;  // sipThisType*, or Several* | 1
    bool several() const { return value & 1; }
    Several* list() const { return reinterpret_cast<Several*>(value & ~uintptr_t(1)); }
    sipThisType* one() const { return reinterpret_cast<sipThisType*>(value); }
    // The wrappers, newest first: the i-th, or null past the last.
    sipThisType* at(size_t i) const {
      if (!several()) return i == 0 ? one() : nullptr;
      const Several& l = *list();
      return i < l.size() ? l[l.size() - 1 - i] : nullptr;
    }
  };
  // The entry of `ptr`, or null; valid until the next insert or erase.
  Slot* findSlot(void* ptr) {
    if (!slots_) return nullptr;
    for (size_t i = home(ptr);; i = (i + 1) & mask_) {
      if (slots_[i].key == ptr) return &slots_[i];
      if (!slots_[i].key) return nullptr;
    }
  }
  // The entry of `ptr`, made empty (value 0) when the address had none;
  // valid until the next insert or erase.
  Slot* insert(void* ptr) {
    if ((used_ + 1) * 2 > capacity()) [[unlikely]]
      growWhenFull();
    size_t i = home(ptr);
    for (; slots_[i].key; i = (i + 1) & mask_)
      if (slots_[i].key == ptr) return &slots_[i];
    slots_[i] = {ptr, 0};
    ++used_;
    return &slots_[i];
  }
  void erase(Slot* s) {
    if (s->several()) delete s->list();
    size_t i = static_cast<size_t>(s - slots_);
    // Move back every later entry of the run that may live in the hole.
    for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
      size_t k = home(slots_[j].key);
      bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = {nullptr, 0};
    --used_;
  }

 private:
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  static constexpr size_t kLarge = size_t(1) << 16;
  // Past half full: a small table grows, a large one once four fifths full.
  [[gnu::noinline]] void growWhenFull() {
    const size_t cap = capacity();
    if (cap < kLarge || (used_ + 1) * 5 > cap * 4) grow();
  }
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
      if (old[i].key) insert(old[i].key)->value = old[i].value;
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
  if (!slot->several()) {
    if (slot->one() == w) map.erase(slot);
    return;
  }
  AddressMap::Several& l = *slot->list();
  std::erase(l, w);
  if (l.size() == 1) {
    sipThisType* last = l.front();
    delete &l;
    slot->value = reinterpret_cast<uintptr_t>(last);
  } else if (l.empty()) {
    map.erase(slot);
  }
}

void mapAdd(sipThisType* w) {
  auto& map = addressMap();
  AddressMap::Slot* slot = map.insert(w->cppPtr);
  if (slot->value && (w->flags & sipPythonOwned)) {
    // A Python-owned object at an address that still has wrappers: the old
    // object died unnoticed, so its wrappers are stale. Detaching may drop
    // the map entry (and run Python code), so look it up afresh each time.
    for (AddressMap::Slot* f = map.findSlot(w->cppPtr); f && f->value; f = map.findSlot(w->cppPtr)) sipDetach(f->at(0));
    slot = map.insert(w->cppPtr);
  }
  if (!slot->value) {
    slot->value = reinterpret_cast<uintptr_t>(w);
  } else if (!slot->several()) {
    auto* l = new AddressMap::Several{slot->one(), w};
    slot->value = reinterpret_cast<uintptr_t>(l) | 1;
  } else {
    slot->list()->push_back(w);
  }
  w->inMap = true;
}

// The live wrapper of `ptr` for class `cls` (the newest that fits); `orphan`
// receives a wrapper whose instance died while a cached bound method kept it,
// which still owns the object and may hand it to a new instance.
sipThisType* mapFind(void* ptr, PyTypeObject* cls, sipThisType** orphan) {
  auto& map = addressMap();
  for (;;) {
    AddressMap::Slot* slot = map.findSlot(ptr);
    if (!slot) return nullptr;
    sipThisType* dead = nullptr;
    for (size_t i = 0; sipThisType* w = slot->at(i); ++i) {
      if (guardDead(w)) {
        dead = w;
        break;
      }
      if (w->sipSelf) {
        if (PyObject_TypeCheck(w->sipSelf, cls)) return w;
      } else if (orphan && !*orphan && PyType_IsSubtype(*w->cls->classVar, cls)) {
        *orphan = w;
      }
    }
    if (!dead) return nullptr;
    // Detaching may run Python code that changes the map: look again.
    if (orphan) *orphan = nullptr;
    sipDetach(dead);
  }
}

}  // namespace sipRuntime

void sipDetachAddress(void* ptr) {
  // Detaching may release an instance and run Python code: look afresh each time.
  auto& map = addressMap();
  for (AddressMap::Slot* f = map.findSlot(ptr); f && f->value; f = map.findSlot(ptr)) sipDetach(f->at(0));
}

sipThisType* sipFindWrapper(void* ptr, PyTypeObject* cls) { return ptr ? mapFind(ptr, cls) : nullptr; }
