/*
 * _w32 CryptoAPI providers, keys and ciphers.
 *
 * Overview
 *   Fifteen functions over the layer's CryptoAPI (winapi/wincrypt.h):
 *   providers, RSA keys from their numbers, session keys moved in and out in
 *   the clear through an exponent-one exchange key, block and RSA ciphers,
 *   key parameters and the algorithm list. Diagnostic lines go through
 *   sys.stdout (crypto_support.h).
 *
 * Implementation
 *   Provider and key handles are win::HandleTable values, given to Python as
 *   positive integers, so a handle never looks like the negative error code
 *   that CreateRsaPrivateKey returns. Output goes into a writable buffer
 *   (bytearray or memoryview) that the caller passes; immutable objects are
 *   refused by the "w*" format. Blob buffers on the stack are wiped before
 *   return.
 *
 * Concurrency
 *   Everything runs with the interpreter lock held; the layer locks its own objects.
 */
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "w32/crypto_support.h"
#include "winapi/wincrypt.h"

using namespace w32crypto;
using win::BYTE;
using win::DWORD;

namespace {

constexpr std::size_t kKeyBlobBuffer = 1024;
constexpr std::size_t kPrivateBlobBuffer = 4096;
constexpr std::size_t kSessionBlobBuffer = 1024;

/// Wipes a stack buffer when it goes out of scope.
template <std::size_t N>
struct WipedBytes {
    BYTE bytes[N] = {};
    ~WipedBytes() { OPENSSL_cleanse(bytes, N); }
};

void putDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

/// The key's DWORD parameter, or 0 after the diagnostic line.
DWORD keyDWordParam(win::HCRYPTKEY key, DWORD param) {
    DWORD value = 0, size = sizeof value;
    if (!win::CryptGetKeyParam(key, param, reinterpret_cast<BYTE*>(&value), &size, 0)) {
        say("CryptGetKeyParam KP_KEYLEN failure\n");
        return 0;
    }
    return value;
}

struct RsaParts {
    const BYTE* data;
    std::size_t size;
};

/// Builds a PRIVATEKEYBLOB from its parts (modulus, p, q, dp, dq, qinv, d) and
/// imports it exportable: the key handle, 0, or the import's error code.
PyObject* importPrivateKey(DWORD prov, DWORD bits, DWORD pubexp, const RsaParts (&parts)[7]) {
    const std::uint64_t n = bits / 8, h = bits / 16;
    const std::uint64_t fieldSize[7] = {n, h, h, h, h, h, n};
    const std::uint64_t total = 20 + n + 7 * h;
    bool fits = total <= kPrivateBlobBuffer;
    for (int i = 0; i < 7; ++i) fits = fits && parts[i].size <= fieldSize[i];
    if (!fits) {
        say("keyBlobBuffer too small.");
        return PyLong_FromLong(0);
    }
    WipedBytes<kPrivateBlobBuffer> blob;
    BYTE* b = blob.bytes;
    b[0] = win::PRIVATEKEYBLOB;
    b[1] = win::CUR_BLOB_VERSION;
    putDword(b + 4, win::CALG_RSA_KEYX);
    putDword(b + 8, win::RSA2_MAGIC);
    putDword(b + 12, bits);
    putDword(b + 16, pubexp);
    std::size_t at = 20;
    for (int i = 0; i < 7; ++i) {
        if (parts[i].size) std::memcpy(b + at, parts[i].data, parts[i].size);
        at += fieldSize[i];
    }
    win::HCRYPTKEY key = 0;
    if (!win::CryptImportKey(prov, b, DWORD(total), 0, win::CRYPT_EXPORTABLE, &key)) {
        const DWORD error = win::GetLastError();
        say("Error importing RSA key 1: %08x", error);
        return dwordResult(error);  // kept: callers test for this code
    }
    return handleResult(key);
}

/// Refuses empty data and output buffers the way the block and RSA ciphers do.
bool refuseEmpty(const Buffer& buffer, const char* message) {
    if (buffer.size() > 0) return false;
    PyErr_SetString(PyExc_ValueError, message);
    return true;
}

/// Lengths beyond 32 bits cannot be expressed to the CryptoAPI.
bool tooLong(const Buffer& b) { return std::uint64_t(b.size()) > 0x7fffffffu; }

/// Reads the block length and sets the IV of a block cipher call; false after the diagnostic line.
bool setIv(DWORD key, const Buffer& iv) {
    const DWORD blockBytes = keyDWordParam(key, win::KP_BLOCKLEN) / 8;
    say("x: %d %d\n", int(iv.size()), int(blockBytes));
    if (iv.size() < Py_ssize_t(blockBytes)) return false;
    if (!win::CryptSetKeyParam(key, win::KP_IV, iv.data(), 0)) {
        say("CryptoSetKeyParam(KP_IV) failure %x", win::GetLastError());
        return false;
    }
    return true;
}

}  // namespace

