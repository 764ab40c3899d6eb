/*
 * Module-wide state of _w32ssl and the records behind its pointer strings.
 *
 * Overview
 *   The module reaches the security package only through the function table
 *   that LoadSecurityLibrary obtains; without it every function fails with its
 *   own failure result. Credentials, contexts, certificate contexts, stream
 *   sizes and crypto buffers are records in the process's handle table, so a
 *   forged, stale or wrong-kind pointer string finds nothing.
 *
 * Implementation
 *   The record lock is a process-lifetime mutex, ready before any call (it is
 *   never "initialised" by loading or deleted by unloading). The cached user
 *   "MY" store has a mutex of its own, since credential creation runs with the
 *   interpreter lock released.
 *
 * Life cycle
 *   Records are created by the Alloc/Create/Get functions and closed by the
 *   matching Free/Delete functions; closing a record releases what it holds.
 *
 * Concurrency
 *   The function table pointer is atomic; everything else a record holds is
 *   used by one thread at a time, as the module's callers arrange.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "w32/frame.h"
#include "winapi/sspi.h"

namespace w32ssl {

struct CredentialsRecord {
    win::CredHandle handle;
    bool legacyProtocols = false;  // TLS 1.0 or 1.1 enabled: 1024-bit server keys pass (README)
    ~CredentialsRecord();
};

/// The 8-byte context record: empty (all zero) until a handshake fills it.
struct ContextRecord {
    win::CtxtHandle handle;
    /// Ciphertext not yet in the crypto buffer: the records the client
    /// handshake received behind the server's Finished, then any input the
    /// buffer had no room for. DecryptSchannelData takes it in order.
    std::string pending;
    bool empty() const { return handle.dwLower == 0 && handle.dwUpper == 0; }
    ~ContextRecord();
};

struct CertificateRecord {
    win::PCCERT_CONTEXT context = nullptr;
    ~CertificateRecord() { win::CertFreeCertificateContext(context); }
};

struct StreamSizesRecord {
    win::SecPkgContext_StreamSizes sizes;
};

struct CryptoBuffer {
    std::uint32_t capacity = 0;
    /// Bytes allocated: the capacity, and for records smaller than TLS's
    /// largest the headers and trailers of the extra records its plaintext
    /// limit needs.
    std::uint32_t area = 0;
    std::unique_ptr<unsigned char[]> data;
    std::uint32_t length = 0;
};

/// The security package's function table; null before LoadSecurityLibrary
/// succeeded and after UnloadSecurityLibrary.
win::PSecurityFunctionTableA functions();
void setFunctions(win::PSecurityFunctionTableA table);

/// Held around every EncryptMessage and DecryptMessage of the process.
std::mutex& recordLock();

template <class T>
std::shared_ptr<T> lookup(win::Handle handle, win::HandleKind kind) {
    auto found = win::HandleTable::instance().get<T>(handle, kind);
    if (!found) win::SetLastError(win::ERROR_INVALID_HANDLE);
    return found;
}

/// A new record's pointer string (None, with the handle table full).
template <class T>
PyObject* newRecord(win::HandleKind kind, std::shared_ptr<T> record) {
    return w32::encodePointer(win::HandleTable::instance().add(kind, std::move(record)));
}

/// Raises IOError (OSError) with the formatted text; returns null.
PyObject* raiseIOError(const char* format, ...);

}  // namespace w32ssl
