/*
 * CryptoAPI providers, key containers and random bytes.
 *
 * Overview
 *   CryptAcquireContextA hands out provider handles for the named providers
 *   (Base, Enhanced and Strong of type PROV_RSA_FULL, the RSA and AES provider
 *   of type PROV_RSA_AES), each with its algorithm list in the order
 *   PP_ENUMALGS_EX enumerates it and its default key lengths. A provider is
 *   either a verify context (no container) or bound to a key container.
 *
 * Implementation
 *   Providers are static tables. A key container is one file per name under
 *   $XDG_DATA_HOME/qthost/crypto/keys (machine containers under the machine
 *   data directory), named by the hex of its lower-cased name so that no name
 *   can reach another path. Its content (the exchange and signature key pairs
 *   as PRIVATEKEYBLOBs) is sealed with the layer's data protection, so keys
 *   are protected at rest. Creation links a complete temporary file into
 *   place, so CRYPT_NEWKEYSET gives NTE_EXISTS exactly once across processes.
 *   All OpenSSL work of the layer runs in one library context of its own with
 *   the default and legacy providers loaded (DES, RC2 and RC4 are legacy).
 *
 * Life cycle
 *   A provider handle owns its Provider; keys made from it keep it alive
 *   through shared_ptr, so releasing the context never leaves a key dangling.
 *   Containers live on disk until CRYPT_DELETEKEYSET.
 *
 * Concurrency
 *   The handle table locks itself; a Provider's mutex guards its enumeration
 *   position, a Container's mutex its key pairs and file.
 */
#include <fcntl.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "winapi/crypt_internal.h"
#include "winapi/dpapi.h"

