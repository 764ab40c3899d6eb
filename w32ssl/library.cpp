// _w32ssl: the security library, credentials and certificates.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "w32ssl/state.h"

using namespace win;
using w32::handleArg;
using w32::int32Arg;
using w32::textArg;

namespace w32ssl {
namespace {

std::atomic<PSecurityFunctionTableA> functionTable{nullptr};
HSECURITYLIB library = nullptr;

std::mutex userStoreMutex;
HCERTSTORE cachedUserStore = nullptr;  // the user's "MY", opened by the first client credentials

/// The first certificate of the chosen "MY" store whose subject contains `subject`.
PCCERT_CONTEXT findBySubject(const std::string& subject, bool machine) {
    if (subject.empty()) return nullptr;
    HCERTSTORE store =
        machine ? CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, u"MY")
                : CertOpenSystemStoreA(0, "MY");
    if (!store) return nullptr;
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_A,
                                                      subject.c_str(), nullptr);
    CertCloseStore(store, 0);
    return found;
}

/// Acquires Schannel credentials with one certificate (or none), the given
/// algorithms (none: the package's defaults), protocols and flags.
SECURITY_STATUS acquireCredentials(PSecurityFunctionTableA table, ULONG direction, PCCERT_CONTEXT cert,
                                   ALG_ID* algorithms, DWORD count, DWORD protocols, DWORD flags,
                                   CredHandle* handle) {
    SCHANNEL_CRED cred;
    cred.cCreds = cert ? 1 : 0;
    cred.paCred = cert ? &cert : nullptr;
    cred.cSupportedAlgs = count;
    cred.palgSupportedAlgs = count ? algorithms : nullptr;
    cred.grbitEnabledProtocols = protocols;
    cred.dwFlags = flags;
    return table->AcquireCredentialsHandleA(nullptr, UNISP_NAME_A, direction, nullptr, &cred, nullptr,
                                            nullptr, handle, nullptr);
}

PyObject* credentialsResult(const CredHandle& handle, SECURITY_STATUS status, DWORD protocols) {
    if (status != SEC_E_OK) {
        SetLastError(DWORD(status));
        Py_RETURN_NONE;
    }
    auto record = std::make_shared<CredentialsRecord>();
    record->handle = handle;
    record->legacyProtocols = protocols & (SP_PROT_TLS1_SERVER | SP_PROT_TLS1_CLIENT | SP_PROT_TLS1_1_SERVER |
                                           SP_PROT_TLS1_1_CLIENT);
    return newRecord(HandleKind::Credentials, std::move(record));
}

/// The certificate context of a connection (remote or local), or null.
PCCERT_CONTEXT connectionCertificate(Handle contextHandle, bool remote) {
    PSecurityFunctionTableA table = functions();
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    if (!table || !context) return nullptr;
    PCCERT_CONTEXT cert = nullptr;
    const SECURITY_STATUS status = table->QueryContextAttributesA(
        &context->handle, remote ? SECPKG_ATTR_REMOTE_CERT_CONTEXT : SECPKG_ATTR_LOCAL_CERT_CONTEXT, &cert);
    if (status != SEC_E_OK) {
        SetLastError(DWORD(status));
        return nullptr;
    }
    return cert;
}

}  // namespace

PSecurityFunctionTableA functions() { return functionTable.load(std::memory_order_acquire); }
void setFunctions(PSecurityFunctionTableA table) { functionTable.store(table, std::memory_order_release); }

std::mutex& recordLock() {
    static std::mutex lock;
    return lock;
}

CredentialsRecord::~CredentialsRecord() {
    if (PSecurityFunctionTableA table = functions())
        table->FreeCredentialsHandle(&handle);
    else
        FreeCredentialsHandle(&handle);  // the package outlives the table the module forgot
}

ContextRecord::~ContextRecord() {
    if (empty()) return;
    if (PSecurityFunctionTableA table = functions())
        table->DeleteSecurityContext(&handle);
    else
        DeleteSecurityContext(&handle);
}

PyObject* raiseIOError(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PyErr_SetString(PyExc_OSError, text);
    return nullptr;
}

}  // namespace w32ssl

using namespace w32ssl;

