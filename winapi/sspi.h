/*
 * SSPI with the Schannel package: credentials, security contexts, the
 * handshake token loop and record protection, over OpenSSL 3.
 *
 * Overview
 *   The calls keep Windows' names, buffer descriptors and SECURITY_STATUS
 *   codes. Credentials (SCHANNEL_CRED) become an SSL_CTX; a security context
 *   becomes an SSL object between two memory BIOs, so every byte of the
 *   connection passes through the caller's buffers as Schannel's do.
 *
 * Implementation
 *   The token rule is the one idea: only whole TLS records are handed to
 *   OpenSSL. Input without a whole record gives SEC_E_INCOMPLETE_MESSAGE and
 *   consumes nothing; a SECBUFFER_EXTRA buffer reports exactly the trailing
 *   bytes not used; output tokens are what OpenSSL wrote. DecryptMessage takes
 *   one record and leaves its plaintext in place; EncryptMessage writes exactly
 *   one record over the header, data and trailer buffers. TLS 1.3 session
 *   tickets and key updates are handled inside DecryptMessage; a renegotiation
 *   request gives SEC_I_RENEGOTIATE (renegotiation itself is refused).
 *   Handles are ids in a private table of this layer, never addresses.
 *
 * Life cycle
 *   AcquireCredentialsHandleA / FreeCredentialsHandle; a context lives from the
 *   first InitializeSecurityContextA / AcceptSecurityContext to
 *   DeleteSecurityContext and keeps its credentials alive. Package-allocated
 *   output buffers are released with FreeContextBuffer.
 *
 * Concurrency
 *   Handle lookups take one mutex. A context is used by one thread at a time
 *   (the caller's record lock); distinct contexts are independent.
 */
#pragma once

#include <cstdint>

#include "winapi/certstore.h"