W32_FUNCTION(w32, CreateCryptoProvider) {
    (void)self;
    std::string provider, container;
    std::int32_t type, flags;
    if (!w32::parseArgs(args, "O&O&O&O&:CreateCryptoProvider", w32::textArg, &provider, w32::int32Arg, &type,
                        w32::textArg, &container, w32::int32Arg, &flags))
        return nullptr;
    win::HCRYPTPROV h = 0;
    if (!win::CryptAcquireContextA(&h, container.c_str(), provider.c_str(), DWORD(type), DWORD(flags)) &&
        win::GetLastError() == win::NTE_EXISTS) {
        // Open the existing container with the same flags (machine or user set, silence) less "new".
        win::CryptAcquireContextA(&h, container.c_str(), provider.c_str(), DWORD(type),
                                  DWORD(flags) & ~win::CRYPT_NEWKEYSET);
    }
    return handleResult(h);
}

W32_FUNCTION(w32, CryptReleaseContext) {
    (void)self;
    PyObject *provObj, *flagsObj;
    DWORD prov, flags;
    if (!w32::parseArgs(args, "OO:CryptReleaseContext", &provObj, &flagsObj) ||
        !intArg(provObj, &prov, "CryptReleaseContext", 1) ||
        !intArg(flagsObj, &flags, "CryptReleaseContext", 2))
        return nullptr;
    return PyLong_FromLong(win::CryptReleaseContext(prov, flags));
}

W32_FUNCTION(w32, CreatePrivateExponentOneKey) {
    (void)self;
    PyObject *provObj, *algObj;
    DWORD prov, alg;
    if (!w32::parseArgs(args, "OO:CreatePrivateExponentOneKey", &provObj, &algObj) ||
        !intArg(provObj, &prov, "CreatePrivateExponentOneKey", 1) ||
        !intArg(algObj, &alg, "CreatePrivateExponentOneKey", 2))
        return nullptr;
    // An explicit 1024-bit length: the provider's default may be shorter (512 in the Base provider).
    win::HCRYPTKEY generated = 0;
    if (!win::CryptGenKey(prov, alg, win::CRYPT_EXPORTABLE | (1024u << 16), &generated)) {
        say("createPrivateExponentOneKey 0\n");
        return PyLong_FromLong(0);
    }
    DWORD size = 0;
    if (!win::CryptExportKey(generated, 0, win::PRIVATEKEYBLOB, 0, nullptr, &size)) {
        say("createPrivateExponentOneKey 1\n");
        win::CryptDestroyKey(generated);
        return PyLong_FromLong(0);
    }
    if (size > kKeyBlobBuffer) {
        say("createPrivateExponentOneKey 2\n");
        win::CryptDestroyKey(generated);
        return PyLong_FromLong(0);
    }
    WipedBytes<kKeyBlobBuffer> blob;
    if (!win::CryptExportKey(generated, 0, win::PRIVATEKEYBLOB, 0, blob.bytes, &size)) {
        say("createPrivateExponentOneKey 3\n");
        win::CryptDestroyKey(generated);
        return PyLong_FromLong(0);
    }
    win::CryptDestroyKey(generated);
    DWORD bits;
    std::memcpy(&bits, blob.bytes + 12, 4);
    say("dwBitLen(%d)\n", int(bits));
    // The parts' offsets follow from the blob's own bit length.
    const std::size_t n = bits / 8, h = bits / 16;
    if (20 + n + 7 * h > size) return PyLong_FromLong(0);
    WipedBytes<kKeyBlobBuffer> one;  // the number 1, little-endian, as long as any field
    one.bytes[0] = 1;
    const BYTE* b = blob.bytes + 20;
    const RsaParts parts[7] = {{b, n},         {b + n, h},         {b + n + h, h}, {one.bytes, h},
                               {one.bytes, h}, {b + n + 4 * h, h}, {one.bytes, n}};
    return importPrivateKey(prov, bits, 1, parts);
}