W32_FUNCTION(w32ssl, LoadSecurityLibrary) {
    (void)self;
    if (!w32::parseArgs(args, ":LoadSecurityLibrary")) return nullptr;
    recordLock();  // ready from here on, whatever follows
    const SecurityPlatformVersion version = GetSecurityPlatformVersion();
    const char* name = nullptr;
    if (version.platformId == 2)
        name = version.major == 4 ? "Security.dll" : version.major > 4 ? "Secur32.dll" : nullptr;
    else if (version.platformId == 1)
        name = "Secur32.dll";
    if (!name) return PyLong_FromLong(0);
    HSECURITYLIB loaded = LoadSecurityLibraryA(name);
    if (!loaded) return PyLong_FromLong(0);
    library = loaded;
    using InitSecurityInterface = PSecurityFunctionTableA (*)();
    auto init = reinterpret_cast<InitSecurityInterface>(
        GetSecurityLibraryProcAddress(loaded, "InitSecurityInterfaceA"));
    if (!init) return PyLong_FromLong(0);
    PSecurityFunctionTableA table = init();
    setFunctions(table);
    return PyLong_FromLong(table ? 1 : 0);
}

W32_FUNCTION(w32ssl, UnloadSecurityLibrary) {
    (void)self;
    if (!w32::parseArgs(args, ":UnloadSecurityLibrary")) return nullptr;
    {
        std::lock_guard lock(userStoreMutex);
        if (cachedUserStore) CertCloseStore(cachedUserStore, 0);
        cachedUserStore = nullptr;
    }
    if (library) FreeSecurityLibrary(library);
    library = nullptr;
    setFunctions(nullptr);
    Py_RETURN_NONE;
}

W32_FUNCTION(w32ssl, Win32CreateClientCredentials) {
    (void)self;
    std::string subject;
    std::int32_t protocols, algorithm1, algorithm2;
    if (!w32::parseArgs(args, "O&O&O&O&:Win32CreateClientCredentials", textArg, &subject, int32Arg,
                        &protocols, int32Arg, &algorithm1, int32Arg, &algorithm2))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    if (!table) Py_RETURN_NONE;
    CredHandle handle;
    SECURITY_STATUS status = SEC_E_NO_CREDENTIALS;
    Py_BEGIN_ALLOW_THREADS PCCERT_CONTEXT cert = nullptr;
    bool ready;
    {
        std::lock_guard lock(userStoreMutex);
        if (!cachedUserStore) cachedUserStore = CertOpenSystemStoreA(0, "MY");
        ready = cachedUserStore != nullptr;
        if (ready && !subject.empty()) {
            cert = CertFindCertificateInStore(cachedUserStore, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_A,
                                              subject.c_str(), nullptr);
            ready = cert != nullptr;
        }
    }
    if (ready) {
        ALG_ID algorithms[2];
        DWORD count = 0;
        if (algorithm1) algorithms[count++] = ALG_ID(algorithm1);
        if (algorithm2) algorithms[count++] = ALG_ID(algorithm2);
        status = acquireCredentials(table, SECPKG_CRED_OUTBOUND, cert, algorithms, count, DWORD(protocols),
                                    SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_MANUAL_CRED_VALIDATION, &handle);
        CertFreeCertificateContext(cert);
    }
    Py_END_ALLOW_THREADS return credentialsResult(handle, status, DWORD(protocols));
}

W32_FUNCTION(w32ssl, Win32CreateServerCredentials) {
    (void)self;
    std::int32_t protocols, cipher, machine;
    std::string subject;
    if (!w32::parseArgs(args, "O&O&O&O&:Win32CreateServerCredentials", int32Arg, &protocols, int32Arg,
                        &cipher, textArg, &subject, int32Arg, &machine))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    if (!table) Py_RETURN_NONE;
    CredHandle handle;
    SECURITY_STATUS status = SEC_E_NO_CREDENTIALS;
    Py_BEGIN_ALLOW_THREADS PCCERT_CONTEXT cert = findBySubject(subject, machine != 0);
    if (cert) {
        // 3DES and RC4 are asked for by name; the package refuses both (no such
        // suites here, and RC4 is never offered), so such credentials fail.
        ALG_ID algorithms[2] = {0, 0};
        DWORD count = 0;
        if (DWORD(cipher) == CALG_3DES) algorithms[0] = CALG_3DES, algorithms[1] = CALG_SHA1, count = 2;
        if (DWORD(cipher) == CALG_RC4) algorithms[0] = CALG_RC4, algorithms[1] = CALG_MD5, count = 2;
        status = acquireCredentials(table, SECPKG_CRED_INBOUND, cert, algorithms, count, DWORD(protocols), 0,
                                    &handle);
        CertFreeCertificateContext(cert);
    }
    Py_END_ALLOW_THREADS return credentialsResult(handle, status, DWORD(protocols));
}

