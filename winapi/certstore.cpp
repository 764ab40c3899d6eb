// Certificate stores and contexts (see certstore.h).
#include "winapi/certstore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace win {

/// A store: the certificates read from its directory when it was opened.
class CertStore {
public:
    std::vector<PCCERT_CONTEXT> certificates;  // one reference each
    std::weak_ptr<CertStore> self;
    // Each listed context holds a storeRef, which keeps this destructor from running while the
    // list is filled. CertCloseStore therefore empties the list first.
    ~CertStore() {
        for (PCCERT_CONTEXT c : certificates) CertFreeCertificateContext(c);
    }
};

namespace {

// Guards the openStores vector alone. CertFindCertificateInStore reads a store's list without it,
// so a store must not be closed while another thread searches it.
std::mutex openStoresMutex;
// Stores handed out by CertOpenStore, owned here until CertCloseStore; the
// contexts they hold keep them alive beyond that through storeRef.
std::vector<std::shared_ptr<CertStore>> openStores;

// The name is appended unchanged, so callers check it first. A variable set to an empty string
// counts as unset, and the result is empty when a user store has neither XDG_CONFIG_HOME nor HOME
// to start from.
std::string storeDirectory(bool machine, const std::string& name) {
    if (const char* root = std::getenv("QTHOST_CERTSTORE_DIR"); root && *root)
        return std::string(root) + (machine ? "/machine/" : "/user/") + name;
    if (machine) return "/etc/qthost/certstores/" + name;
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        return {};
    return config + "/qthost/certstores/" + name;
}

// Returns an empty string for a file that cannot be opened, is not a regular file or has 1 MiB or
// more. The status comes from the open descriptor, so the mode that loadStoreFile tests belongs to
// the same file as the bytes.
std::string readFile(const std::string& path, struct stat* info) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string data;
    if (fstat(fileno(f), info) == 0 && S_ISREG(info->st_mode) && info->st_size < (1 << 20)) {
        data.resize(size_t(info->st_size));
        // The second resize trims the buffer to what fread delivered, in case the file shrank
        // after fstat.
        data.resize(std::fread(data.data(), 1, data.size(), f));
    }
    std::fclose(f);
    return data;
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    return strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

/// Says once a process, on standard error, that the private key in `path`
/// is left out because others may read the file: otherwise credentials for
/// its certificate fail just as for a subject no store holds.
void reportReadableKey(const std::string& path, mode_t mode) {
    static std::mutex mutex;
    static auto* reported = new std::set<std::string>;  // never destroyed: stores open until the end
    std::lock_guard lock(mutex);
    // insert reports false for a path already in the set, so the message appears once for each
    // path, not each time a store is opened.
    if (!reported->insert(path).second) return;
    std::fprintf(stderr,
                 "qthost: the private key in certificate store file %s is skipped: others can read the file "
                 "(mode %04o; chmod 600 it)\n",
                 path.c_str(), unsigned(mode & 07777));
}

/// Reads one store file; null when it holds no certificate.
PCCERT_CONTEXT loadStoreFile(const std::string& path) {
    struct stat info {};
    const std::string data = readFile(path, &info);
    if (data.empty()) return nullptr;
    // A private key readable by anyone but its owner is not used.
    const bool keyAllowed = (info.st_mode & 077) == 0;
    // Whichever branch runs leaves one reference in each of these, released at the end of the
    // function. A file with another extension leaves them null and so gives no context.
    X509* leaf = nullptr;
    EVP_PKEY* key = nullptr;
    STACK_OF(X509)* extra = nullptr;
    if (endsWith(path, ".p12") || endsWith(path, ".pfx")) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
        PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(data.size()));
        if (p12) {
            // PKCS#12 derives different keys from an empty password and from no password, so both
            // are tried.
            if (!PKCS12_parse(p12, "", &key, &leaf, &extra)) PKCS12_parse(p12, nullptr, &key, &leaf, &extra);
            PKCS12_free(p12);
        }
    } else if (endsWith(path, ".pem") || endsWith(path, ".crt")) {
        // Certificates and the key in any order: the first certificate is the
        // store's entry, the others its chain.
        BIO* bio = BIO_new_mem_buf(data.data(), int(data.size()));
        STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        extra = sk_X509_new_null();
        for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
            X509_INFO* item = sk_X509_INFO_value(infos, i);
            if (item->x509) {
                // The infos stack drops its own references when it is freed below, so leaf and the
                // entries of extra each need one that outlasts it.
                X509_up_ref(item->x509);
                if (!leaf)
                    leaf = item->x509;
                else
                    sk_X509_push(extra, item->x509);
            }
            // An encrypted key can be present without a decoded dec_pkey; it is passed over. The
            // first decoded key wins.
            if (item->x_pkey && item->x_pkey->dec_pkey && !key) {
                key = item->x_pkey->dec_pkey;
                EVP_PKEY_up_ref(key);
            }
        }
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }
    ERR_clear_error();
    PCCERT_CONTEXT context = nullptr;
    if (leaf) {
        if (key && !keyAllowed) reportReadableKey(path, info.st_mode);
        // A key that others may read, or that does not belong to the leaf, is dropped, but the
        // certificate is still listed without it. Mode 0640 masked with 077 leaves 040 and is
        // refused; 0600 leaves 0 and passes.
        if (key && (!keyAllowed || X509_check_private_key(leaf, key) != 1)) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
        std::vector<X509*> chain;
        for (int i = 0; extra && i < sk_X509_num(extra); ++i) chain.push_back(sk_X509_value(extra, i));
        context = CreateCertificateContextFromX509(leaf, key, chain);
    }
    ERR_clear_error();
    X509_free(leaf);
    EVP_PKEY_free(key);
    sk_X509_pop_free(extra, X509_free);
    return context;
}

