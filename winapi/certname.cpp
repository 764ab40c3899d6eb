// CertNameToStrA and CryptDecodeObject(RSA_CSP_PUBLICKEYBLOB) (see certstore.h).
#define OPENSSL_SUPPRESS_DEPRECATED  // d2i_RSAPublicKey: the PKCS#1 form is what the blob needs
#include <cstring>
#include <string>
#include <algorithm>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "winapi/certstore.h"

namespace win {
namespace {

struct Keyword {
    int nid;
    const char* name;
};
// The X.500 keywords Windows prints; any other attribute is "OID.<dotted>".
constexpr Keyword kKeywords[] = {
    {NID_commonName, "CN"},
    {NID_localityName, "L"},
    {NID_organizationName, "O"},
    {NID_organizationalUnitName, "OU"},
    {NID_pkcs9_emailAddress, "E"},
    {NID_countryName, "C"},
    {NID_stateOrProvinceName, "S"},
    {NID_streetAddress, "STREET"},
    {NID_title, "T"},
    {NID_givenName, "G"},
    {NID_initials, "I"},
    {NID_surname, "SN"},
    {NID_domainComponent, "DC"},
    {NID_serialNumber, "SERIALNUMBER"},
};

std::string attributeName(const ASN1_OBJECT* object, DWORD strType) {
    const int nid = OBJ_obj2nid(object);
    if (strType == CERT_X500_NAME_STR)
        for (const Keyword& k : kKeywords)
            if (k.nid == nid) return k.name;
    char dotted[128];
    OBJ_obj2txt(dotted, sizeof dotted, object, 1);
    return strType == CERT_X500_NAME_STR ? std::string("OID.") + dotted : std::string(dotted);
}

// The empty test comes first because front() and back() are undefined on an empty string. An empty
// value prints as a bare pair of quotes.
bool needsQuotes(const std::string& v) {
    if (v.empty() || v.front() == ' ' || v.back() == ' ') return true;
    return v.find_first_of(",+=\"\n<>#;") != std::string::npos;
}

std::string attributeValue(const ASN1_STRING* value) {
    const int type = ASN1_STRING_type(value);
    // These types are printed as hex after a #, so the bytes 01 AB give #01AB, and they skip the
    // quoting below.
    if (type == V_ASN1_OCTET_STRING || type == V_ASN1_SEQUENCE || type == V_ASN1_SET) {
        static const char hex[] = "0123456789ABCDEF";
        std::string out = "#";
        const unsigned char* p = ASN1_STRING_get0_data(value);
        for (int i = 0; i < ASN1_STRING_length(value); ++i) {
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
        return out;
    }
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, value);
    // A value that cannot be converted becomes an empty string without quotes, unlike one that is
    // really empty.
    if (n < 0) {
        ERR_clear_error();
        return {};
    }
    std::string text(reinterpret_cast<char*>(utf8), size_t(n));
    OPENSSL_free(utf8);
    if (!needsQuotes(text)) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the value is doubled, so a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

DWORD CertNameToStrA(DWORD, const CERT_NAME_BLOB* name, DWORD strType, char* text, DWORD textSize) {
    std::string out;
    X509_NAME* decoded = nullptr;
    if (name && name->pbData) {
        const unsigned char* p = name->pbData;
        decoded = d2i_X509_NAME(nullptr, &p, long(name->cbData));
    }
    const DWORD form = strType & 0xFFFF;
    if (decoded) {
        int previousSet = -1;
        for (int i = 0; i < X509_NAME_entry_count(decoded); ++i) {
            const X509_NAME_ENTRY* entry = X509_NAME_get_entry(decoded, i);
            const int set = X509_NAME_ENTRY_set(entry);
            // Attributes of one multi-valued RDN share a set number: sets 0, 0, 1 print as CN=a +
            // OU=b, O=c.
            if (i > 0) out += set == previousSet ? " + " : ", ";
            previousSet = set;
            if (form != CERT_SIMPLE_NAME_STR)
                out += attributeName(X509_NAME_ENTRY_get_object(entry), form) + "=";
            out += attributeValue(X509_NAME_ENTRY_get_data(entry));
        }
        X509_NAME_free(decoded);
    }
    // A failed decode leaves entries in the thread's OpenSSL error queue, where a later caller
    // could take them for its own.
    ERR_clear_error();
    // The count includes the NUL. For CN=ab a null text returns 6; a buffer of 4 receives CN= and
    // returns 4, still with ERROR_SUCCESS, so only the size query reveals a cut. A null or
    // undecodable name gives an empty string and 1.
    const DWORD needed = DWORD(out.size() + 1);
    SetLastError(ERROR_SUCCESS);
    if (!text || textSize == 0) return needed;
    const DWORD copied = std::min<DWORD>(needed - 1, textSize - 1);
    std::memcpy(text, out.data(), copied);
    text[copied] = '\0';
    return copied + 1;
}

BOOL CryptDecodeObject(DWORD, LPCSTR structType, const BYTE* encoded, DWORD encodedSize, DWORD, void* info,
                       DWORD* infoSize) {
    // structType is a small integer cast to a pointer, so it is compared by value and must not be
    // dereferenced.
    if (structType != RSA_CSP_PUBLICKEYBLOB || !encoded || !infoSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned char* p = encoded;
    RSA* rsa = d2i_RSAPublicKey(nullptr, &p, long(encodedSize));
    if (!rsa) {
        ERR_clear_error();
        SetLastError(DWORD(CRYPT_E_ASN1_BADTAG));
        return FALSE;
    }
    const BIGNUM* n = nullptr;
    const BIGNUM* e = nullptr;
    RSA_get0_key(rsa, &n, &e, nullptr);
    const int modulusBytes = BN_num_bytes(n);
    BOOL ok = FALSE;
    // The blob has a 32-bit field for the exponent, so a wider one cannot be represented; the
    // common 65537 needs 17 bits.
    if (BN_num_bits(e) > 32) {
        SetLastError(DWORD(NTE_BAD_KEY));
    } else {
        // PUBLICKEYBLOB: BLOBHEADER (type 6, version 2, reserved, CALG_RSA_KEYX),
        // RSAPUBKEY ("RSA1", bit length, public exponent), modulus little-endian.
        const DWORD size = 20 + DWORD(modulusBytes);
        // A size query succeeds and a short buffer fails, but both report the size and leave info
        // unwritten. A 2048-bit key needs 20 + 256 = 276 bytes.
        if (!info) {
            *infoSize = size;
            ok = TRUE;
            SetLastError(ERROR_SUCCESS);
        } else if (*infoSize < size) {
            *infoSize = size;
            SetLastError(ERROR_MORE_DATA);
        } else {
            BYTE* b = static_cast<BYTE*>(info);
            auto put32 = [](BYTE* at, std::uint32_t v) {
                for (int i = 0; i < 4; ++i) at[i] = BYTE(v >> (8 * i));
            };
            b[0] = 6;
            b[1] = 2;
            b[2] = b[3] = 0;
            put32(b + 4, CALG_RSA_KEYX);
            std::memcpy(b + 8, "RSA1", 4);
            // The bit length is the byte count times 8, so a 2047-bit modulus is recorded as 2048.
            put32(b + 12, std::uint32_t(modulusBytes) * 8);
            put32(b + 16, std::uint32_t(BN_get_word(e)));
            BN_bn2lebinpad(n, b + 20, modulusBytes);
            *infoSize = size;
            ok = TRUE;
            SetLastError(ERROR_SUCCESS);
        }
    }
    RSA_free(rsa);
    return ok;
}

}  // namespace win