W32_FUNCTION(w32, CreateKeyFromKeyMaterial) {
    (void)self;
    PyObject *provObj, *xkeyObj, *algObj;
    Buffer material;
    DWORD prov, xkey, alg;
    if (!w32::parseArgs(args, "OOOs*:CreateKeyFromKeyMaterial", &provObj, &xkeyObj, &algObj,
                        &material.view) ||
        !intArg(provObj, &prov, "CreateKeyFromKeyMaterial", 1) ||
        !intArg(xkeyObj, &xkey, "CreateKeyFromKeyMaterial", 2) ||
        !intArg(algObj, &alg, "CreateKeyFromKeyMaterial", 3))
        return nullptr;
    DWORD exchangeAlg = 0, bits = 0, size = 4;
    if (!win::CryptGetKeyParam(xkey, win::KP_ALGID, reinterpret_cast<BYTE*>(&exchangeAlg), &size, 0)) {
        say("ImportPlainSessionBlob 0\n");
        return PyLong_FromLong(0);
    }
    size = 4;
    if (!win::CryptGetKeyParam(xkey, win::KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &size, 0)) {
        say("ImportPlainSessionBlob 1\n");
        return PyLong_FromLong(0);
    }
    const std::size_t k = bits / 8;
    if (k + 12 > kSessionBlobBuffer) {
        say("dwSessionBlob(%d) > sizeof(sessionBlobBuffer):%d", int(k + 12), int(kSessionBlobBuffer));
        return PyLong_FromLong(0);
    }
    const std::size_t len = std::size_t(material.size());
    if (k < 3 || len > k - 3) return PyLong_FromLong(0);
    WipedBytes<kSessionBlobBuffer> blob;
    BYTE* b = blob.bytes;
    b[0] = win::SIMPLEBLOB;
    b[1] = win::CUR_BLOB_VERSION;
    putDword(b + 4, alg);
    putDword(b + 8, exchangeAlg);
    BYTE* field = b + 12;  // least significant byte first
    for (std::size_t i = 0; i < len; ++i) field[i] = material.data()[len - 1 - i];
    field[len] = 0x00;
    std::memset(field + len + 1, 0xff, k - len - 3);
    field[k - 2] = 0x02;
    field[k - 1] = 0x00;
    say("dwSize(%d)\n", int(k - len - 3));
    win::HCRYPTKEY key = 0;
    if (!win::CryptImportKey(prov, b, DWORD(k + 12), xkey, win::CRYPT_EXPORTABLE, &key)) {
        say("ImportPlainSessionBlob 2: %x\n", win::GetLastError());
        return PyLong_FromLong(0);
    }
    return handleResult(key);
}

