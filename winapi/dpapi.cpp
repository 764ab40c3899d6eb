/*
 * Data protection: CryptProtectData / CryptUnprotectData.
 *
 * Overview
 *   Seals a byte string so that only the same user on the same machine (or,
 *   with CRYPTPROTECT_LOCAL_MACHINE, any process of this machine that can read
 *   the machine key) recovers it, and only with the same entropy. Any change
 *   to a blob makes it fail.
 *
 * Implementation
 *   AES-256-GCM. The key is HKDF-SHA256 of a 32-byte master key, with a fresh
 *   16-byte salt per blob and the info "qthost dpapi 1" + machine id + uid.
 *   The master key is created on first use, mode 0600, under
 *   $XDG_DATA_HOME/qthost/dpapi/ (the machine key under
 *   $QTHOST_MACHINE_DATA_DIR or /var/lib/qthost). Blob layout, little-endian:
 *     "QDPB" | version 1 | scope (0 user, 1 machine) | 2 reserved |
 *     salt[16] | nonce[12] | description length (bytes) | description UTF-16LE |
 *     ciphertext | tag[16]
 *   Everything before the ciphertext, then the entropy's length and bytes, are
 *   the associated data, so the description and the entropy are authenticated.
 *
 * Life cycle
 *   Output buffers come from LocalAlloc-style malloc and are released with
 *   LocalFree, which wipes them first (the size is kept in front).
 *
 * Concurrency
 *   No shared state; the master key is created race-free (link of a complete
 *   temporary file) when several processes start at once.
 */
#include "winapi/dpapi.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winapi/crypt_internal.h"

namespace win {
namespace {

using crypt::SecureBytes;

constexpr BYTE kMagic[4] = {'Q', 'D', 'P', 'B'};
constexpr std::size_t kHeader = 4 + 4 + 16 + 12 + 4;  // up to the description
constexpr std::size_t kTag = 16;
constexpr std::size_t kMasterKeyLen = 32;

std::string userDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/qthost";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/qthost";
}

std::string machineDataDir() {
    if (const char* dir = std::getenv("QTHOST_MACHINE_DATA_DIR"); dir && *dir) return dir;
    return "/var/lib/qthost";
}

bool makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool readExact(const std::string& path, BYTE* out, std::size_t n) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, out + got, n - got);
        if (r <= 0) break;
        got += std::size_t(r);
    }
    BYTE extra;
    const bool exact = got == n && read(fd, &extra, 1) == 0;
    close(fd);
    return exact;
}

/// The master key of a scope, created on first use.
bool masterKey(bool machine, BYTE key[kMasterKeyLen]) {
    const std::string dir = (machine ? machineDataDir() : userDataDir()) + "/dpapi";
    const std::string path = dir + "/master.key";
    if (readExact(path, key, kMasterKeyLen)) return true;
    if (!makeDirs(dir)) return false;
    if (RAND_bytes(key, kMasterKeyLen) != 1) return false;
    static std::atomic<unsigned> serial{0};
    const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(serial++);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, key, kMasterKeyLen) == ssize_t(kMasterKeyLen) && fsync(fd) == 0;
    close(fd);
    const bool linked = written && link(temp.c_str(), path.c_str()) == 0;
    unlink(temp.c_str());
    if (linked) return true;
    OPENSSL_cleanse(key, kMasterKeyLen);
    return readExact(path, key, kMasterKeyLen);  // another process made it first
}

std::string machineId() {
    char buffer[64] = {};
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer - 1);
        close(fd);
        if (n > 0) return std::string(buffer, std::size_t(n));
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

/// The blob key: HKDF-SHA256(master, salt, info = label | machine id | uid).
bool blobKey(bool machine, const BYTE* salt, BYTE out[32]) {
    BYTE master[kMasterKeyLen];
    if (!masterKey(machine, master)) return false;
    std::string info = "qthost dpapi 1";
    info += '\0';
    info += machineId();
    if (!machine) {
        info += '\0';
        info += "uid=" + std::to_string(getuid());
    }
    EVP_KDF* kdf = EVP_KDF_fetch(crypt::libraryContext(), "HKDF", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, master, kMasterKeyLen),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<BYTE*>(salt), 16),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = ctx && EVP_KDF_derive(ctx, out, 32, params) == 1;
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    OPENSSL_cleanse(master, sizeof master);
    return ok;
}

void putDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
DWORD getDword(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

/// AES-256-GCM over data with the blob's associated data; out gets len bytes, tag 16.
bool gcm(bool encrypt, const BYTE key[32], const BYTE* nonce, const BYTE* aad, std::size_t aadLen,
         const DATA_BLOB* entropy, const BYTE* in, std::size_t len, BYTE* out, BYTE* tag) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(crypt::libraryContext(), "AES-256-GCM", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    BYTE lengthBytes[8] = {};
    const DWORD entropyLen = entropy && entropy->pbData ? entropy->cbData : 0;
    putDword(lengthBytes, entropyLen);
    bool ok =
        cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, key, nonce, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CipherUpdate(ctx, nullptr, &n, aad, int(aadLen)) == 1 &&
        EVP_CipherUpdate(ctx, nullptr, &n, lengthBytes, sizeof lengthBytes) == 1 &&
        (entropyLen == 0 || EVP_CipherUpdate(ctx, nullptr, &n, entropy->pbData, int(entropyLen)) == 1) &&
        (len == 0 || EVP_CipherUpdate(ctx, out, &n, in, int(len)) == 1);
    if (ok && !encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, kTag, tag) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, out + len, &n) == 1;
    if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, kTag, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return ok;
}

