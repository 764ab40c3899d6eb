// The handle table (see handles.h).
#include "winapi/handles.h"

#include <mutex>
#include <vector>

namespace win {

namespace {
constexpr std::uint32_t kIndexBits = kHandleIndexBits;
constexpr std::uint32_t kIndexMask = kHandleIndexMask;
constexpr std::uint32_t kMaxSlots = kIndexMask;  // index 0 is never used
constexpr std::uint16_t kLastGeneration = (1u << kHandleGenerationBits) - 1;

struct Slot {
    std::shared_ptr<void> object;
    HandleKind kind = HandleKind::None;
    std::uint16_t generation = 1;
    std::uint32_t nextFree = 0;
};
}  // namespace

struct HandleTable::Impl {
    mutable std::mutex mutex;
    std::vector<Slot> slots{1};  // slot 0 stands for the null handle
    std::uint32_t freeList = 0;
    std::size_t live = 0;

    const Slot* lookup(Handle handle, HandleKind kind) const {
        const std::uint32_t index = handle & kIndexMask;
        if (index == 0 || index >= slots.size()) return nullptr;
        const Slot& slot = slots[index];
        if (slot.kind != kind || kind == HandleKind::None || slot.generation != (handle >> kIndexBits))
            return nullptr;
        return &slot;
    }
};

HandleTable::HandleTable() : impl_(std::make_unique<Impl>()) {}

HandleTable& HandleTable::instance() {
    static HandleTable* table = new HandleTable;  // never destroyed: handles may outlive statics
    return *table;
}

Handle HandleTable::add(HandleKind kind, std::shared_ptr<void> object) {
    if (kind == HandleKind::None || !object) return 0;
    std::lock_guard lock(impl_->mutex);
    std::uint32_t index = impl_->freeList;
    if (index) {
        impl_->freeList = impl_->slots[index].nextFree;
    } else {
        if (impl_->slots.size() > kMaxSlots) return 0;
        index = std::uint32_t(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    Slot& slot = impl_->slots[index];
    slot.object = std::move(object);
    slot.kind = kind;
    ++impl_->live;
    return (std::uint32_t(slot.generation) << kIndexBits) | index;
}

std::shared_ptr<void> HandleTable::find(Handle handle, HandleKind kind) const {
    std::lock_guard lock(impl_->mutex);
    const Slot* slot = impl_->lookup(handle, kind);
    return slot ? slot->object : nullptr;
}

bool HandleTable::close(Handle handle, HandleKind kind) {
    std::shared_ptr<void> doomed;  // destroyed after the lock is released
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->lookup(handle, kind)) return false;
        const std::uint32_t index = handle & kIndexMask;
        Slot& slot = impl_->slots[index];
        doomed = std::move(slot.object);
        slot.kind = HandleKind::None;
        --impl_->live;
        if (slot.generation == kLastGeneration) return true;  // retired: its handles stay dead
        ++slot.generation;
        slot.nextFree = impl_->freeList;
        impl_->freeList = index;
    }
    return true;
}

std::size_t HandleTable::size() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->live;
}

}  // namespace win