W32_FUNCTION(w32, GetKeyMaterialFromKey) {
    (void)self;
    PyObject *provObj, *xkeyObj, *keyObj, *lengthObj;
    Buffer out;
    DWORD prov, xkey, key, length;
    if (!w32::parseArgs(args, "OOOOw*:GetKeyMaterialFromKey", &provObj, &xkeyObj, &keyObj, &lengthObj,
                        &out.view) ||
        !intArg(provObj, &prov, "GetKeyMaterialFromKey", 1) ||
        !intArg(xkeyObj, &xkey, "GetKeyMaterialFromKey", 2) ||
        !intArg(keyObj, &key, "GetKeyMaterialFromKey", 3) ||
        !intArg(lengthObj, &length, "GetKeyMaterialFromKey", 4))
        return nullptr;
    (void)prov;
    DWORD size = 0;
    if (!win::CryptExportKey(key, xkey, win::SIMPLEBLOB, 0, nullptr, &size)) {
        say("exportPlainSessionBlob 0\n");
        return PyLong_FromLong(0);
    }
    if (size > kSessionBlobBuffer) {
        say("dwSessionBlob(%d) > sizeof(sessionBlobBuffer):%d", int(size), int(kSessionBlobBuffer));
        return PyLong_FromLong(0);
    }
    WipedBytes<kSessionBlobBuffer> blob;
    if (!win::CryptExportKey(key, xkey, win::SIMPLEBLOB, 0, blob.bytes, &size)) {
        say("exportPlainSessionBlob 1\n");
        return PyLong_FromLong(0);
    }
    if (size < 12 || length > std::uint64_t(out.size()) || length > size - 12) return PyLong_FromLong(0);
    // The key field read from its top is 00 02 padding 00 material: only the
    // material may come back, never padding bytes.
    const BYTE* field = blob.bytes + 12;
    const std::size_t k = size - 12;
    std::size_t separator = k;
    if (k >= 3 && field[k - 1] == 0 && field[k - 2] == 2)
        for (std::size_t i = k - 2; i-- > 0;)
            if (field[i] == 0) {
                separator = i;
                break;
            }
    if (separator == k || length > separator) return PyLong_FromLong(0);
    for (DWORD i = 0; i < length; ++i) out.data()[i] = field[length - 1 - i];
    return PyLong_FromLong(long(length));
}

W32_FUNCTION(w32, CreateRsaPublicKey) {
    (void)self;
    PyObject *provObj, *bitsObj, *expObj;
    Buffer modulus;
    DWORD prov, bits, pubexp;
    if (!w32::parseArgs(args, "OOs*O:CreateRsaPublicKey", &provObj, &bitsObj, &modulus.view, &expObj) ||
        !intArg(provObj, &prov, "CreateRsaPublicKey", 1) ||
        !intArg(bitsObj, &bits, "CreateRsaPublicKey", 2) || !intArg(expObj, &pubexp, "CreateRsaPublicKey", 4))
        return nullptr;
    const std::size_t n = bits / 8;
    if (n + 20 > kKeyBlobBuffer) {
        say("keyBlobBuffer too small.");
        return PyLong_FromLong(0);
    }
    if (std::size_t(modulus.size()) > n) return PyLong_FromLong(0);
    WipedBytes<kKeyBlobBuffer> blob;
    BYTE* b = blob.bytes;
    b[0] = win::PUBLICKEYBLOB;
    b[1] = win::CUR_BLOB_VERSION;
    putDword(b + 4, win::CALG_RSA_KEYX);
    putDword(b + 8, win::RSA1_MAGIC);
    putDword(b + 12, bits);
    putDword(b + 16, pubexp);
    if (modulus.size()) std::memcpy(b + 20, modulus.data(), std::size_t(modulus.size()));
    win::HCRYPTKEY key = 0;
    if (!win::CryptImportKey(prov, b, DWORD(20 + n), 0, 0, &key)) {
        say("Error importing RSA key 0: %08x", win::GetLastError());
        return PyLong_FromLong(0);
    }
    return handleResult(key);
}

W32_FUNCTION(w32, CreateRsaPrivateKey) {
    (void)self;
    PyObject *provObj, *bitsObj, *expObj;
    Buffer modulus, d, p, q, dp, dq, qinv;
    DWORD prov, bits, pubexp;
    if (!w32::parseArgs(args, "OOs*Os*s*s*s*s*s*:CreateRsaPrivateKey", &provObj, &bitsObj, &modulus.view,
                        &expObj, &d.view, &p.view, &q.view, &dp.view, &dq.view, &qinv.view) ||
        !intArg(provObj, &prov, "CreateRsaPrivateKey", 1) ||
        !intArg(bitsObj, &bits, "CreateRsaPrivateKey", 2) ||
        !intArg(expObj, &pubexp, "CreateRsaPrivateKey", 4))
        return nullptr;
    auto part = [](const Buffer& b) { return RsaParts{b.data(), std::size_t(b.size())}; };
    const RsaParts parts[7] = {part(modulus), part(p), part(q), part(dp), part(dq), part(qinv), part(d)};
    return importPrivateKey(prov, bits, pubexp, parts);
}

