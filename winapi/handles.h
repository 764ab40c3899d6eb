/*
 * Handle table: the 32-bit handles that the layer hands out for its objects.
 *
 * Overview
 *   Every native object that crosses into Python (CryptoAPI providers and keys,
 *   credentials, security contexts, certificate contexts, stream sizes, crypto
 *   buffers, device contexts, …) is known to Python only by a handle from this
 *   table. A handle is never 0 and never a raw address; an unknown, stale or
 *   wrong-kind handle finds nothing, so no native memory is touched through it.
 *
 * Implementation
 *   A vector of slots with a free list. A handle is the slot index (low 20
 *   bits) and the slot's generation (the 11 bits above); bit 31 is always 0,
 *   so a handle given to Python as an integer is positive and never looks like
 *   a negative error code. Freeing a slot advances its generation, so a stale
 *   handle no longer matches; a slot whose generations are used up is retired,
 *   never reused, so no old handle ever comes back to life. Objects are held
 *   as shared_ptr: a lookup keeps the object alive for the caller even if
 *   another thread closes the handle meanwhile.
 *
 * Life cycle
 *   add() takes ownership; close() drops the table's reference (the object is
 *   destroyed when the last lookup result goes). The table lives for the process.
 *
 * Concurrency
 *   One mutex guards the slots; lookups copy the shared_ptr under it.
 */
#pragma once

#include <cstdint>
#include <memory>

namespace win {

using Handle = std::uint32_t;
constexpr unsigned kHandleIndexBits = 20;
constexpr Handle kHandleIndexMask = (Handle(1) << kHandleIndexBits) - 1;
constexpr unsigned kHandleGenerationBits = 11;

enum class HandleKind : std::uint8_t {
    None = 0,
    CryptProvider,
    CryptKey,
    Credentials,
    SecurityContext,
    CertContext,
    StreamSizes,
    CryptoBuffer,
    DeviceContext,
    Module,
    Registry,
    Other,
    Event,
};

class HandleTable {
public:
    static HandleTable& instance();

    /// Enters an object and returns its new handle (0 only when the table is full).
    Handle add(HandleKind kind, std::shared_ptr<void> object);
    /// The object of a live handle of this kind, else null.
    std::shared_ptr<void> find(Handle handle, HandleKind kind) const;
    /// Removes a live handle of this kind; false for an unknown, stale or wrong-kind one.
    bool close(Handle handle, HandleKind kind);
    /// Number of live handles (for tests and leak checks).
    std::size_t size() const;

    template <class T>
    Handle add(HandleKind kind, std::shared_ptr<T> object) {
        return add(kind, std::static_pointer_cast<void>(std::move(object)));
    }
    template <class T>
    std::shared_ptr<T> get(Handle handle, HandleKind kind) const {
        return std::static_pointer_cast<T>(find(handle, kind));
    }

private:
    HandleTable();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace win
