// Chain building and the SSL chain policy over one process-wide X509_STORE (see certstore.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "winapi/certstore.h"

namespace win {
namespace {

HRESULT policyError(int verifyError) {
    switch (verifyError) {
        case X509_V_OK: return 0;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CRL_HAS_EXPIRED:
        case X509_V_ERR_CRL_NOT_YET_VALID: return CERT_E_EXPIRED;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED: return CERT_E_UNTRUSTEDROOT;
        case X509_V_ERR_CERT_REVOKED: return CRYPT_E_REVOKED;
        case X509_V_ERR_INVALID_PURPOSE: return CERT_E_WRONG_USAGE;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        // Weak signatures and short keys: a signature that cannot be relied on.
        case X509_V_ERR_CA_MD_TOO_WEAK:
        case X509_V_ERR_CA_KEY_TOO_SMALL:
        case X509_V_ERR_EE_KEY_TOO_SMALL: return TRUST_E_CERT_SIGNATURE;
        default: return CERT_E_CHAINING;
    }
}

DWORD trustStatus(int verifyError) {
    switch (policyError(verifyError)) {
        case 0: return CERT_TRUST_NO_ERROR;
        case CERT_E_EXPIRED: return CERT_TRUST_IS_NOT_TIME_VALID;
        case CERT_E_UNTRUSTEDROOT: return CERT_TRUST_IS_UNTRUSTED_ROOT;
        case CRYPT_E_REVOKED: return CERT_TRUST_IS_REVOKED;
        case CERT_E_WRONG_USAGE: return CERT_TRUST_IS_NOT_VALID_FOR_USAGE;
        case TRUST_E_CERT_SIGNATURE: return CERT_TRUST_IS_NOT_SIGNATURE_VALID;
        default: return CERT_TRUST_IS_PARTIAL_CHAIN;
    }
}

/// The security level of the platform's default TLS settings (OpenSSL's
/// build default and openssl.cnf), which Python's ssl verifies chains at too.
int platformSecurityLevel() {
    static const int level = [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        const int found = ctx ? SSL_CTX_get_security_level(ctx) : 2;
        SSL_CTX_free(ctx);
        ERR_clear_error();
        return found;
    }();
    return level;
}

bool isIpLiteral(const std::string& name) {
    return !name.empty() && (name.find(':') != std::string::npos ||
                             name.find_first_not_of("0123456789.") == std::string::npos);
}

}  // namespace

X509_STORE* TrustStore() {
    static X509_STORE* store = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        store = X509_STORE_new();
        X509_STORE_set_default_paths(store);  // the system trust (SSL_CERT_FILE/SSL_CERT_DIR honoured)
        if (const char* file = std::getenv("QTHOST_TLS_CA_FILE"); file && *file)
            X509_STORE_load_file(store, file);
        ERR_clear_error();
    });
    return store;
}

BOOL CertGetCertificateChain(HCERTCHAINENGINE, PCCERT_CONTEXT context, const std::int64_t* time,
                             HCERTSTORE additionalStore, const CERT_CHAIN_PARA*, DWORD flags, void*,
                             PCCERT_CHAIN_CONTEXT* chainContext) {
    if (!context || !context->x509 || !chainContext) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    for (X509* x : context->chain) sk_X509_push(untrusted, x);
    (void)additionalStore;  // the intermediates a peer sent travel with its context
    X509_STORE_CTX* verify = X509_STORE_CTX_new();
    int error = X509_V_ERR_UNSPECIFIED;
    if (verify && X509_STORE_CTX_init(verify, TrustStore(), context->x509, untrusted)) {
        X509_STORE_CTX_set_purpose(verify, X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(verify);
        // A bare store context checks no key sizes or digests (auth level -1): hold
        // the chain to the level a default TLS client would.
        int level = platformSecurityLevel();
        if (flags & CERT_CHAIN_ALLOW_LEGACY_KEY_SIZES) level = std::min(level, 1);
        X509_VERIFY_PARAM_set_auth_level(param, level);
        if (time && *time) X509_VERIFY_PARAM_set_time(param, time_t(*time));
        error = X509_verify_cert(verify) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(verify);
    }
    X509_STORE_CTX_free(verify);
    sk_X509_free(untrusted);
    ERR_clear_error();
    auto* chain = new CERT_CHAIN_CONTEXT;
    chain->verifyError = error;
    chain->TrustStatus.dwErrorStatus = trustStatus(error);
    chain->leaf = CertDuplicateCertificateContext(context);
    *chainContext = chain;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT chain) {
    if (!chain) return;
    CertFreeCertificateContext(chain->leaf);
    delete chain;
}

BOOL CertVerifyCertificateChainPolicy(LPCSTR policy, PCCERT_CHAIN_CONTEXT chain,
                                      const CERT_CHAIN_POLICY_PARA* parameters,
                                      CERT_CHAIN_POLICY_STATUS* status) {
    if (policy != CERT_CHAIN_POLICY_SSL || !chain || !status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    status->dwError = DWORD(policyError(chain->verifyError));
    status->lChainIndex = status->dwError ? 0 : -1;
    status->lElementIndex = status->dwError ? 0 : -1;
    const auto* ssl =
        parameters ? static_cast<const SSL_EXTRA_CERT_CHAIN_POLICY_PARA*>(parameters->pvExtraPolicyPara)
                   : nullptr;
    if (!status->dwError && ssl && ssl->dwAuthType == AUTHTYPE_SERVER) {
        std::string name;
        for (const char16_t* p = ssl->pwszServerName; p && *p; ++p) {
            const char32_t c = *p;  // host names are ASCII (IDNs travel as A-labels)
            name.push_back(c < 0x80 ? char(c) : '\x7f');
        }
        const bool matches =
            !name.empty() && (isIpLiteral(name) ? X509_check_ip_asc(chain->leaf->x509, name.c_str(), 0) == 1
                                                : X509_check_host(chain->leaf->x509, name.data(), name.size(),
                                                                  0, nullptr) == 1);
        if (!matches) {
            status->dwError = DWORD(CERT_E_CN_NO_MATCH);
            status->lChainIndex = status->lElementIndex = 0;
        }
    }
    ERR_clear_error();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
