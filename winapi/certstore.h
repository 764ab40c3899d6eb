/*
 * Certificate stores, certificate contexts, names, key blobs and the SSL chain
 * policy: the part of crypt32 that the TLS module uses.
 *
 * Overview
 *   A system store "MY" (the user's or the machine's) is a directory of files,
 *   each holding one certificate and usually its private key: PEM (certificate
 *   first, then its private key and any chain certificates) or PKCS#12 with an
 *   empty password. A certificate context is the Windows-shaped view of one
 *   certificate (encoded bytes, subject name, subject public key) plus what
 *   the TLS layer needs of it (the OpenSSL certificate, key and chain).
 *
 * Implementation
 *   Stores are read when opened; contexts are reference counted
 *   (CertDuplicateCertificateContext / CertFreeCertificateContext). The chain
 *   engine is one X509_STORE made once per process from the system trust
 *   store plus the CA file named by QTHOST_TLS_CA_FILE; the SSL policy then
 *   checks the server name with X509_check_host / X509_check_ip_asc.
 *
 * Store locations
 *   user:    $XDG_CONFIG_HOME/qthost/certstores/<name>  (~/.config/qthost/…)
 *   machine: /etc/qthost/certstores/<name>
 *   QTHOST_CERTSTORE_DIR=<dir> moves both to <dir>/user/<name> and
 *   <dir>/machine/<name> (tests). A private key is only taken from a file
 *   that its owner alone may read (mode 0600 or stricter).
 *
 * Life cycle
 *   The caller owns stores (CertCloseStore), contexts (CertFreeCertificateContext)
 *   and chains (CertFreeCertificateChain). A context keeps its store alive.
 *
 * Concurrency
 *   Contexts are immutable after creation and may be shared between threads;
 *   their reference count is atomic. The chain engine is built once, under
 *   a call_once.
 */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "winapi/base.h"
#include "winapi/wincrypt.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_store_st X509_STORE;

namespace win {

using LPCSTR = const char*;
using HCRYPTPROV_LEGACY = std::uintptr_t;

constexpr DWORD X509_ASN_ENCODING = 0x00000001;
constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;

constexpr HRESULT CRYPT_E_NOT_FOUND = HRESULT(0x80092004);
constexpr HRESULT CRYPT_E_ASN1_BADTAG = HRESULT(0x8009310B);
constexpr HRESULT CRYPT_E_REVOKED = HRESULT(0x80092010);
constexpr HRESULT CERT_E_EXPIRED = HRESULT(0x800B0101);
constexpr HRESULT CERT_E_UNTRUSTEDROOT = HRESULT(0x800B0109);
constexpr HRESULT CERT_E_CHAINING = HRESULT(0x800B010A);
constexpr HRESULT CERT_E_CN_NO_MATCH = HRESULT(0x800B010F);
constexpr HRESULT CERT_E_WRONG_USAGE = HRESULT(0x800B0110);
constexpr HRESULT TRUST_E_CERT_SIGNATURE = HRESULT(0x80096004);

struct CRYPT_DATA_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
};
using CERT_NAME_BLOB = CRYPT_DATA_BLOB;

struct CRYPT_BIT_STRING_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
    DWORD cUnusedBits = 0;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
    const char* pszObjId = nullptr;
    CRYPT_DATA_BLOB Parameters;
};

struct CERT_PUBLIC_KEY_INFO {
    CRYPT_ALGORITHM_IDENTIFIER Algorithm;
    CRYPT_BIT_STRING_BLOB PublicKey;
};

struct CERT_INFO {
    DWORD dwVersion = 0;
    CERT_NAME_BLOB Subject;
    CERT_NAME_BLOB Issuer;
    CERT_PUBLIC_KEY_INFO SubjectPublicKeyInfo;
};

class CertStore;
using HCERTSTORE = CertStore*;