W32_FUNCTION(w32ssl, DeleteThenFreeCredentialsHandle) {
    (void)self;
    Handle handle;
    if (!w32::parseArgs(args, "O&:DeleteThenFreeCredentialsHandle", handleArg, &handle)) return nullptr;
    if (!HandleTable::instance().close(handle, HandleKind::Credentials)) SetLastError(ERROR_INVALID_HANDLE);
    Py_RETURN_NONE;
}

W32_FUNCTION(w32ssl, IsCertificateInStore) {
    (void)self;
    std::string subject;
    std::int32_t machine;
    if (!w32::parseArgs(args, "O&O&:IsCertificateInStore", textArg, &subject, int32Arg, &machine))
        return nullptr;
    PCCERT_CONTEXT found = findBySubject(subject, machine != 0);
    CertFreeCertificateContext(found);
    return PyLong_FromLong(found ? 1 : 0);
}

W32_FUNCTION(w32ssl, GetCertificateContext) {
    (void)self;
    Handle context;
    std::int32_t remote;
    if (!w32::parseArgs(args, "O&O&:GetCertificateContext", handleArg, &context, int32Arg, &remote))
        return nullptr;
    PCCERT_CONTEXT cert = connectionCertificate(context, remote != 0);
    if (!cert) Py_RETURN_NONE;
    auto record = std::make_shared<CertificateRecord>();
    record->context = cert;
    return newRecord(HandleKind::CertContext, std::move(record));
}

W32_FUNCTION(w32ssl, FreeCertificateContext) {
    (void)self;
    Handle handle;
    if (!w32::parseArgs(args, "O&:FreeCertificateContext", handleArg, &handle)) return nullptr;
    // The release itself never fails; only an unknown context is refused.
    const bool released = HandleTable::instance().close(handle, HandleKind::CertContext);
    if (!released) SetLastError(ERROR_INVALID_HANDLE);
    return PyLong_FromLong(released ? 0 : 1);
}

W32_FUNCTION(w32ssl, GetCertificatePublicKey) {
    (void)self;
    Handle context;
    int remote;
    if (!w32::parseArgs(args, "O&i:GetPublicKey", handleArg, &context, &remote)) return nullptr;
    PCCERT_CONTEXT cert = connectionCertificate(context, remote != 0);
    if (!cert) Py_RETURN_NONE;
    const CRYPT_BIT_STRING_BLOB& key = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
    DWORD size = 0;
    std::vector<BYTE> blob;
    bool ok = CryptDecodeObject(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData,
                                key.cbData, 0, nullptr, &size) &&
              size >= 20;
    if (ok) {
        blob.resize(size);
        ok = CryptDecodeObject(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData,
                               key.cbData, 0, blob.data(), &size);
    }
    CertFreeCertificateContext(cert);
    if (!ok) Py_RETURN_NONE;
    // The public exponent, then bit length / 8 bytes of modulus, both little-endian.
    const std::uint32_t bits = std::uint32_t(blob[12]) | std::uint32_t(blob[13]) << 8 |
                               std::uint32_t(blob[14]) << 16 | std::uint32_t(blob[15]) << 24;
    const size_t modulus = std::min<size_t>(bits / 8, size - 20);
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(blob.data() + 16),
                                     Py_ssize_t(4 + modulus));
}

W32_FUNCTION(w32ssl, GetCertificateSubject) {
    (void)self;
    Handle context;
    int remote;
    if (!w32::parseArgs(args, "O&i:GetSubject", handleArg, &context, &remote)) return nullptr;
    PCCERT_CONTEXT cert = connectionCertificate(context, remote != 0);
    if (!cert) Py_RETURN_NONE;
    const CERT_NAME_BLOB* name = &cert->pCertInfo->Subject;
    const DWORD needed = CertNameToStrA(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, nullptr, 0);
    std::string text(needed, '\0');
    const DWORD written =
        needed > 1 ? CertNameToStrA(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, text.data(), needed) : 0;
    CertFreeCertificateContext(cert);
    if (written <= 1) Py_RETURN_NONE;
    return PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(written - 1), "surrogateescape");
}