namespace win {
namespace crypt {

// Both providers are loaded by name because loading one explicitly stops OpenSSL from falling back
// to the default provider by itself; with only "legacy" loaded, AES-256-GCM and HKDF could not be
// fetched from here. The function-local static is built once even if several threads arrive
// together, and it is never freed, so the pointer may be kept.
OSSL_LIB_CTX* libraryContext() {
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        OSSL_PROVIDER_load(ctx, "default");
        OSSL_PROVIDER_load(ctx, "legacy");
        return ctx;
    }();
    return context;
}

namespace {

constexpr DWORD kCipherProtocols = CRYPT_FLAG_PCT1 | CRYPT_FLAG_SSL2 | CRYPT_FLAG_SSL3 | CRYPT_FLAG_TLS1;
constexpr DWORD kHashProtocols = CRYPT_FLAG_PCT1 | CRYPT_FLAG_SSL2 | CRYPT_FLAG_SSL3 | CRYPT_FLAG_TLS1;
constexpr DWORD kSignProtocols = kCipherProtocols | CRYPT_FLAG_SIGNING;

// The SHA2 argument is pasted in front of SHA-1, so it must be empty or a list of entries that
// ends in a comma. The macro ends in a comma as well, which is why the tables write their next
// entry directly after it.
#define HASHES(SHA2)                                                                          \
    SHA2{CALG_SHA1, 160, 160, 160, kHashProtocols, "SHA-1", "Secure Hash Algorithm (SHA-1)"}, \
        {CALG_MD2, 128, 128, 128, 0, "MD2", "Message Digest 2 (MD2)"},                        \
        {CALG_MD4, 128, 128, 128, 0, "MD4", "Message Digest 4 (MD4)"},                        \
        {CALG_MD5, 128, 128, 128, kHashProtocols, "MD5", "Message Digest 5 (MD5)"},           \
        {CALG_SSL3_SHAMD5, 288, 288, 288, 0, "SSL3 SHAMD5", "SSL3 SHAMD5"},                   \
        {CALG_MAC, 0, 0, 0, 0, "MAC", "Message Authentication Code"},

// Fields run id, default, minimum and maximum length in bits, protocol flags, short name, long
// name. RC2 here defaults to 40 bits and allows 40 to 56; MAC and HMAC carry zeros for all three
// lengths. Reordering entries changes what callers see while enumerating.
const AlgInfo kBaseAlgs[] = {
    {CALG_RC2, 40, 40, 56, kCipherProtocols, "RC2", "RSA Data Security's RC2 block cipher"},
    {CALG_RC4, 40, 40, 56, kCipherProtocols, "RC4", "RSA Data Security's RC4 stream cipher"},
    {CALG_DES, 56, 56, 56, kCipherProtocols, "DES", "Data Encryption Standard (DES)"},
    HASHES(){CALG_RSA_SIGN, 512, 384, 16384, kSignProtocols, "RSA_SIGN", "RSA Signature"},
    {CALG_RSA_KEYX, 512, 384, 1024, kSignProtocols, "RSA_KEYX", "RSA Key Exchange"},
    {CALG_HMAC, 0, 0, 0, 0, "HMAC", "Hugo's MAC (HMAC)"},
};

// Differs from the base table in its defaults and limits (RC2 and RC4 default to 128 bits, RSA to
// 1024) and by adding the two triple DES entries.
const AlgInfo kEnhancedAlgs[] = {
    {CALG_RC2, 128, 40, 128, kCipherProtocols, "RC2", "RSA Data Security's RC2 block cipher"},
    {CALG_RC4, 128, 40, 128, kCipherProtocols, "RC4", "RSA Data Security's RC4 stream cipher"},
    {CALG_DES, 56, 56, 56, kCipherProtocols, "DES", "Data Encryption Standard (DES)"},
    {CALG_3DES_112, 112, 112, 112, kCipherProtocols, "3DES TWO KEY", "Two Key Triple DES"},
    {CALG_3DES, 168, 168, 168, kCipherProtocols, "3DES", "Three Key Triple DES"},
    HASHES(){CALG_RSA_SIGN, 1024, 384, 16384, kSignProtocols, "RSA_SIGN", "RSA Signature"},
    {CALG_RSA_KEYX, 1024, 384, 16384, kSignProtocols, "RSA_KEYX", "RSA Key Exchange"},
    {CALG_HMAC, 0, 0, 0, 0, "HMAC", "Hugo's MAC (HMAC)"},
};

#define SHA2_HASHES                                                                     \
    {CALG_SHA_256, 256, 256, 256, 0, "SHA-256", "Secure Hash Algorithm (SHA-256)"},     \
        {CALG_SHA_384, 384, 384, 384, 0, "SHA-384", "Secure Hash Algorithm (SHA-384)"}, \
        {CALG_SHA_512, 512, 512, 512, 0, "SHA-512", "Secure Hash Algorithm (SHA-512)"},

// The SHA-2 entries come before SHA-1 and the AES entries come last. Each AES entry has equal
// default, minimum and maximum, so the id alone fixes the key length.
const AlgInfo kAesAlgs[] = {
    {CALG_RC2, 128, 40, 128, kCipherProtocols, "RC2", "RSA Data Security's RC2 block cipher"},
    {CALG_RC4, 128, 40, 128, kCipherProtocols, "RC4", "RSA Data Security's RC4 stream cipher"},
    {CALG_DES, 56, 56, 56, kCipherProtocols, "DES", "Data Encryption Standard (DES)"},
    {CALG_3DES_112, 112, 112, 112, kCipherProtocols, "3DES TWO KEY", "Two Key Triple DES"},
    {CALG_3DES, 168, 168, 168, kCipherProtocols, "3DES", "Three Key Triple DES"},
    HASHES(SHA2_HASHES){CALG_RSA_SIGN, 1024, 384, 16384, kSignProtocols, "RSA_SIGN", "RSA Signature"},
    {CALG_RSA_KEYX, 1024, 384, 16384, kSignProtocols, "RSA_KEYX", "RSA Key Exchange"},
    {CALG_HMAC, 0, 0, 0, 0, "HMAC", "Hugo's MAC (HMAC)"},
    {CALG_AES_128, 128, 128, 128, CRYPT_FLAG_TLS1, "AES 128", "Advanced Encryption Standard (AES-128)"},
    {CALG_AES_192, 192, 192, 192, CRYPT_FLAG_TLS1, "AES 192", "Advanced Encryption Standard (AES-192)"},
    {CALG_AES_256, 256, 256, 256, CRYPT_FLAG_TLS1, "AES 256", "Advanced Encryption Standard (AES-256)"},
};

// Taking the array by reference lets the compiler deduce N, so the count follows the table when
// entries are added. Only a pointer to the table is stored, so it must have static storage.
template <std::size_t N>
constexpr ProviderInfo provider(const char* name, DWORD type, const AlgInfo (&algs)[N]) {
    return {name, type, algs, N};
}

// The first provider of each type is that type's default (an empty name).
const ProviderInfo kProviders[] = {
    provider(MS_STRONG_PROV_A, PROV_RSA_FULL, kEnhancedAlgs),
    provider(MS_ENHANCED_PROV_A, PROV_RSA_FULL, kEnhancedAlgs),
    provider(MS_DEF_PROV_A, PROV_RSA_FULL, kBaseAlgs),
    provider(MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, kAesAlgs),
    provider(MS_ENH_RSA_AES_PROV_XP_A, PROV_RSA_AES, kAesAlgs),
};

// ASCII case is ignored, as for container names. The unsigned char casts are needed because
// tolower is undefined for negative values.
bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one string has ended here, so the two are equal only if both have; a mere prefix
    // does not match.
    return *a == *b;
}

/// The provider of a name and type, or null with the error Windows gives.
const ProviderInfo* lookupProvider(const char* name, DWORD type, DWORD* error) {
    // Null and the empty string mean the same: take the first table entry of the requested type.
    // For PROV_RSA_FULL that is MS_STRONG_PROV_A, so the order of kProviders decides the default.
    const bool anyName = !name || !*name;
    bool typeKnown = false;
    for (const auto& info : kProviders) {
        typeKnown |= info.type == type;
        // A name that matches settles the search, whatever its type: asking for MS_DEF_PROV_A with
        // PROV_RSA_AES stops here with NTE_PROV_TYPE_NO_MATCH. An unknown name runs through the
        // whole table and gets NTE_KEYSET_NOT_DEF if some provider has the type, otherwise
        // NTE_PROV_TYPE_NOT_DEF.
        if (anyName ? info.type == type : sameName(info.name, name)) {
            if (info.type == type) return &info;
            *error = NTE_PROV_TYPE_NO_MATCH;
            return nullptr;
        }
    }
    *error = anyName || !typeKnown ? NTE_PROV_TYPE_NOT_DEF : NTE_KEYSET_NOT_DEF;
    return nullptr;
}

std::string dataDir(bool machine) {
    if (machine) {
        const char* dir = std::getenv("QTHOST_MACHINE_DATA_DIR");
        return dir && *dir ? dir : "/var/lib/qthost";
    }
    // A relative XDG_DATA_HOME is ignored, since the containers would then move with the working
    // directory; HOME is used instead. The data protection code picks its user directory by the
    // same rule, so keys and master key stay under one root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/qthost";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/qthost";
}

// Creates each prefix in turn: "/a/b" gives mkdir of "/a", then "/a/b". Starting at 1 skips the
// empty prefix before the leading slash, and the step where i equals the size handles the last
// component. EEXIST counts as success, which also covers another process creating the directory at
// the same moment; an existing directory keeps its mode.
bool makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

/// The container's file: the hex of its lower-cased name, so any name is a safe file name.
std::string containerPath(const std::string& name, bool machine) {
    static const char hex[] = "0123456789abcdef";
    std::string file;
    // "Key" becomes "6b6579": 'K' is lowered to 0x6b, whose high and low halves give '6' and 'b'.
    // Names that differ only in case therefore share one file.
    for (unsigned char c : name) {
        c = static_cast<unsigned char>(std::tolower(c));
        file += hex[c >> 4];
        file += hex[c & 15];
    }
    return dataDir(machine) + "/crypto/keys/" + file;
}

// Used when the caller names no container. The login name is copied into the returned string,
// since getpwuid's storage may be overwritten by a later call; a user without a passwd entry gets
// a name such as "uid1000".
std::string defaultContainerName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return "uid" + std::to_string(getuid());
}