W32_FUNCTION(w32, CryptDestroyKey) {
    (void)self;
    PyObject* keyObj;
    DWORD key;
    if (!w32::parseArgs(args, "O:CryptDestroyKey", &keyObj) || !intArg(keyObj, &key, "CryptDestroyKey", 1))
        return nullptr;
    return PyLong_FromLong(win::CryptDestroyKey(key));
}

W32_FUNCTION(w32, GetKeyDWordParam) {
    (void)self;
    PyObject *keyObj, *paramObj;
    DWORD key, param;
    if (!w32::parseArgs(args, "OO:GetKeyDWordParam", &keyObj, &paramObj) ||
        !intArg(keyObj, &key, "GetKeyDWordParam", 1) || !intArg(paramObj, &param, "GetKeyDWordParam", 2))
        return nullptr;
    return dwordResult(keyDWordParam(key, param));
}

W32_FUNCTION(w32, GetKeySize) {
    (void)self;
    PyObject* keyObj;
    DWORD key;
    if (!w32::parseArgs(args, "O:GetKeySize", &keyObj) || !intArg(keyObj, &key, "GetKeySize", 1))
        return nullptr;
    return dwordResult(keyDWordParam(key, win::KP_KEYLEN));
}

W32_FUNCTION(w32, IsAlgorithSupported) {
    (void)self;
    PyObject *provObj, *algObj;
    DWORD prov, alg;
    if (!w32::parseArgs(args, "OO:IsAlgorithSupported", &provObj, &algObj) ||
        !intArg(provObj, &prov, "IsAlgorithSupported", 1) || !intArg(algObj, &alg, "IsAlgorithSupported", 2))
        return nullptr;
    win::PROV_ENUMALGS_EX record;
    for (DWORD flags = win::CRYPT_FIRST;; flags = 0) {
        DWORD size = sizeof record;
        say("sizeof(PROV_ENUMALGS_EX): %d\n", int(sizeof record));
        if (!win::CryptGetProvParam(prov, win::PP_ENUMALGS_EX, reinterpret_cast<BYTE*>(&record), &size,
                                    flags)) {
            say("isAlgorithSupported 0");
            return PyLong_FromLong(0);
        }
        if (record.aiAlgid == alg) return PyLong_FromLong(1);
    }
}

namespace {

/// The arguments of the block cipher calls, checked in the order both calls
/// check them, with the IV (if given) set on the key.
struct BlockCall {
    DWORD key = 0;
    Buffer data, iv, out;
};

/// Parses and checks a block cipher call; false when the call ends here, with
/// *result its result (null with an exception set).
bool beginBlockCall(PyObject* args, const char* format, BlockCall& call, PyObject** result) {
    PyObject* keyObj;
    *result = nullptr;
    if (!w32::parseArgs(args, format, &keyObj, &call.data.view, &call.iv.view, &call.out.view)) return false;
    if (refuseEmpty(call.data, "obj2 <= 0")) return false;
    if (call.iv.given() && refuseEmpty(call.iv, "arg4 && obj4 <= 0")) return false;
    if (refuseEmpty(call.out, "obj5 <= 0")) return false;
    if (!intArg(keyObj, &call.key, std::strchr(format, ':') + 1, 1)) return false;
    if (tooLong(call.data) || tooLong(call.out) || (call.iv.given() && !setIv(call.key, call.iv))) {
        *result = PyLong_FromLong(0);
        return false;
    }
    return true;
}

}  // namespace

