// Shared inside the CryptoAPI layer: its OpenSSL library context, wiped byte
// buffers, and the provider, container and key objects behind the handles.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winapi/wincrypt.h"

namespace win::crypt {

/// An allocator that wipes what it held before freeing it: key material,
/// plaintext and private key blobs never stay behind in freed heap.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) {
        OPENSSL_cleanse(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};
using SecureBytes = std::vector<BYTE, WipingAllocator<BYTE>>;

/// The layer's own library context, with the default and legacy providers.
OSSL_LIB_CTX* libraryContext();

/// One algorithm of a provider's list, as PP_ENUMALGS_EX reports it.
struct AlgInfo {
    ALG_ID id;
    DWORD defaultLen, minLen, maxLen, protocols;
    const char* name;
    const char* longName;
};

/// A named provider: its name, type and algorithm list in enumeration order.
struct ProviderInfo {
    const char* name;
    DWORD type;
    const AlgInfo* algs;
    std::size_t count;
    const AlgInfo* find(ALG_ID id) const;
};

/// A key container: its persisted key pairs (PRIVATEKEYBLOBs), by key spec.
struct Container {
    std::string path;  // file that stores it, protected at rest
    bool machine = false;
    std::mutex mutex;
    SecureBytes exchange, signature;
    bool save();  // false with the last error set
};

struct Provider {
    const ProviderInfo* info = nullptr;
    std::shared_ptr<Container> container;  // null for CRYPT_VERIFYCONTEXT
    std::mutex mutex;                      // enumeration position
    std::size_t enumPosition = 0;
};

std::shared_ptr<Provider> findProvider(HCRYPTPROV handle);
/// Stores a key pair in the provider's container (true at once for verify
/// contexts); false with the last error set when it cannot be written.
bool persistKeyPair(Provider& provider, ALG_ID alg, const SecureBytes& privateBlob);

}  // namespace win::crypt
