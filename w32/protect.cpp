/*
 * _w32 random bytes and data protection.
 *
 * Overview
 *   Win32CryptGenRandom / Win32CryptGenNonZeroRandom over a verify-context
 *   provider, and the data-protection pair found at run time in "crypt32.dll"
 *   by InitializeCryptoProtectData.
 *
 * Implementation
 *   Results are copied from per-call 4096-byte stack buffers, which are wiped
 *   before return (random bytes and unprotected plaintext are secrets).
 *
 * Life cycle
 *   The two entry points are module-wide, set by InitializeCryptoProtectData
 *   and never cleared; the library reference it takes is kept for the process.
 *
 * Concurrency
 *   The lock is released around generation and around protect/unprotect; the
 *   entry points are written only with the lock held, before any such call
 *   can read them.
 */
#include <openssl/crypto.h>

#include <cstring>

#include "w32/crypto_support.h"
#include "winapi/dpapi.h"
#include "winapi/wincrypt.h"

using namespace w32crypto;
using win::BYTE;
using win::DWORD;

namespace {

constexpr std::size_t kBuffer = 4096;
const char16_t kDescription[] = u"w32crypto";

win::CryptProtectDataFn protectData = nullptr;
win::CryptUnprotectDataFn unprotectData = nullptr;

struct WipedBuffer {
    BYTE bytes[kBuffer];
    ~WipedBuffer() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

PyObject* generate(PyObject* args, const char* format, bool nonZero) {
    int count;
    if (!w32::parseArgs(args, format, &count)) return nullptr;
    if (unsigned(count) >= kBuffer) {
        PyErr_SetString(PyExc_ValueError, "arg0 >= sizeof(buffer)");
        return nullptr;
    }
    if (count == 0) {
        PyErr_SetString(PyExc_ValueError, "arg0 <= 0");
        return nullptr;
    }
    WipedBuffer buffer;
    bool ok = false;
    Py_BEGIN_ALLOW_THREADS win::HCRYPTPROV prov = 0;
    if (win::CryptAcquireContextA(&prov, nullptr, nullptr, win::PROV_RSA_FULL, win::CRYPT_VERIFYCONTEXT)) {
        ok = win::CryptGenRandom(prov, DWORD(count), buffer.bytes);
        for (int i = 0; ok && nonZero && i < count; ++i)
            while (ok && buffer.bytes[i] == 0) ok = win::CryptGenRandom(prov, 1, buffer.bytes + i);
        win::CryptReleaseContext(prov, 0);
    }
    Py_END_ALLOW_THREADS if (!ok) Py_RETURN_NONE;
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(buffer.bytes), count);
}

template <class Call>
PyObject* protectOrUnprotect(PyObject* args, const char* format, Call call) {
    Buffer data, entropy;
    if (!w32::parseArgs(args, format, &data.view, &entropy.view)) return nullptr;
    if (std::uint64_t(data.size()) > 0x7fffffffu || std::uint64_t(entropy.size()) > 0x7fffffffu)
        Py_RETURN_NONE;
    WipedBuffer buffer;
    DWORD length = 0;
    bool ok = false;
    Py_BEGIN_ALLOW_THREADS win::DATA_BLOB in{DWORD(data.size()), data.data()};
    win::DATA_BLOB ent{DWORD(entropy.size()), entropy.data()};
    win::DATA_BLOB out{0, nullptr};
    if (call(&in, &ent, &out)) {
        ok = out.cbData <= kBuffer;
        if (ok) {
            length = out.cbData;
            if (length) std::memcpy(buffer.bytes, out.pbData, length);
        }
        win::LocalFree(out.pbData);
    }
    Py_END_ALLOW_THREADS if (!ok) Py_RETURN_NONE;
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(buffer.bytes), length);
}

}  // namespace

W32_FUNCTION(w32, Win32CryptGenRandom) {
    (void)self;
    return generate(args, "i:Win32CryptGenRandom", false);
}

W32_FUNCTION(w32, Win32CryptGenNonZeroRandom) {
    (void)self;
    return generate(args, "i:Win32CryptGenNonZeroRandom", true);
}

W32_FUNCTION(w32, InitializeCryptoProtectData) {
    (void)self;
    if (!w32::parseArgs(args, ":InitializeCryptoProtectData")) return nullptr;
    void* library = win::LoadCryptoLibraryA("crypt32.dll");
    if (!library) return PyLong_FromLong(0);
    if (!protectData)
        protectData =
            reinterpret_cast<win::CryptProtectDataFn>(win::GetCryptoProcAddress(library, "CryptProtectData"));
    if (!unprotectData)
        unprotectData = reinterpret_cast<win::CryptUnprotectDataFn>(
            win::GetCryptoProcAddress(library, "CryptUnprotectData"));
    return PyLong_FromLong(protectData && unprotectData ? 1 : 0);
}

W32_FUNCTION(w32, Win32CryptProtectData) {
    (void)self;
    const auto fn = protectData;
    return protectOrUnprotect(args, "s*s*:Win32CryptProtectData",
                              [fn](win::DATA_BLOB* in, win::DATA_BLOB* entropy, win::DATA_BLOB* out) {
                                  return fn && fn(in, kDescription, entropy, nullptr, nullptr,
                                                  win::CRYPTPROTECT_UI_FORBIDDEN, out);
                              });
}

W32_FUNCTION(w32, Win32CryptUnprotectData) {
    (void)self;
    const auto fn = unprotectData;
    return protectOrUnprotect(args, "s*s*:Win32CryptUnprotectData",
                              [fn](win::DATA_BLOB* in, win::DATA_BLOB* entropy, win::DATA_BLOB* out) {
                                  return fn && fn(in, nullptr, entropy, nullptr, nullptr,
                                                  win::CRYPTPROTECT_UI_FORBIDDEN, out);
                              });
}