BYTE* localAlloc(std::size_t n) {
    auto* block = static_cast<std::size_t*>(std::malloc(sizeof(std::size_t) + (n ? n : 1)));
    if (!block) return nullptr;
    *block = n;
    return reinterpret_cast<BYTE*>(block + 1);
}

std::size_t descriptionBytes(const char16_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return 2 * n;
}

int libraryReferences = 0;
}  // namespace

void* LocalFree(void* memory) {
    if (memory) {
        auto* block = static_cast<std::size_t*>(memory) - 1;
        OPENSSL_cleanse(memory, *block);
        std::free(block);
    }
    return nullptr;
}

BOOL CryptProtectData(const DATA_BLOB* in, const char16_t* description, const DATA_BLOB* entropy, void*,
                      void*, DWORD flags, DATA_BLOB* out) {
    if (!in || !out || (in->cbData && !in->pbData) ||
        (flags & ~(CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool machine = flags & CRYPTPROTECT_LOCAL_MACHINE;
    const std::size_t descLen = descriptionBytes(description);
    const std::size_t total = kHeader + descLen + in->cbData + kTag;
    if (total > 0x7fffffff) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE* blob = localAlloc(total);
    if (!blob) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(blob, kMagic, 4);
    blob[4] = 1;
    blob[5] = machine ? 1 : 0;
    blob[6] = blob[7] = 0;
    BYTE* salt = blob + 8;
    BYTE* nonce = salt + 16;
    putDword(nonce + 12, DWORD(descLen));
    for (std::size_t i = 0; i < descLen / 2; ++i) {
        blob[kHeader + 2 * i] = BYTE(description[i]);
        blob[kHeader + 2 * i + 1] = BYTE(description[i] >> 8);
    }
    BYTE key[32];
    const std::size_t aadLen = kHeader + descLen;
    const bool ok = RAND_bytes(salt, 16 + 12) == 1 && blobKey(machine, salt, key) &&
                    gcm(true, key, nonce, blob, aadLen, entropy, in->pbData, in->cbData, blob + aadLen,
                        blob + aadLen + in->cbData);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        LocalFree(blob);
        SetLastError(NTE_FAIL);
        return FALSE;
    }
    out->cbData = DWORD(total);
    out->pbData = blob;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB* in, char16_t** description, const DATA_BLOB* entropy, void*, void*,
                        DWORD flags, DATA_BLOB* out) {
    if (description) *description = nullptr;
    if (!in || !out || (in->cbData && !in->pbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* blob = in->pbData;
    const std::size_t size = in->cbData;
    if (size < kHeader + kTag || std::memcmp(blob, kMagic, 4) != 0 || blob[4] != 1 || blob[5] > 1 ||
        blob[6] || blob[7]) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const bool machine = blob[5] == 1;
    const DWORD descLen = getDword(blob + kHeader - 4);
    if (descLen % 2 || descLen > size - kHeader - kTag) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    (void)flags;
    const std::size_t aadLen = kHeader + descLen;
    const std::size_t dataLen = size - aadLen - kTag;
    BYTE* data = localAlloc(dataLen);
    BYTE tag[kTag];
    std::memcpy(tag, blob + aadLen + dataLen, kTag);
    BYTE key[32];
    const bool ok = data && blobKey(machine, blob + 8, key) &&
                    gcm(false, key, blob + 24, blob, aadLen, entropy, blob + aadLen, dataLen, data, tag);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        LocalFree(data);
        SetLastError(data ? ERROR_INVALID_DATA : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (description) {
        auto* text = reinterpret_cast<char16_t*>(localAlloc(descLen + 2));
        if (text) {
            for (DWORD i = 0; i < descLen / 2; ++i)
                text[i] = char16_t(blob[kHeader + 2 * i] | blob[kHeader + 2 * i + 1] << 8);
            text[descLen / 2] = 0;
        }
        *description = text;
    }
    out->cbData = DWORD(dataLen);
    out->pbData = data;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void* LoadCryptoLibraryA(const char* name) {
    std::string lower;
    for (const char* p = name ? name : ""; *p; ++p)
        lower += char(std::tolower(static_cast<unsigned char>(*p)));
    if (lower != "crypt32" && lower != "crypt32.dll") {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++libraryReferences;
    SetLastError(ERROR_SUCCESS);
    return &libraryReferences;
}

void* GetCryptoProcAddress(void* module, const char* name) {
    if (module != &libraryReferences || !name) {
        SetLastError(module != &libraryReferences ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (std::strcmp(name, "CryptProtectData") == 0) return reinterpret_cast<void*>(&CryptProtectData);
    if (std::strcmp(name, "CryptUnprotectData") == 0) return reinterpret_cast<void*>(&CryptUnprotectData);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

}  // namespace win