// Binds the sealed content to the file's own name, so a container file copied over another one
// does not unseal. Only the last path component counts, so moving the whole data directory does
// not change the entropy. Changing this text would make existing containers unreadable.
std::string entropyFor(const std::string& path) {
    return "qthost key container " + path.substr(path.rfind('/') + 1);
}

// Writes a four-byte little-endian length, then the bytes: a field of 300 bytes starts 2c 01 00
// 00. An empty field is four zero bytes, so a new container with no key pairs seals eight bytes.
void putField(SecureBytes& out, const SecureBytes& field) {
    const DWORD n = DWORD(field.size());
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(n >> (8 * i)));
    out.insert(out.end(), field.begin(), field.end());
}

// The reverse of putField; moves p past the field on success. On failure p may already be past the
// length, so callers must give up rather than retry.
bool takeField(const BYTE*& p, const BYTE* end, SecureBytes& field) {
    if (end - p < 4) return false;
    const DWORD n = DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    p += 4;
    // Compares the length with the bytes left instead of computing p + n, which could run past the
    // buffer for a large n.
    if (DWORD(end - p) < n) return false;
    field.assign(p, p + n);
    p += n;
    return true;
}

/// The sealed file content of a container.
bool sealContainer(Container& c, std::vector<BYTE>& out) {
    SecureBytes plain;
    // The order, exchange before signature, is the file format; loadContainer reads the fields
    // back in the same order.
    putField(plain, c.exchange);
    putField(plain, c.signature);
    const std::string entropy = entropyFor(c.path);
    DATA_BLOB in{DWORD(plain.size()), plain.data()};
    // The const_cast only satisfies DATA_BLOB's pointer type; CryptProtectData reads the entropy
    // and does not write to it.
    DATA_BLOB ent{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
    DATA_BLOB sealed{};
    if (!CryptProtectData(&in, u"key container", &ent, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | (c.machine ? CRYPTPROTECT_LOCAL_MACHINE : 0), &sealed))
        return false;
    // The blob is copied out so that callers hold an ordinary vector, and the original goes back
    // through LocalFree, which matches the allocator CryptProtectData uses.
    out.assign(sealed.pbData, sealed.pbData + sealed.cbData);
    LocalFree(sealed.pbData);
    return true;
}

/// Writes a complete temporary file; then links it (create) or renames it (update).
bool writeFile(const std::string& path, const std::vector<BYTE>& data, bool create, DWORD* error) {
    static std::atomic<unsigned> serial{0};
    // Process id and serial keep the name distinct between processes and between threads. The
    // temporary file sits beside its target because link and rename work only within one
    // filesystem.
    const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(serial++);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno == EACCES || errno == EROFS ? NTE_PERM : NTE_FAIL;
        return false;
    }
    // The data is flushed before the file gets its final name, so that name is not given to
    // content still waiting to be written.
    bool ok = write(fd, data.data(), data.size()) == ssize_t(data.size()) && fsync(fd) == 0;
    close(fd);
    if (ok && create) {
        // link refuses an existing target where rename would replace it; that difference is what
        // separates create from update. errno is examined before the unlink below, which could
        // overwrite it. After a successful link the unlink removes only the temporary name, and
        // the content stays under path.
        ok = link(temp.c_str(), path.c_str()) == 0;
        *error = ok ? 0 : errno == EEXIST ? NTE_EXISTS : NTE_FAIL;
        unlink(temp.c_str());
    } else if (ok) {
        // rename swaps the new content in at once, so a reader sees either the old container or
        // the new one. It also uses up the temporary name, so cleanup is needed only on failure.
        ok = rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) unlink(temp.c_str());
        *error = ok ? 0 : NTE_FAIL;
    } else {
        unlink(temp.c_str());
        *error = NTE_FAIL;
    }
    return ok;
}