// The returned handle is a plain pointer; the entry in openStores is what owns the store. Files
// that yield no certificate are left out, and a directory that cannot be opened for any reason
// counts as empty.
HCERTSTORE openDirectoryStore(bool machine, const std::string& name) {
    const std::string dir = storeDirectory(machine, name);
    if (dir.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto store = std::make_shared<CertStore>();
    store->self = store;
    // A missing store directory is an empty store, as an empty MY store is on Windows.
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
        // readdir gives no fixed order, and searches return matches in list order. Sorting makes
        // that order repeatable, though bytewise: 10.pem comes before 2.pem.
        std::sort(names.begin(), names.end());
        for (const std::string& file : names)
            if (PCCERT_CONTEXT c = loadStoreFile(dir + "/" + file)) {
                // The context is changed here before any caller can see it. storeRef closes a
                // cycle between store and context that lasts until CertCloseStore.
                auto* mutableContext = const_cast<CERT_CONTEXT*>(c);
                mutableContext->hCertStore = store.get();
                mutableContext->storeRef = store;
                store->certificates.push_back(c);
            }
    }
    // Contexts point back at their store: break the cycle when the store closes.
    std::lock_guard lock(openStoresMutex);
    openStores.push_back(store);
    SetLastError(ERROR_SUCCESS);
    return store.get();
}