W32_FUNCTION(w32, BlockEncryptData) {
    (void)self;
    BlockCall call;
    PyObject* result;
    if (!beginBlockCall(args, "Os*z*w*:blockEncryptData", call, &result)) return result;
    const DWORD key = call.key;
    const Buffer &data = call.data, &iv = call.iv, &out = call.out;
    const DWORD length = DWORD(data.size()), bufferSize = DWORD(out.size());
    // The space the final block needs, from the key itself: its block length,
    // no padding for stream ciphers.
    DWORD needed = length;
    if (!win::CryptEncrypt(key, 0, win::TRUE, 0, nullptr, &needed, 0)) needed = length;
    if (bufferSize < needed) {
        say("dwBufferSize(%d) %d\n", int(bufferSize), int(needed));
        return PyLong_FromLong(-1);
    }
    std::memmove(out.data(), data.data(), length);
    DWORD produced = length;
    if (!win::CryptEncrypt(key, 0, win::TRUE, 0, out.data(), &produced, bufferSize)) {
        say("CryptEncrypt failure: %08x, %d, %d, %d", win::GetLastError(), int(produced), int(bufferSize),
            int(iv.given() ? iv.size() : 0));
        return PyLong_FromLong(0);
    }
    say("dwCipherTextLen(%d)", int(produced));
    return PyLong_FromLong(long(produced));
}

W32_FUNCTION(w32, BlockDecryptData) {
    (void)self;
    BlockCall call;
    PyObject* result;
    if (!beginBlockCall(args, "Os*z*w*:blockDecryptData", call, &result)) return result;
    const DWORD key = call.key;
    const Buffer &data = call.data, &out = call.out;
    if (out.size() < data.size()) return PyLong_FromLong(-1);
    std::memmove(out.data(), data.data(), std::size_t(data.size()));
    DWORD produced = DWORD(data.size());
    if (!win::CryptDecrypt(key, 0, win::TRUE, 0, out.data(), &produced)) {
        say("CryptDecrypt failure: %08x", win::GetLastError());
        return PyLong_FromLong(0);
    }
    say("dwPlainTextLen(%d)", int(produced));
    return PyLong_FromLong(long(produced));
}

W32_FUNCTION(w32, RsaEncryptData) {
    (void)self;
    PyObject* keyObj;
    Buffer data, out;
    if (!w32::parseArgs(args, "Os*w*:rsaEncryptData", &keyObj, &data.view, &out.view)) return nullptr;
    if (refuseEmpty(data, "obj2 <= 0") || refuseEmpty(out, "obj4 <= 0")) return nullptr;
    DWORD key;
    if (!intArg(keyObj, &key, "rsaEncryptData", 1)) return nullptr;
    if (tooLong(out) || data.size() > out.size()) return PyLong_FromLong(0);
    std::memmove(out.data(), data.data(), std::size_t(data.size()));
    DWORD produced = DWORD(data.size());
    if (!win::CryptEncrypt(key, 0, win::TRUE, 0, out.data(), &produced, DWORD(out.size())))
        return PyLong_FromLong(0);
    std::reverse(out.data(), out.data() + produced);  // most significant byte first
    return PyLong_FromLong(long(produced));
}

W32_FUNCTION(w32, RsaDecryptData) {
    (void)self;
    PyObject* keyObj;
    Buffer data, out;
    if (!w32::parseArgs(args, "Os*w*:rsaDecryptData", &keyObj, &data.view, &out.view)) return nullptr;
    if (refuseEmpty(data, "obj2 <= 0") || refuseEmpty(out, "obj4 <= 0")) return nullptr;
    DWORD key;
    if (!intArg(keyObj, &key, "rsaDecryptData", 1)) return nullptr;
    if (tooLong(out) || data.size() > out.size()) return PyLong_FromLong(0);
    const std::size_t n = std::size_t(data.size());
    std::memmove(out.data(), data.data(), n);  // the two may overlap
    std::reverse(out.data(), out.data() + n);  // least significant byte first
    DWORD produced = DWORD(n);
    if (!win::CryptDecrypt(key, 0, win::TRUE, 0, out.data(), &produced)) return PyLong_FromLong(0);
    return PyLong_FromLong(long(produced));
}