/// Opens an existing container; false with NTE_BAD_KEYSET when missing or unreadable.
bool loadContainer(Container& c) {
    const int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<BYTE> sealed;
    BYTE chunk[4096];
    // A read error ends the loop just as end of file does; the shortened blob then fails
    // authentication in CryptUnprotectData.
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) sealed.insert(sealed.end(), chunk, chunk + n);
    close(fd);
    const std::string entropy = entropyFor(c.path);
    DATA_BLOB in{DWORD(sealed.size()), sealed.data()};
    DATA_BLOB ent{DWORD(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
    DATA_BLOB plain{};
    // The scope is not passed here because CryptUnprotectData reads it from the blob itself; only
    // the entropy has to match the one used for sealing.
    if (!CryptUnprotectData(&in, nullptr, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain))
        return false;
    const BYTE* p = plain.pbData;
    const BYTE* end = p + plain.cbData;
    // Both fields must be there with nothing after them. The exchange slot may already be filled
    // when the signature field fails, so a container that did not load must be dropped, as
    // CryptAcquireContextA does.
    const bool ok = takeField(p, end, c.exchange) && takeField(p, end, c.signature) && p == end;
    LocalFree(plain.pbData);
    return ok;
}

// Lets a caller set the last error and return FALSE in one statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

// Returns null when this provider does not offer the algorithm. Limits belong to the provider as
// well as the id: CALG_RC4 allows at most 56 bits in the base table and 128 in the others.
const AlgInfo* ProviderInfo::find(ALG_ID id) const {
    for (std::size_t i = 0; i < count; ++i)
        if (algs[i].id == id) return &algs[i];
    return nullptr;
}

// Seals both slots and replaces the file, so the caller must hold the container's mutex, as
// persistKeyPair does. The last error is set only on failure.
bool Container::save() {
    std::vector<BYTE> sealed;
    DWORD error = NTE_FAIL;
    if (!sealContainer(*this, sealed) || !writeFile(path, sealed, false, &error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

// The returned shared_ptr keeps the Provider usable for the rest of the calling function even if
// another thread releases the handle meanwhile. Null means the handle is not a live provider
// handle.
std::shared_ptr<Provider> findProvider(HCRYPTPROV handle) {
    return HandleTable::instance().get<Provider>(handle, HandleKind::CryptProvider);
}

bool persistKeyPair(Provider& provider, ALG_ID alg, const SecureBytes& privateBlob) {
    // A verify context has no container, so there is nothing to store and this counts as success.
    if (!provider.container) return true;
    Container& c = *provider.container;
    std::lock_guard lock(c.mutex);
    // Only CALG_RSA_SIGN selects the signature slot; every other id lands in the exchange slot, so
    // callers must pass one of the RSA key ids.
    SecureBytes& slot = alg == CALG_RSA_SIGN ? c.signature : c.exchange;
    SecureBytes previous = slot;
    slot = privateBlob;
    if (c.save()) return true;
    slot = previous;  // the container keeps what it has on disk
    return false;
}

}  // namespace crypt

using namespace crypt;

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
    if (!phProv) return fail(ERROR_INVALID_PARAMETER);
    *phProv = 0;
    constexpr DWORD known =
        CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET | CRYPT_SILENT;
    // Unknown bits are refused rather than ignored. CRYPT_SILENT is accepted but changes nothing
    // below.
    if (dwFlags & ~known) return fail(NTE_BAD_FLAGS);
    DWORD error = 0;
    const ProviderInfo* info = lookupProvider(szProvider, dwProvType, &error);
    if (!info) return fail(error);

    auto provider = std::make_shared<Provider>();
    provider->info = info;
    // CRYPT_VERIFYCONTEXT covers several bits, so the whole mask is compared; a plain nonzero test
    // would also accept part of it.
    const bool verify = (dwFlags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT;
    if (verify) {
        if ((szContainer && *szContainer) || (dwFlags & (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET)))
            return fail(NTE_BAD_FLAGS);
    } else {
        const std::string name = szContainer && *szContainer ? szContainer : defaultContainerName();
        if (name.size() > 260) return fail(NTE_BAD_KEYSET_PARAM);
        auto container = std::make_shared<Container>();
        container->machine = dwFlags & CRYPT_MACHINE_KEYSET;
        // The path depends on both name and scope, so the same name with and without
        // CRYPT_MACHINE_KEYSET refers to two different containers. It has to be set before sealing
        // or loading, because the entropy is derived from it.
        container->path = containerPath(name, container->machine);
        if ((dwFlags & CRYPT_NEWKEYSET) && (dwFlags & CRYPT_DELETEKEYSET)) return fail(NTE_BAD_FLAGS);
        if (dwFlags & CRYPT_DELETEKEYSET) {
            // Deletion does not unseal the file, so a container whose content can no longer be
            // read can still be removed.
            if (unlink(container->path.c_str()) != 0)
                return fail(errno == ENOENT ? NTE_BAD_KEYSET : NTE_PERM);
            SetLastError(ERROR_SUCCESS);
            return TRUE;  // the handle stays 0, as on Windows
        }
        // A new container is written to disk with both key slots empty; persistKeyPair fills them
        // later.
        if (dwFlags & CRYPT_NEWKEYSET) {
            const std::string dir = container->path.substr(0, container->path.rfind('/'));
            std::vector<BYTE> sealed;
            // The directory must exist before writeFile opens its temporary file in it.
            if (!makeDirs(dir)) return fail(NTE_PERM);
            if (!sealContainer(*container, sealed)) return fail(NTE_FAIL);
            if (!writeFile(container->path, sealed, true, &error)) return fail(error);
        } else if (!loadContainer(*container)) {
            return fail(NTE_BAD_KEYSET);
        }
        provider->container = std::move(container);
    }
    // The handle is published last, so each failure above leaves *phProv at 0 and the provider is
    // freed on return.
    const Handle h = HandleTable::instance().add(HandleKind::CryptProvider, provider);
    if (!h) return fail(NTE_NO_MEMORY);
    *phProv = h;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    if (!findProvider(hProv)) return fail(NTE_BAD_UID);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    // Drops the table's reference only; a call already running on this provider holds its own and
    // can finish.
    HandleTable::instance().close(hProv, HandleKind::CryptProvider);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
    auto provider = findProvider(hProv);
    if (!provider) return fail(NTE_BAD_UID);
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    // The size protocol shared by the parameters below: a null pbData asks for the size and
    // succeeds, a short buffer gives ERROR_MORE_DATA with the size needed, and otherwise the value
    // is copied. *pdwDataLen ends up as the value's size in all three cases.
    auto give = [&](const void* value, DWORD size) -> BOOL {
        if (pbData && *pdwDataLen < size) {
            *pdwDataLen = size;
            return fail(ERROR_MORE_DATA);
        }
        if (pbData) std::memcpy(pbData, value, size);
        *pdwDataLen = size;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    };
    switch (dwParam) {
        case PP_ENUMALGS:
        case PP_ENUMALGS_EX: {
            if (dwFlags & ~CRYPT_FIRST) return fail(NTE_BAD_FLAGS);
            // Held until the case returns, so two threads enumerating through one handle cannot
            // read the same position and then both advance it.
            std::lock_guard lock(provider->mutex);
            // Both enumeration forms share this position, so switching between them continues the
            // list instead of restarting it.
            std::size_t& position = provider->enumPosition;
            if (dwFlags & CRYPT_FIRST) position = 0;
            // The position stays at the end, so further calls keep giving ERROR_NO_MORE_ITEMS
            // until one passes CRYPT_FIRST.
            if (position >= provider->info->count) return fail(ERROR_NO_MORE_ITEMS);
            const AlgInfo& alg = provider->info->algs[position];
            if (dwParam == PP_ENUMALGS_EX) {
                // Zeroed so that the bytes after each name are not stack leftovers when the whole
                // record is copied to the caller.
                PROV_ENUMALGS_EX record{};
                record.aiAlgid = alg.id;
                record.dwDefaultLen = alg.defaultLen;
                record.dwMinLen = alg.minLen;
                record.dwMaxLen = alg.maxLen;
                record.dwProtocols = alg.protocols;
                // The name lengths include the terminating zero.
                record.dwNameLen = DWORD(std::strlen(alg.name) + 1);
                std::memcpy(record.szName, alg.name, record.dwNameLen);
                record.dwLongNameLen = DWORD(std::strlen(alg.longName) + 1);
                std::memcpy(record.szLongName, alg.longName, record.dwLongNameLen);
                if (!give(&record, sizeof record)) return FALSE;
            } else {
#pragma pack(push, 1)
                // szName holds 20 bytes and the copy below is not bounded, so a short name in the
                // tables may have at most 19 characters. The longest now, "3DES TWO KEY", takes 13
                // with its terminator.
                struct {
                    ALG_ID aiAlgid;
                    DWORD dwBitLen, dwNameLen;
                    char szName[20];
                } record{};
#pragma pack(pop)
                record.aiAlgid = alg.id;
                record.dwBitLen = alg.defaultLen;
                record.dwNameLen = DWORD(std::strlen(alg.name) + 1);
                std::memcpy(record.szName, alg.name, record.dwNameLen);
                if (!give(&record, sizeof record)) return FALSE;
            }
            // Moves on only once a record has really been delivered: a size query or a short
            // buffer leaves the position alone, so the next call returns the same algorithm.
            if (pbData) ++position;
            return TRUE;
        }
        case PP_NAME: return give(provider->info->name, DWORD(std::strlen(provider->info->name) + 1));
        case PP_PROVTYPE: {
            const DWORD type = provider->info->type;
            return give(&type, sizeof type);
        }
        default: return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer) {
    if (!findProvider(hProv)) return fail(NTE_BAD_UID);
    if (dwLen && !pbBuffer) return fail(ERROR_INVALID_PARAMETER);
    // The provider handle is only checked; the bytes come from the layer's shared library context.
    // A zero length succeeds without touching the buffer, which may then be null.
    if (dwLen && RAND_bytes_ex(libraryContext(), pbBuffer, dwLen, 0) != 1) return fail(NTE_FAIL);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