/// A certificate. The first five fields are those of Windows' CERT_CONTEXT.
struct CERT_CONTEXT {
    DWORD dwCertEncodingType = X509_ASN_ENCODING;
    BYTE* pbCertEncoded = nullptr;
    DWORD cbCertEncoded = 0;
    CERT_INFO* pCertInfo = nullptr;
    HCERTSTORE hCertStore = nullptr;

    // The layer's own part.
    X509* x509 = nullptr;
    EVP_PKEY* privateKey = nullptr;  // null when the store file held no usable key
    std::vector<X509*> chain;        // certificates sent after this one
    std::atomic<int> references{1};
    std::shared_ptr<CertStore> storeRef;  // keeps hCertStore alive
    std::string subjectDer, publicKeyBits, algorithmOid;
    CERT_INFO info;
};
using PCCERT_CONTEXT = const CERT_CONTEXT*;

/// A certificate context of an OpenSSL certificate (its reference is taken),
/// with an optional key and chain (references taken too).
PCCERT_CONTEXT CreateCertificateContextFromX509(X509* x509, EVP_PKEY* key, const std::vector<X509*>& chain);

// Store providers and flags.
inline const LPCSTR CERT_STORE_PROV_SYSTEM_W = reinterpret_cast<LPCSTR>(10);
constexpr DWORD CERT_SYSTEM_STORE_CURRENT_USER = 0x00010000;
constexpr DWORD CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x00020000;

/// Opens the current user's system store of this name ("MY").
HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV_LEGACY provider, const char* storeName);
/// Opens a store; only the system-store provider with a UTF-16 name is known.
HCERTSTORE CertOpenStore(LPCSTR storeProvider, DWORD encodingType, HCRYPTPROV_LEGACY provider, DWORD flags,
                         const void* parameter);
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);

constexpr DWORD CERT_FIND_SUBJECT_STR_A =
    0x00070004;  // CERT_COMPARE_NAME_STR_A << 16 | CERT_INFO_SUBJECT_FLAG
/// The next certificate after `previous` (which it releases) that matches;
/// CERT_FIND_SUBJECT_STR_A: a case-insensitive substring of a subject attribute value.
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD encodingType, DWORD findFlags,
                                          DWORD findType, const void* findParameter, PCCERT_CONTEXT previous);
PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT context);
/// Releases one reference; always TRUE, as Windows' does.
BOOL CertFreeCertificateContext(PCCERT_CONTEXT context);

constexpr DWORD CERT_SIMPLE_NAME_STR = 1;
constexpr DWORD CERT_OID_NAME_STR = 2;
constexpr DWORD CERT_X500_NAME_STR = 3;
/// Writes the name in the chosen form; returns the characters written including
/// the terminating NUL (or needed, when `text` is null). At least 1 (an empty string).
DWORD CertNameToStrA(DWORD encodingType, const CERT_NAME_BLOB* name, DWORD strType, char* text,
                     DWORD textSize);

inline const LPCSTR RSA_CSP_PUBLICKEYBLOB = reinterpret_cast<LPCSTR>(19);
/// Decodes an encoded RSA public key (the bit string of a subject public key
/// info) into a PUBLICKEYBLOB. With `info` null, *infoSize receives the size
/// needed; a buffer too small fails with ERROR_MORE_DATA and the size needed.
BOOL CryptDecodeObject(DWORD encodingType, LPCSTR structType, const BYTE* encoded, DWORD encodedSize,
                       DWORD flags, void* info, DWORD* infoSize);

// Certificate chains and the SSL policy.
struct CERT_TRUST_STATUS {
    DWORD dwErrorStatus = 0;
    DWORD dwInfoStatus = 0;
};
struct CERT_CHAIN_CONTEXT {
    DWORD cbSize = sizeof(CERT_CHAIN_CONTEXT);
    CERT_TRUST_STATUS TrustStatus;
    // The layer's own part: the verification verdict and the leaf.
    int verifyError = 0;            // an X509_V_ERR_* value, 0 when the chain verified
    PCCERT_CONTEXT leaf = nullptr;  // a reference of its own
};
using PCCERT_CHAIN_CONTEXT = const CERT_CHAIN_CONTEXT*;