namespace win {

using SECURITY_STATUS = LONG;
using ULONG_PTR = std::uintptr_t;

struct SecHandle {
    ULONG_PTR dwLower = 0;
    ULONG_PTR dwUpper = 0;
};
using CredHandle = SecHandle;
using CtxtHandle = SecHandle;
using PCredHandle = CredHandle*;
using PCtxtHandle = CtxtHandle*;

struct TimeStamp {
    DWORD LowPart = 0;
    LONG HighPart = 0;
};

struct SecBuffer {
    ULONG cbBuffer = 0;
    ULONG BufferType = 0;
    void* pvBuffer = nullptr;
};
struct SecBufferDesc {
    ULONG ulVersion = 0;
    ULONG cBuffers = 0;
    SecBuffer* pBuffers = nullptr;
};
constexpr ULONG SECBUFFER_VERSION = 0;
constexpr ULONG SECBUFFER_EMPTY = 0;
constexpr ULONG SECBUFFER_DATA = 1;
constexpr ULONG SECBUFFER_TOKEN = 2;
constexpr ULONG SECBUFFER_MISSING = 4;
constexpr ULONG SECBUFFER_EXTRA = 5;
constexpr ULONG SECBUFFER_STREAM_TRAILER = 6;
constexpr ULONG SECBUFFER_STREAM_HEADER = 7;
constexpr ULONG SECBUFFER_ALERT = 17;

// Status codes.
constexpr SECURITY_STATUS SEC_E_OK = 0;
constexpr SECURITY_STATUS SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr SECURITY_STATUS SEC_I_CONTEXT_EXPIRED = 0x00090317;
constexpr SECURITY_STATUS SEC_I_INCOMPLETE_CREDENTIALS = 0x00090320;
constexpr SECURITY_STATUS SEC_I_RENEGOTIATE = 0x00090321;
constexpr SECURITY_STATUS SEC_E_INSUFFICIENT_MEMORY = SECURITY_STATUS(0x80090300);
constexpr SECURITY_STATUS SEC_E_INVALID_HANDLE = SECURITY_STATUS(0x80090301);
constexpr SECURITY_STATUS SEC_E_UNSUPPORTED_FUNCTION = SECURITY_STATUS(0x80090302);
constexpr SECURITY_STATUS SEC_E_INTERNAL_ERROR = SECURITY_STATUS(0x80090304);
constexpr SECURITY_STATUS SEC_E_SECPKG_NOT_FOUND = SECURITY_STATUS(0x80090305);
constexpr SECURITY_STATUS SEC_E_INVALID_TOKEN = SECURITY_STATUS(0x80090308);
constexpr SECURITY_STATUS SEC_E_UNKNOWN_CREDENTIALS = SECURITY_STATUS(0x8009030D);
constexpr SECURITY_STATUS SEC_E_NO_CREDENTIALS = SECURITY_STATUS(0x8009030E);
constexpr SECURITY_STATUS SEC_E_MESSAGE_ALTERED = SECURITY_STATUS(0x8009030F);
constexpr SECURITY_STATUS SEC_E_CONTEXT_EXPIRED = SECURITY_STATUS(0x80090317);
constexpr SECURITY_STATUS SEC_E_INCOMPLETE_MESSAGE = SECURITY_STATUS(0x80090318);
constexpr SECURITY_STATUS SEC_E_BUFFER_TOO_SMALL = SECURITY_STATUS(0x80090321);
constexpr SECURITY_STATUS SEC_E_WRONG_PRINCIPAL = SECURITY_STATUS(0x80090322);
constexpr SECURITY_STATUS SEC_E_UNTRUSTED_ROOT = SECURITY_STATUS(0x80090325);
constexpr SECURITY_STATUS SEC_E_ILLEGAL_MESSAGE = SECURITY_STATUS(0x80090326);
constexpr SECURITY_STATUS SEC_E_CERT_UNKNOWN = SECURITY_STATUS(0x80090327);
constexpr SECURITY_STATUS SEC_E_CERT_EXPIRED = SECURITY_STATUS(0x80090328);
constexpr SECURITY_STATUS SEC_E_ENCRYPT_FAILURE = SECURITY_STATUS(0x80090329);
constexpr SECURITY_STATUS SEC_E_DECRYPT_FAILURE = SECURITY_STATUS(0x80090330);
constexpr SECURITY_STATUS SEC_E_ALGORITHM_MISMATCH = SECURITY_STATUS(0x80090331);
constexpr SECURITY_STATUS SEC_E_INVALID_PARAMETER = SECURITY_STATUS(0x8009035D);

// Credentials use and the Schannel credential record.
constexpr ULONG SECPKG_CRED_INBOUND = 1;
constexpr ULONG SECPKG_CRED_OUTBOUND = 2;
inline constexpr const char UNISP_NAME_A[] = "Microsoft Unified Security Protocol Provider";

constexpr DWORD SCHANNEL_CRED_VERSION = 4;
constexpr DWORD SCH_CRED_MANUAL_CRED_VALIDATION = 0x00000008;
constexpr DWORD SCH_CRED_NO_DEFAULT_CREDS = 0x00000010;

struct SCHANNEL_CRED {
    DWORD dwVersion = SCHANNEL_CRED_VERSION;
    DWORD cCreds = 0;
    PCCERT_CONTEXT* paCred = nullptr;
    HCERTSTORE hRootStore = nullptr;
    DWORD cMappers = 0;
    void** aphMappers = nullptr;
    DWORD cSupportedAlgs = 0;
    ALG_ID* palgSupportedAlgs = nullptr;
    DWORD grbitEnabledProtocols = 0;
    DWORD dwMinimumCipherStrength = 0;
    DWORD dwMaximumCipherStrength = 0;
    DWORD dwSessionLifespan = 0;
    DWORD dwFlags = 0;
    DWORD dwCredFormat = 0;
};

// SP_PROT_* protocol bits.
constexpr DWORD SP_PROT_SSL2_SERVER = 0x4, SP_PROT_SSL2_CLIENT = 0x8;
constexpr DWORD SP_PROT_SSL3_SERVER = 0x10, SP_PROT_SSL3_CLIENT = 0x20;
constexpr DWORD SP_PROT_TLS1_SERVER = 0x40, SP_PROT_TLS1_CLIENT = 0x80;
constexpr DWORD SP_PROT_TLS1_1_SERVER = 0x100, SP_PROT_TLS1_1_CLIENT = 0x200;
constexpr DWORD SP_PROT_TLS1_2_SERVER = 0x400, SP_PROT_TLS1_2_CLIENT = 0x800;
constexpr DWORD SP_PROT_TLS1_3_SERVER = 0x1000, SP_PROT_TLS1_3_CLIENT = 0x2000;

// CALG_* identifiers the package reports and accepts, beside those of wincrypt.h.
constexpr ALG_ID CALG_AES = 0x6611;
constexpr ALG_ID CALG_DH_EPHEM = 0xAA02, CALG_ECDH = 0xAA05, CALG_ECDH_EPHEM = 0xAE06, CALG_ECDSA = 0x2203;

// Context request and return flags.
constexpr ULONG ISC_REQ_REPLAY_DETECT = 0x4, ISC_REQ_SEQUENCE_DETECT = 0x8, ISC_REQ_CONFIDENTIALITY = 0x10,
                ISC_REQ_ALLOCATE_MEMORY = 0x100, ISC_REQ_EXTENDED_ERROR = 0x4000, ISC_REQ_STREAM = 0x8000;
constexpr ULONG ISC_RET_REPLAY_DETECT = 0x4, ISC_RET_SEQUENCE_DETECT = 0x8, ISC_RET_CONFIDENTIALITY = 0x10,
                ISC_RET_ALLOCATED_MEMORY = 0x100, ISC_RET_EXTENDED_ERROR = 0x4000, ISC_RET_STREAM = 0x8000;
constexpr ULONG ASC_REQ_REPLAY_DETECT = 0x4, ASC_REQ_SEQUENCE_DETECT = 0x8, ASC_REQ_CONFIDENTIALITY = 0x10,
                ASC_REQ_ALLOCATE_MEMORY = 0x100, ASC_REQ_EXTENDED_ERROR = 0x8000, ASC_REQ_STREAM = 0x10000;
constexpr ULONG ASC_RET_REPLAY_DETECT = 0x4, ASC_RET_SEQUENCE_DETECT = 0x8, ASC_RET_CONFIDENTIALITY = 0x10,
                ASC_RET_ALLOCATED_MEMORY = 0x100, ASC_RET_EXTENDED_ERROR = 0x8000, ASC_RET_STREAM = 0x10000;
constexpr ULONG SECURITY_NATIVE_DREP = 0x10;

constexpr DWORD SCHANNEL_SHUTDOWN = 1;

// Context attributes.
constexpr ULONG SECPKG_ATTR_STREAM_SIZES = 4;
constexpr ULONG SECPKG_ATTR_REMOTE_CERT_CONTEXT = 0x53;
constexpr ULONG SECPKG_ATTR_LOCAL_CERT_CONTEXT = 0x54;
constexpr ULONG SECPKG_ATTR_CONNECTION_INFO = 0x5A;

struct SecPkgContext_StreamSizes {
    ULONG cbHeader = 0;
    ULONG cbTrailer = 0;
    ULONG cbMaximumMessage = 0;
    ULONG cBuffers = 0;
    ULONG cbBlockSize = 0;
};
struct SecPkgContext_ConnectionInfo {
    DWORD dwProtocol = 0;
    ALG_ID aiCipher = 0;
    DWORD dwCipherStrength = 0;
    ALG_ID aiHash = 0;
    DWORD dwHashStrength = 0;
    ALG_ID aiExch = 0;
    DWORD dwExchStrength = 0;
};

SECURITY_STATUS AcquireCredentialsHandleA(const char* principal, const char* package, ULONG credentialUse,
                                          void* logonId, void* authData, void* getKeyFunction,
                                          void* getKeyArgument, PCredHandle credential, TimeStamp* expiry);
SECURITY_STATUS FreeCredentialsHandle(PCredHandle credential);
SECURITY_STATUS InitializeSecurityContextA(PCredHandle credential, PCtxtHandle context,
                                           const char* targetName, ULONG contextRequest, ULONG reserved1,
                                           ULONG targetDataRep, SecBufferDesc* input, ULONG reserved2,
                                           PCtxtHandle newContext, SecBufferDesc* output,
                                           ULONG* contextAttributes, TimeStamp* expiry);
SECURITY_STATUS AcceptSecurityContext(PCredHandle credential, PCtxtHandle context, SecBufferDesc* input,
                                      ULONG contextRequest, ULONG targetDataRep, PCtxtHandle newContext,
                                      SecBufferDesc* output, ULONG* contextAttributes, TimeStamp* expiry);
SECURITY_STATUS DeleteSecurityContext(PCtxtHandle context);
SECURITY_STATUS ApplyControlToken(PCtxtHandle context, SecBufferDesc* input);
/// STREAM_SIZES and CONNECTION_INFO fill the caller's record; the certificate
/// contexts store a PCCERT_CONTEXT the caller releases.
SECURITY_STATUS QueryContextAttributesA(PCtxtHandle context, ULONG attribute, void* buffer);
SECURITY_STATUS FreeContextBuffer(void* buffer);
SECURITY_STATUS EncryptMessage(PCtxtHandle context, ULONG qop, SecBufferDesc* message, ULONG sequence);
SECURITY_STATUS DecryptMessage(PCtxtHandle context, SecBufferDesc* message, ULONG sequence, ULONG* qop);

using AcquireCredentialsHandleA_FN = decltype(&AcquireCredentialsHandleA);
using FreeCredentialsHandle_FN = decltype(&FreeCredentialsHandle);
using InitializeSecurityContextA_FN = decltype(&InitializeSecurityContextA);
using AcceptSecurityContext_FN = decltype(&AcceptSecurityContext);
using DeleteSecurityContext_FN = decltype(&DeleteSecurityContext);
using ApplyControlToken_FN = decltype(&ApplyControlToken);
using QueryContextAttributesA_FN = decltype(&QueryContextAttributesA);
using FreeContextBuffer_FN = decltype(&FreeContextBuffer);
using EncryptMessage_FN = decltype(&EncryptMessage);
using DecryptMessage_FN = decltype(&DecryptMessage);

/// The dispatch table InitSecurityInterfaceA returns (the entries this layer has).
struct SecurityFunctionTableA {
    ULONG dwVersion;
    AcquireCredentialsHandleA_FN AcquireCredentialsHandleA;
    FreeCredentialsHandle_FN FreeCredentialsHandle;
    InitializeSecurityContextA_FN InitializeSecurityContextA;
    AcceptSecurityContext_FN AcceptSecurityContext;
    DeleteSecurityContext_FN DeleteSecurityContext;
    ApplyControlToken_FN ApplyControlToken;
    QueryContextAttributesA_FN QueryContextAttributesA;
    FreeContextBuffer_FN FreeContextBuffer;
    EncryptMessage_FN EncryptMessage;
    DecryptMessage_FN DecryptMessage;
};
using PSecurityFunctionTableA = const SecurityFunctionTableA*;
PSecurityFunctionTableA InitSecurityInterfaceA();

/// The security library as the module loads it: "Secur32.dll" (and
/// "Security.dll", NT 4's name), case-insensitive, ".dll" optional; any other
/// name fails with ERROR_MOD_NOT_FOUND. The one export is "InitSecurityInterfaceA".
using HSECURITYLIB = void*;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
HSECURITYLIB LoadSecurityLibraryA(const char* name);
void* GetSecurityLibraryProcAddress(HSECURITYLIB library, const char* name);
BOOL FreeSecurityLibrary(HSECURITYLIB library);

/// The Windows version the security library is chosen by (GetVersionExA's
/// answer on the emulated system: NT 5.1.2600).
struct SecurityPlatformVersion {
    DWORD major, minor, build, platformId;
};
SecurityPlatformVersion GetSecurityPlatformVersion();

}  // namespace win
