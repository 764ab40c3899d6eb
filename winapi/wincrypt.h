// CryptoAPI of the layer: providers, key containers, keys, blobs, ciphers and
// random bytes, with Win32 names, flags and NTE_* error codes. Built over
// OpenSSL 3 (see crypt_provider.cpp and crypt_key.cpp for the design notes).
#pragma once

#include <cstddef>

#include "winapi/base.h"
#include "winapi/handles.h"

namespace win {

using ALG_ID = unsigned int;
using HCRYPTPROV = Handle;
using HCRYPTKEY = Handle;
using HCRYPTHASH = Handle;

// Provider types and names.
constexpr DWORD PROV_RSA_FULL = 1;
constexpr DWORD PROV_RSA_AES = 24;
constexpr const char* MS_DEF_PROV_A = "Microsoft Base Cryptographic Provider v1.0";
constexpr const char* MS_ENHANCED_PROV_A = "Microsoft Enhanced Cryptographic Provider v1.0";
constexpr const char* MS_STRONG_PROV_A = "Microsoft Strong Cryptographic Provider";
constexpr const char* MS_ENH_RSA_AES_PROV_A = "Microsoft Enhanced RSA and AES Cryptographic Provider";
constexpr const char* MS_ENH_RSA_AES_PROV_XP_A =
    "Microsoft Enhanced RSA and AES Cryptographic Provider (Prototype)";

// CryptAcquireContext flags.
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;
constexpr DWORD CRYPT_MACHINE_KEYSET = 0x00000020;
constexpr DWORD CRYPT_SILENT = 0x00000040;

// Algorithm identifiers.
constexpr ALG_ID CALG_MD2 = 0x8001;
constexpr ALG_ID CALG_MD4 = 0x8002;
constexpr ALG_ID CALG_MD5 = 0x8003;
constexpr ALG_ID CALG_SHA1 = 0x8004;
constexpr ALG_ID CALG_MAC = 0x8005;
constexpr ALG_ID CALG_SSL3_SHAMD5 = 0x8008;
constexpr ALG_ID CALG_HMAC = 0x8009;
constexpr ALG_ID CALG_SHA_256 = 0x800c;
constexpr ALG_ID CALG_SHA_384 = 0x800d;
constexpr ALG_ID CALG_SHA_512 = 0x800e;
constexpr ALG_ID CALG_RSA_SIGN = 0x2400;
constexpr ALG_ID CALG_RSA_KEYX = 0xa400;
constexpr ALG_ID CALG_DES = 0x6601;
constexpr ALG_ID CALG_RC2 = 0x6602;
constexpr ALG_ID CALG_3DES = 0x6603;
constexpr ALG_ID CALG_3DES_112 = 0x6609;
constexpr ALG_ID CALG_AES_128 = 0x660e;
constexpr ALG_ID CALG_AES_192 = 0x660f;
constexpr ALG_ID CALG_AES_256 = 0x6610;
constexpr ALG_ID CALG_RC4 = 0x6801;
constexpr ALG_ID AT_KEYEXCHANGE = 1;
constexpr ALG_ID AT_SIGNATURE = 2;

// Key generation and import flags.
constexpr DWORD CRYPT_EXPORTABLE = 0x00000001;
constexpr DWORD CRYPT_USER_PROTECTED = 0x00000002;
constexpr DWORD CRYPT_NO_SALT = 0x00000010;

// Blob types and the blob header.
constexpr BYTE SIMPLEBLOB = 0x1;
constexpr BYTE PUBLICKEYBLOB = 0x6;
constexpr BYTE PRIVATEKEYBLOB = 0x7;
constexpr BYTE CUR_BLOB_VERSION = 2;
constexpr DWORD RSA1_MAGIC = 0x31415352;  // "RSA1"
constexpr DWORD RSA2_MAGIC = 0x32415352;  // "RSA2"

// Key parameters and their values.
constexpr DWORD KP_IV = 1;
constexpr DWORD KP_SALT = 2;
constexpr DWORD KP_PADDING = 3;
constexpr DWORD KP_MODE = 4;
constexpr DWORD KP_MODE_BITS = 5;
constexpr DWORD KP_PERMISSIONS = 6;
constexpr DWORD KP_ALGID = 7;
constexpr DWORD KP_BLOCKLEN = 8;
constexpr DWORD KP_KEYLEN = 9;
constexpr DWORD KP_EFFECTIVE_KEYLEN = 19;
constexpr DWORD PKCS5_PADDING = 1;
constexpr DWORD CRYPT_MODE_CBC = 1;
constexpr DWORD CRYPT_MODE_ECB = 2;
constexpr DWORD CRYPT_MODE_OFB = 3;
constexpr DWORD CRYPT_MODE_CFB = 4;
constexpr DWORD CRYPT_ENCRYPT = 0x0001;
constexpr DWORD CRYPT_DECRYPT = 0x0002;
constexpr DWORD CRYPT_EXPORT = 0x0004;
constexpr DWORD CRYPT_READ = 0x0008;
constexpr DWORD CRYPT_WRITE = 0x0010;

// Provider parameters.
constexpr DWORD PP_ENUMALGS = 1;
constexpr DWORD PP_NAME = 4;
constexpr DWORD PP_CONTAINER = 6;
constexpr DWORD PP_PROVTYPE = 16;
constexpr DWORD PP_ENUMALGS_EX = 22;
constexpr DWORD CRYPT_FIRST = 1;

// Protocol flags of PROV_ENUMALGS_EX.
constexpr DWORD CRYPT_FLAG_PCT1 = 0x0001;
constexpr DWORD CRYPT_FLAG_SSL2 = 0x0002;
constexpr DWORD CRYPT_FLAG_SSL3 = 0x0004;
constexpr DWORD CRYPT_FLAG_TLS1 = 0x0008;
constexpr DWORD CRYPT_FLAG_IPSEC = 0x0010;
constexpr DWORD CRYPT_FLAG_SIGNING = 0x0020;

#pragma pack(push, 1)
/// One record of the PP_ENUMALGS_EX enumeration (88 bytes).
struct PROV_ENUMALGS_EX {
    ALG_ID aiAlgid;
    DWORD dwDefaultLen;
    DWORD dwMinLen;
    DWORD dwMaxLen;
    DWORD dwProtocols;
    DWORD dwNameLen;
    char szName[20];
    DWORD dwLongNameLen;
    char szLongName[40];
};
/// The header of every key blob (8 bytes).
struct BLOBHEADER {
    BYTE bType;
    BYTE bVersion;
    WORD reserved;
    ALG_ID aiKeyAlg;
};
/// The RSA part of PUBLICKEYBLOB and PRIVATEKEYBLOB (12 bytes).
struct RSAPUBKEY {
    DWORD magic;
    DWORD bitlen;
    DWORD pubexp;
};
#pragma pack(pop)
static_assert(sizeof(PROV_ENUMALGS_EX) == 88);

// Error codes (HRESULT values, kept in the last error as DWORDs).
constexpr DWORD NTE_BAD_UID = 0x80090001;
constexpr DWORD NTE_BAD_HASH = 0x80090002;
constexpr DWORD NTE_BAD_KEY = 0x80090003;
constexpr DWORD NTE_BAD_LEN = 0x80090004;
constexpr DWORD NTE_BAD_DATA = 0x80090005;
constexpr DWORD NTE_BAD_SIGNATURE = 0x80090006;
constexpr DWORD NTE_BAD_VER = 0x80090007;
constexpr DWORD NTE_BAD_ALGID = 0x80090008;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
constexpr DWORD NTE_NO_KEY = 0x8009000D;
constexpr DWORD NTE_NO_MEMORY = 0x8009000E;
constexpr DWORD NTE_EXISTS = 0x8009000F;
constexpr DWORD NTE_PERM = 0x80090010;
constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014;
constexpr DWORD NTE_BAD_PUBLIC_KEY = 0x80090015;
constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
constexpr DWORD NTE_PROV_TYPE_NO_MATCH = 0x8009001B;
constexpr DWORD NTE_BAD_KEYSET_PARAM = 0x8009001F;
constexpr DWORD NTE_FAIL = 0x80090020;
constexpr DWORD NTE_SYS_ERR = 0x80090021;

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider,
                          DWORD dwProvType, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer);

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey);
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                  DWORD* pdwDataLen, DWORD dwBufLen);
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                  DWORD* pdwDataLen);

}  // namespace win