std::string lowerAscii(std::string s) {
    // tolower is undefined for negative values, which the bytes of non-ASCII UTF-8 are where char
    // is signed.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// Does any attribute value of the name contain `needle` (case-insensitive)?
bool nameContains(const X509_NAME* name, const std::string& needle) {
    // Each attribute is searched by itself, so a needle cannot span two of them. An empty needle
    // matches any name with at least one convertible attribute.
    const std::string lowered = lowerAscii(needle);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, value);
        if (n < 0) continue;
        const std::string text = lowerAscii(std::string(reinterpret_cast<char*>(utf8), size_t(n)));
        OPENSSL_free(utf8);
        if (text.find(lowered) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// The new context starts with one reference, which the caller must release with
// CertFreeCertificateContext. The caller also keeps its own references to the certificate, key and
// chain.
PCCERT_CONTEXT CreateCertificateContextFromX509(X509* x509, EVP_PKEY* key, const std::vector<X509*>& chain) {
    if (!x509) return nullptr;
    auto* c = new CERT_CONTEXT;
    X509_up_ref(x509);
    c->x509 = x509;
    if (key) {
        EVP_PKEY_up_ref(key);
        c->privateKey = key;
    }
    for (X509* extra : chain) {
        X509_up_ref(extra);
        c->chain.push_back(extra);
    }
    // With a null pointer i2d_X509 allocates the buffer itself, which is why
    // CertFreeCertificateContext releases it with OPENSSL_free.
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(x509, &der);
    c->pbCertEncoded = derLength > 0 ? der : nullptr;
    c->cbCertEncoded = derLength > 0 ? DWORD(derLength) : 0;

    const X509_NAME* subject = X509_get_subject_name(x509);
    const unsigned char* subjectDer = nullptr;
    size_t subjectLength = 0;
    if (X509_NAME_get0_der(subject, &subjectDer, &subjectLength))
        c->subjectDer.assign(reinterpret_cast<const char*>(subjectDer), subjectLength);
    const X509_PUBKEY* publicKey = X509_get_X509_PUBKEY(x509);
    const unsigned char* bits = nullptr;
    int bitsLength = 0;
    X509_ALGOR* algorithm = nullptr;
    if (X509_PUBKEY_get0_param(nullptr, &bits, &bitsLength, &algorithm, publicKey)) {
        // For an RSA key these bits are the PKCS#1 public key, the input that CryptDecodeObject
        // expects. They are copied because OpenSSL only lends them.
        c->publicKeyBits.assign(reinterpret_cast<const char*>(bits), size_t(bitsLength));
        const ASN1_OBJECT* oid = nullptr;
        X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
        char text[128];
        if (oid && OBJ_obj2txt(text, sizeof text, oid, 1) > 0) c->algorithmOid = text;
    }
    // The version is zero-based, so an X.509 v3 certificate gives 2.
    c->info.dwVersion = DWORD(X509_get_version(x509));
    c->info.Subject.cbData = DWORD(c->subjectDer.size());
    // The info fields point into the context's own strings, so those strings must not be modified
    // once these pointers are set.
    c->info.Subject.pbData = reinterpret_cast<BYTE*>(c->subjectDer.data());
    c->info.SubjectPublicKeyInfo.Algorithm.pszObjId = c->algorithmOid.c_str();
    c->info.SubjectPublicKeyInfo.PublicKey.cbData = DWORD(c->publicKeyBits.size());
    c->info.SubjectPublicKeyInfo.PublicKey.pbData = reinterpret_cast<BYTE*>(c->publicKeyBits.data());
    c->pCertInfo = &c->info;
    return c;
}

HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV_LEGACY, const char* storeName) {
    // The name becomes the last component of a path, so a slash or the name .. would lead out of
    // the store root.
    if (!storeName || !*storeName || std::strchr(storeName, '/') || std::strcmp(storeName, "..") == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return openDirectoryStore(false, storeName);
}

HCERTSTORE CertOpenStore(LPCSTR storeProvider, DWORD, HCRYPTPROV_LEGACY, DWORD flags, const void* parameter) {
    if (storeProvider != CERT_STORE_PROV_SYSTEM_W || !parameter) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string name;
    for (const char16_t* p = static_cast<const char16_t*>(parameter); *p; ++p) {
        // Only ASCII is accepted, which makes the narrowing to char below lossless.
        if (*p >= 0x80 || *p == '/') {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        name.push_back(char(*p));
    }
    // These bits choose the store location and the other flags are ignored: 0x00024000 still
    // selects the machine store.
    const DWORD location = flags & 0x00FF0000;
    if (name.empty() || name == ".." ||
        (location != CERT_SYSTEM_STORE_LOCAL_MACHINE && location != CERT_SYSTEM_STORE_CURRENT_USER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return openDirectoryStore(location == CERT_SYSTEM_STORE_LOCAL_MACHINE, name);
}

BOOL CertCloseStore(HCERTSTORE store, DWORD) {
    std::shared_ptr<CertStore> doomed;
    {
        std::lock_guard lock(openStoresMutex);
        // The handle is only compared, not dereferenced, so a second close of the same store fails
        // with ERROR_INVALID_HANDLE.
        auto it = std::find_if(openStores.begin(), openStores.end(),
                               [&](const auto& s) { return s.get() == store; });
        if (it == openStores.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        doomed = std::move(*it);
        openStores.erase(it);
    }
    // The store's own references to its contexts go now; contexts the caller
    // still holds keep what they need through their own reference.
    std::vector<PCCERT_CONTEXT> held;
    // Releasing the last context can destroy the store, so the list is moved out before the loop
    // walks it. If the caller still holds one of two contexts, the other is deleted here and the
    // store lives until the caller releases its own.
    held.swap(doomed->certificates);
    doomed.reset();
    for (PCCERT_CONTEXT c : held) CertFreeCertificateContext(c);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD, DWORD, DWORD findType,
                                          const void* findParameter, PCCERT_CONTEXT previous) {
    PCCERT_CONTEXT found = nullptr;
    if (!store || findType != CERT_FIND_SUBJECT_STR_A || !findParameter) {
        SetLastError(store ? DWORD(ERROR_NOT_SUPPORTED) : DWORD(ERROR_INVALID_HANDLE));
    } else {
        const std::string needle = static_cast<const char*>(findParameter);
        auto& list = store->certificates;
        auto it = list.begin();
        if (previous) {
            // The search resumes just after previous; if that context is not in this store,
            // nothing is found.
            it = std::find(list.begin(), list.end(), previous);
            if (it != list.end()) ++it;
        }
        for (; it != list.end(); ++it)
            if (nameContains(X509_get_subject_name((*it)->x509), needle)) {
                // The caller gets a reference separate from the list's, so the result outlives
                // CertCloseStore.
                found = CertDuplicateCertificateContext(*it);
                break;
            }
        SetLastError(found ? ERROR_SUCCESS : DWORD(CRYPT_E_NOT_FOUND));
    }
    // Released on every path, errors included, and only after the search has used it. A caller
    // that loops by passing each result back frees a context itself only when it stops early.
    if (previous) CertFreeCertificateContext(previous);
    return found;
}

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT context) {
    // Relaxed order is enough because the caller already holds a reference, so the count cannot
    // reach zero meanwhile.
    if (context) const_cast<CERT_CONTEXT*>(context)->references.fetch_add(1, std::memory_order_relaxed);
    return context;
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT context) {
    if (!context) return TRUE;
    auto* c = const_cast<CERT_CONTEXT*>(context);
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier use of the context visible before it is
    // torn down.
    if (c->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return TRUE;
    X509_free(c->x509);
    EVP_PKEY_free(c->privateKey);
    for (X509* x : c->chain) X509_free(x);
    OPENSSL_free(c->pbCertEncoded);
    // A store that lives only through this context goes with it; its own
    // list no longer holds this context at that point.
    std::shared_ptr<CertStore> store = std::move(c->storeRef);
    // The local store reference is dropped on return, after the context is gone, so a store ending
    // here is not destroyed in the middle of this delete.
    delete c;
    return TRUE;
}

}  // namespace win