constexpr DWORD CERT_TRUST_NO_ERROR = 0;
constexpr DWORD CERT_TRUST_IS_NOT_TIME_VALID = 0x1;
constexpr DWORD CERT_TRUST_IS_REVOKED = 0x4;
constexpr DWORD CERT_TRUST_IS_NOT_SIGNATURE_VALID = 0x8;
constexpr DWORD CERT_TRUST_IS_NOT_VALID_FOR_USAGE = 0x10;
constexpr DWORD CERT_TRUST_IS_UNTRUSTED_ROOT = 0x20;
constexpr DWORD CERT_TRUST_IS_PARTIAL_CHAIN = 0x10000;

struct CERT_USAGE_MATCH {
    DWORD dwType = 0;
};
struct CERT_CHAIN_PARA {
    DWORD cbSize = sizeof(CERT_CHAIN_PARA);
    CERT_USAGE_MATCH RequestedUsage;
};
using HCERTCHAINENGINE = void*;

/// The layer's own chain flag: RSA keys of 1024 bits (and more) pass, as
/// TLS 1.0/1.1 connections need them; signatures must still be strong.
constexpr DWORD CERT_CHAIN_ALLOW_LEGACY_KEY_SIZES = 0x00800000;

/// Builds and verifies the chain of `context` against the trust store, with
/// the certificates of `additionalStore` (and those the context carries) as
/// intermediates. `time` (seconds since 1970) 0 means now. Keys and
/// signatures are held to the platform's default OpenSSL security level (that
/// of Python's ssl): MD5 and SHA-1 signatures and short RSA keys are refused
/// (TRUST_E_CERT_SIGNATURE); with CERT_CHAIN_ALLOW_LEGACY_KEY_SIZES at most
/// level 1, where 1024-bit keys pass.
BOOL CertGetCertificateChain(HCERTCHAINENGINE engine, PCCERT_CONTEXT context, const std::int64_t* time,
                             HCERTSTORE additionalStore, const CERT_CHAIN_PARA* parameters, DWORD flags,
                             void* reserved, PCCERT_CHAIN_CONTEXT* chainContext);
void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT chain);

inline const LPCSTR CERT_CHAIN_POLICY_SSL = reinterpret_cast<LPCSTR>(4);
constexpr DWORD AUTHTYPE_CLIENT = 1;
constexpr DWORD AUTHTYPE_SERVER = 2;

struct SSL_EXTRA_CERT_CHAIN_POLICY_PARA {
    DWORD cbSize = sizeof(SSL_EXTRA_CERT_CHAIN_POLICY_PARA);
    DWORD dwAuthType = AUTHTYPE_SERVER;
    DWORD fdwChecks = 0;
    const char16_t* pwszServerName = nullptr;
};
struct CERT_CHAIN_POLICY_PARA {
    DWORD cbSize = sizeof(CERT_CHAIN_POLICY_PARA);
    DWORD dwFlags = 0;
    void* pvExtraPolicyPara = nullptr;
};
struct CERT_CHAIN_POLICY_STATUS {
    DWORD cbSize = sizeof(CERT_CHAIN_POLICY_STATUS);
    DWORD dwError = 0;
    LONG lChainIndex = -1;
    LONG lElementIndex = -1;
};
/// The SSL policy: chain errors first (CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED, …),
/// then the server name (CERT_E_CN_NO_MATCH; an empty name never matches).
BOOL CertVerifyCertificateChainPolicy(LPCSTR policy, PCCERT_CHAIN_CONTEXT chain,
                                      const CERT_CHAIN_POLICY_PARA* parameters,
                                      CERT_CHAIN_POLICY_STATUS* status);

/// The process's trust store (system trust plus QTHOST_TLS_CA_FILE); a borrowed pointer.
X509_STORE* TrustStore();

}  // namespace win
