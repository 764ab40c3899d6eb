/*
 * CryptoAPI keys: generation, blobs, parameters, encryption and decryption.
 *
 * Overview
 *   Session keys (DES, two- and three-key triple DES, RC2, RC4, AES) and RSA
 *   key-exchange and signature keys, with the blob formats PUBLICKEYBLOB,
 *   PRIVATEKEYBLOB and SIMPLEBLOB (little-endian numbers), CryptEncrypt and
 *   CryptDecrypt as the CryptoAPI providers do them: CBC by default, PKCS #5
 *   padding on the final block, the chaining state carried between non-final
 *   calls and reset to KP_IV after a final one; RSA with PKCS #1 v1.5 type 2
 *   padding and little-endian data.
 *
 * Implementation
 *   A Key holds its material (wiped on free), its parameters and one OpenSSL
 *   cipher context that carries the chaining state. Padding is done here, not
 *   by OpenSSL, so a non-final call returns every block it was given. RSA
 *   padding is the layer's own over raw RSA: a SIMPLEBLOB may carry material
 *   up to k - 3 bytes, which OpenSSL's PKCS #1 code (at least 8 bytes of
 *   padding) would refuse. 3DES_112 runs as three-key triple DES with k1 k2 k1.
 *
 * Life cycle
 *   CryptGenKey/CryptImportKey/CryptGetUserKey add a Key to the handle table;
 *   CryptDestroyKey removes it. A Key keeps its Provider alive.
 *
 * Concurrency
 *   Each Key has a mutex around its parameters and cipher state; keys can be
 *   used from any thread.
 */
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "winapi/crypt_internal.h"

namespace win {
namespace crypt {
namespace {

// Turns handles into Key objects and runs the cipher and RSA work on them. Calls that use a key
// look it up with findKey, lock it, do the work and report through fail or succeed, which set the
// last error and supply the return value. Session keys pass through Key::start and then
// Key::update, in place. RSA keys pass through pad or unpad around Key::rsaRaw, with reverseCopy
// changing byte order. New keys are built by sessionKey, rsaKey or generateRsa and get a handle
// last, in giveKey, so building them needs no lock.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
BOOL succeed() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

bool isRsa(ALG_ID alg) { return alg == CALG_RSA_KEYX || alg == CALG_RSA_SIGN; }

/// Session key algorithms: material bytes (0 = variable), block bytes (1 = stream).
struct CipherShape {
    // Fixed sizes count whole bytes of material. With 0, the length comes from the caller's flags
    // or from the imported blob.
    DWORD materialBytes;
    DWORD blockBytes;
    DWORD keyLenBits;  // KP_KEYLEN for fixed-length keys (parity bits included)
};
// Doubles as the test for a session key algorithm: RSA and anything else not listed gives false
// and leaves *shape untouched.
bool cipherShape(ALG_ID alg, CipherShape* shape) {
    switch (alg) {
        case CALG_DES: *shape = {8, 8, 64}; return true;
        case CALG_3DES_112: *shape = {16, 8, 128}; return true;
        case CALG_3DES: *shape = {24, 8, 192}; return true;
        case CALG_AES_128: *shape = {16, 16, 128}; return true;
        case CALG_AES_192: *shape = {24, 16, 192}; return true;
        case CALG_AES_256: *shape = {32, 16, 256}; return true;
        case CALG_RC2: *shape = {0, 8, 0}; return true;
        case CALG_RC4: *shape = {0, 1, 0}; return true;
        default: return false;
    }
}

// BN_clear_free wipes the number before freeing it. One deleter serves public and private numbers
// alike, so no caller has to choose.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The result is null when OpenSSL can't allocate the number, so callers test it before use.
Bn fromLittleEndian(const BYTE* p, std::size_t n) { return Bn(BN_lebin2bn(p, int(n), nullptr)); }

}  // namespace

// One type serves both kinds of key: a non-null pkey marks an RSA key, and the fields of the other
// kind then keep their defaults. An RSA key thus has a zero shape, and padded() is false for it.
// The provider, algorithm, material and RSA numbers are set before the key gets a handle and stay
// fixed afterwards. The mutex guards what changes later: mode, IV, effective bits, the cipher
// context and the cached RSA contexts.
struct Key {
    std::shared_ptr<Provider> provider;
    ALG_ID alg = 0;
    // CRYPT_EXPORT is absent by default; sessionKey, rsaKey and generateRsa add it when the flags
    // contain CRYPT_EXPORTABLE.
    DWORD permissions = CRYPT_ENCRYPT | CRYPT_DECRYPT | CRYPT_READ | CRYPT_WRITE;
    std::mutex mutex;

    // Session keys.
    CipherShape shape{};
    SecureBytes material;  // as exported in SIMPLEBLOB
    SecureBytes salt;      // appended to the material for the cipher (40-bit Base provider keys)
    DWORD mode = CRYPT_MODE_CBC;
    // Used for RC2 alone, and 0 for other algorithms. It starts as the material length and can be
    // changed through KP_EFFECTIVE_KEYLEN.
    DWORD effectiveBits = 0;
    // The vector each new message starts from. Chaining doesn't change it, since the running state
    // lives in ctx, so a final call needs no copy to go back to it. 16 bytes fit the largest
    // block; 8-byte ciphers use the first half.
    BYTE iv[16] = {};
    EVP_CIPHER_CTX* ctx = nullptr;
    // Setting this to -1 is how a change of mode or effective key length makes start() choose the
    // cipher and load the key again.
    int ctxDirection = -1;  // 1 encrypt, 0 decrypt, -1 no key schedule yet
    bool running = false;   // a non-final call left chaining state behind

    // RSA keys.
    EVP_PKEY* pkey = nullptr;
    bool hasPrivate = false;
    DWORD bits = 0;
    // Made by rsaRaw on first use and kept, one for each direction. Using them changes their
    // state, so the key's mutex must be held once the key is shared.
    EVP_PKEY_CTX* publicOp = nullptr;
    EVP_PKEY_CTX* privateOp = nullptr;

    // OpenSSL's free functions accept null, so a key of either kind, used or not, goes through the
    // same lines. The material and salt wipe themselves through their allocator; iv is a plain
    // array and has to be wiped here.
    ~Key() {
        EVP_CIPHER_CTX_free(ctx);
        EVP_PKEY_CTX_free(publicOp);
        EVP_PKEY_CTX_free(privateOp);
        EVP_PKEY_free(pkey);
        OPENSSL_cleanse(iv, sizeof iv);
    }

    // RC2 and RC4 lengths come from the material without the salt: 5 bytes report 40 bits even
    // when 11 salt bytes bring the cipher key to 16 bytes.
    DWORD keyLenBits() const {
        if (pkey) return bits;
        return shape.keyLenBits ? shape.keyLenBits : DWORD(material.size() * 8);
    }
    // In bytes. For RSA it is the modulus size, so 1024 bits give 128. Stream ciphers have a block
    // of 1 in the shape but report 0 here.
    DWORD blockBytes() const {
        if (pkey) return bits / 8;
        return shape.blockBytes == 1 ? 0 : shape.blockBytes;
    }
    // CFB is left out because its ciphers here are the 8-bit variants, which take any number of
    // bytes. Stream and RSA keys fail the block size test.
    bool padded() const { return shape.blockBytes > 1 && (mode == CRYPT_MODE_CBC || mode == CRYPT_MODE_ECB); }

    const EVP_CIPHER* cipher() const {
        static const struct Named {
            ALG_ID alg;
            DWORD mode;
            const char* name;
        } names[] = {
            {CALG_DES, CRYPT_MODE_CBC, "DES-CBC"},
            {CALG_DES, CRYPT_MODE_ECB, "DES-ECB"},
            {CALG_DES, CRYPT_MODE_CFB, "DES-CFB8"},
            {CALG_3DES, CRYPT_MODE_CBC, "DES-EDE3-CBC"},
            {CALG_3DES, CRYPT_MODE_ECB, "DES-EDE3-ECB"},
            {CALG_3DES, CRYPT_MODE_CFB, "DES-EDE3-CFB8"},
            {CALG_3DES_112, CRYPT_MODE_CBC, "DES-EDE3-CBC"},
            {CALG_3DES_112, CRYPT_MODE_ECB, "DES-EDE3-ECB"},
            {CALG_3DES_112, CRYPT_MODE_CFB, "DES-EDE3-CFB8"},
            {CALG_RC2, CRYPT_MODE_CBC, "RC2-CBC"},
            {CALG_RC2, CRYPT_MODE_ECB, "RC2-ECB"},
            {CALG_AES_128, CRYPT_MODE_CBC, "AES-128-CBC"},
            {CALG_AES_128, CRYPT_MODE_ECB, "AES-128-ECB"},
            {CALG_AES_128, CRYPT_MODE_CFB, "AES-128-CFB8"},
            {CALG_AES_192, CRYPT_MODE_CBC, "AES-192-CBC"},
            {CALG_AES_192, CRYPT_MODE_ECB, "AES-192-ECB"},
            {CALG_AES_192, CRYPT_MODE_CFB, "AES-192-CFB8"},
            {CALG_AES_256, CRYPT_MODE_CBC, "AES-256-CBC"},
            {CALG_AES_256, CRYPT_MODE_ECB, "AES-256-ECB"},
            {CALG_AES_256, CRYPT_MODE_CFB, "AES-256-CFB8"},
            {CALG_RC4, 0, "RC4"},
        };
        // Holds the fetched ciphers at the same indexes as names and keeps them for the life of
        // the process. A cipher that could not be fetched stays null, which start() treats as a
        // failure.
        static EVP_CIPHER* fetched[std::size(names)] = {};
        static std::once_flag once;
        std::call_once(once, [] {
            for (std::size_t i = 0; i < std::size(names); ++i)
                fetched[i] = EVP_CIPHER_fetch(libraryContext(), names[i].name, nullptr);
        });
        // RC4 matches whatever the mode is: its keys keep the default CBC value, which isn't the 0
        // in the table. RC2 has no CFB row, so KP_MODE has to refuse that pair.
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (names[i].alg == alg && (alg == CALG_RC4 || names[i].mode == mode)) return fetched[i];
        return nullptr;
    }

    /// Readies the cipher context for a new message (or continues one).
    bool start(int encrypt) {
        // The message goes on with its chaining state untouched. A change of direction in the
        // middle of a message doesn't match and starts a new one from iv.
        if (running && ctxDirection == encrypt) return true;
        if (!ctx && !(ctx = EVP_CIPHER_CTX_new())) return false;
        // ECB and RC4 take no IV, so they pass null.
        const BYTE* ivp = shape.blockBytes > 1 && mode != CRYPT_MODE_ECB ? iv : nullptr;
        // The key schedule for this direction is already loaded, so resetting the IV is enough.
        // RC4 can't use this shortcut: its state is the position in the key stream, and only
        // loading the key again returns it to the beginning.
        if (ctxDirection == encrypt && alg != CALG_RC4) {
            if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, ivp, encrypt, nullptr) != 1) return false;
        } else {
            const EVP_CIPHER* c = cipher();
            if (!c) return false;
            // A wiping copy, because the cipher key can be longer than the stored material, which
            // must stay as it would be exported.
            SecureBytes k(material);
            // Expands k1 k2 to k1 k2 k1, 16 bytes to 24, to suit the three-key cipher chosen in
            // cipher().
            if (alg == CALG_3DES_112) k.insert(k.end(), material.begin(), material.begin() + 8);
            k.insert(k.end(), salt.begin(), salt.end());
            size_t keyLen = k.size();
            unsigned int rc2Bits = effectiveBits;
            // All three entries begin as end markers, so the list is terminated whether none, one
            // or two of them are filled: none for DES and AES, one for RC4, two for RC2.
            OSSL_PARAM params[3] = {OSSL_PARAM_construct_end(), OSSL_PARAM_construct_end(),
                                    OSSL_PARAM_construct_end()};
            int n = 0;
            if (alg == CALG_RC2 || alg == CALG_RC4)
                params[n++] = OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLen);
            if (alg == CALG_RC2)
                params[n++] = OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &rc2Bits);
            // Two calls, because the key length and RC2's effective bits must be in force before
            // the key is read. Given together with the key, a length other than the cipher's
            // default would come too late.
            if (EVP_CipherInit_ex2(ctx, c, nullptr, nullptr, encrypt, params) != 1 ||
                EVP_CipherInit_ex2(ctx, nullptr, k.data(), ivp, encrypt, nullptr) != 1) {
                // The context may be half set up, so the next start() has to do the full setup
                // again.
                ctxDirection = -1;
                return false;
            }
            // With OpenSSL's padding on, decryption would hold back the last block, and update()
            // would fail because fewer bytes came out than went in.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            ctxDirection = encrypt;
        }
        // Set for final calls too; CryptEncrypt and CryptDecrypt clear it afterwards when the call
        // was final or failed.
        running = true;
        return true;
    }

    // Works in place and demands as many bytes out as in. For CBC and ECB, len must therefore be a
    // multiple of the block, which the callers ensure. An empty call succeeds without touching the
    // context.
    bool update(BYTE* data, DWORD len) {
        int out = 0;
        return len == 0 || (EVP_CipherUpdate(ctx, data, &out, data, int(len)) == 1 && DWORD(out) == len);
    }

    // RSA with our own padding: one raw operation on k big-endian bytes.
    bool rsaRaw(bool privateKey, const BYTE* in, BYTE* out) {
        // A reference to the cached slot, so a context made below is kept for the next call.
        EVP_PKEY_CTX*& op = privateKey ? privateOp : publicOp;
        if (!op) {
            op = EVP_PKEY_CTX_new_from_pkey(libraryContext(), pkey, nullptr);
            if (!op || (privateKey ? EVP_PKEY_decrypt_init(op) : EVP_PKEY_encrypt_init(op)) != 1 ||
                EVP_PKEY_CTX_set_rsa_padding(op, RSA_NO_PADDING) != 1) {
                EVP_PKEY_CTX_free(op);
                // Cleared so that the destructor doesn't free it twice and a later call can try
                // again.
                op = nullptr;
                return false;
            }
        }
        // Goes in as the size of the buffer and comes back as the bytes written. Without padding
        // OpenSSL gives the full modulus length, leading zeros included, and the last line insists
        // on that.
        std::size_t outLen = bits / 8;
        const int r = privateKey ? EVP_PKEY_decrypt(op, out, &outLen, in, bits / 8)
                                 : EVP_PKEY_encrypt(op, out, &outLen, in, bits / 8);
        return r == 1 && outLen == bits / 8;
    }

    /// The number of an RSA key by its OpenSSL parameter name.
    Bn number(const char* name) const {
        // OpenSSL allocates the number because b starts out null, and the returned Bn owns it. If
        // the key lacks the number, b stays null and so does the result.
        BIGNUM* b = nullptr;
        EVP_PKEY_get_bn_param(pkey, name, &b);
        return Bn(b);
    }
};

namespace {

// Callers treat null as a bad handle. The shared pointer keeps the key alive for the whole call,
// even if another thread destroys the handle meanwhile.
std::shared_ptr<Key> findKey(HCRYPTKEY h) {
    return HandleTable::instance().get<Key>(h, HandleKind::CryptKey);
}

// Last step of making a key. The handle is stored only on success; when the table refuses the key,
// key holds the last reference and frees it on return.
BOOL giveKey(std::shared_ptr<Key> key, HCRYPTKEY* phKey) {
    const Handle h = HandleTable::instance().add(HandleKind::CryptKey, std::move(key));
    if (!h) return fail(NTE_NO_MEMORY);
    *phKey = h;
    return succeed();
}

// Gives every byte odd parity in its lowest bit. For example 0x06 has two bits set and becomes
// 0x07, while 0x01 is first cleared to 0x00 and then becomes 0x01 again.
void setDesParity(SecureBytes& k) {
    for (BYTE& b : k) {
        b &= 0xfe;
        b |= (__builtin_popcount(b) & 1) ^ 1;
    }
}

/// The material length a session key of this algorithm may have, in bits.
/// (Imports may be shorter than the generation minimum, as the providers allow.)
bool validMaterialBits(const AlgInfo& alg, const CipherShape& shape, DWORD bitsWanted) {
    // Fixed-length algorithms need exactly their size, such as 128 bits for AES-128. RC2 and RC4
    // accept whole bytes from 8 bits up to the listed maximum.
    if (shape.materialBytes) return bitsWanted == shape.materialBytes * 8;
    return bitsWanted % 8 == 0 && bitsWanted >= 8 && bitsWanted <= alg.maxLen;
}

/// A session key from its material (not yet entered in the table).
std::shared_ptr<Key> sessionKey(const std::shared_ptr<Provider>& provider, ALG_ID alg,
                                const CipherShape& shape, SecureBytes material, DWORD flags) {
    auto key = std::make_shared<Key>();
    key->provider = provider;
    key->alg = alg;
    key->shape = shape;
    key->material = std::move(material);
    if (flags & CRYPT_EXPORTABLE) key->permissions |= CRYPT_EXPORT;
    // Until KP_EFFECTIVE_KEYLEN says otherwise, all of the material counts: 16 bytes give 128
    // effective bits.
    if (alg == CALG_RC2) key->effectiveBits = DWORD(key->material.size() * 8);
    // 40-bit keys of the Base provider carry 11 zero bytes of salt unless told otherwise.
    if ((alg == CALG_RC2 || alg == CALG_RC4) && key->material.size() == 5 &&
        std::strcmp(provider->info->name, MS_DEF_PROV_A) == 0 && !(flags & CRYPT_NO_SALT))
        key->salt.assign(11, 0);
    return key;
}

/// An RSA key from its numbers (little-endian as in the blobs).
std::shared_ptr<Key> rsaKey(const std::shared_ptr<Provider>& provider, ALG_ID alg, DWORD bits, DWORD pubexp,
                            const BYTE* n, const BYTE* priv /* p q dp dq qinv d, or null */, DWORD flags,
                            DWORD* error) {
    // Sizes of a full number and of a half-size one: 128 and 64 bytes for a 1024-bit key. The
    // caller must have checked that n and priv reach that far, since no lengths are passed in.
    const std::size_t nb = bits / 8, hb = bits / 16;
    *error = NTE_BAD_DATA;
    Bn modulus = fromLittleEndian(n, nb);
    Bn e(BN_new());
    // A product of two odd primes is odd, so an even or zero modulus can't be an RSA key. The
    // exponent only has to be non-zero here; 1 is accepted, and persist() treats it specially.
    if (!modulus || !e || BN_is_zero(modulus.get()) || !BN_is_odd(modulus.get()) || pubexp == 0)
        return nullptr;
    BN_set_word(e.get(), pubexp);
    Bn parts[6];
    if (priv) {
        // The five half-size fields follow each other and d comes last at full size. With 1024
        // bits they start at 0, 64, 128, 192 and 256, and d starts at 320.
        for (int i = 0; i < 5; ++i) parts[i] = fromLittleEndian(priv + i * hb, hb);
        parts[5] = fromLittleEndian(priv + 5 * hb, nb);
        for (auto& p : parts)
            if (!p || BN_is_zero(p.get())) return nullptr;
        // The primes must make the modulus, else every later operation gives garbage.
        BN_CTX* bnctx = BN_CTX_new();
        Bn product(BN_new());
        const bool consistent = bnctx && product &&
                                BN_mul(product.get(), parts[0].get(), parts[1].get(), bnctx) &&
                                BN_cmp(product.get(), modulus.get()) == 0;
        BN_CTX_free(bnctx);
        if (!consistent) return nullptr;
    }
    // The builder only refers to the numbers pushed into it, so modulus, e and parts must live
    // until OSSL_PARAM_BLD_to_param has copied them.
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    bool ok = bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, modulus.get()) &&
              OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get());
    if (priv && ok)
        ok = OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, parts[5].get()) &&
             OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, parts[0].get()) &&
             OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, parts[1].get()) &&
             OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, parts[2].get()) &&
             OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, parts[3].get()) &&
             OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, parts[4].get());
    OSSL_PARAM* params = ok ? OSSL_PARAM_BLD_to_param(bld) : nullptr;
    OSSL_PARAM_BLD_free(bld);
    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_CTX* ctx = params ? EVP_PKEY_CTX_new_from_name(libraryContext(), "RSA", nullptr) : nullptr;
    ok = ctx && EVP_PKEY_fromdata_init(ctx) == 1 &&
         EVP_PKEY_fromdata(ctx, &pkey, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_PKEY_CTX_free(ctx);
    // The list ends at an entry with a null key, and the wipe has to come before the list is
    // freed. With a null params the loop does nothing.
    for (OSSL_PARAM* p = params; p && p->key; ++p) OPENSSL_cleanse(p->data, p->data_size);  // private numbers
    OSSL_PARAM_free(params);
    if (!ok) return nullptr;
    auto key = std::make_shared<Key>();
    key->provider = provider;
    key->alg = alg;
    // The Key takes over the only reference to pkey, and its destructor releases it.
    key->pkey = pkey;
    key->hasPrivate = priv != nullptr;
    key->bits = bits;
    if (flags & CRYPT_EXPORTABLE) key->permissions |= CRYPT_EXPORT;
    *error = 0;
    return key;
}

// 20 header bytes, the modulus, then five half-size numbers and a full-size d, which together make
// seven halves. For 1024 bits that is 20 + 128 + 7 * 64 = 596.
DWORD privateBlobSize(DWORD bits) { return 20 + bits / 8 + 7 * (bits / 16); }

// Byte by byte, so the result is little-endian on any host and p needs no alignment. getDword is
// the inverse.
void putDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
DWORD getDword(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

/// Writes the PUBLICKEYBLOB or PRIVATEKEYBLOB of an RSA key into out (sized by the caller).
bool writeRsaBlob(const Key& key, bool privateBlob, BYTE* out) {
    // The header takes 20 bytes: type, version, two zero bytes, then algorithm, magic, bit length
    // and public exponent as four little-endian DWORDs. The caller must provide 20 + bits / 8
    // bytes for a public blob, or privateBlobSize(bits) for a private one.
    const DWORD nb = key.bits / 8, hb = key.bits / 16;
    out[0] = privateBlob ? PRIVATEKEYBLOB : PUBLICKEYBLOB;
    out[1] = CUR_BLOB_VERSION;
    out[2] = out[3] = 0;
    putDword(out + 4, key.alg);
    putDword(out + 8, privateBlob ? RSA2_MAGIC : RSA1_MAGIC);
    putDword(out + 12, key.bits);
    Bn e = key.number(OSSL_PKEY_PARAM_RSA_E);
    putDword(out + 16, e ? DWORD(BN_get_word(e.get())) : 0);
    struct Field {
        const char* name;
        DWORD size;
    };
    const Field pub[] = {{OSSL_PKEY_PARAM_RSA_N, nb}};
    // The order must stay the same as the one rsaKey reads, because blobs written here come back
    // through it from containers and imports.
    const Field priv[] = {{OSSL_PKEY_PARAM_RSA_N, nb},         {OSSL_PKEY_PARAM_RSA_FACTOR1, hb},
                          {OSSL_PKEY_PARAM_RSA_FACTOR2, hb},   {OSSL_PKEY_PARAM_RSA_EXPONENT1, hb},
                          {OSSL_PKEY_PARAM_RSA_EXPONENT2, hb}, {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, hb},
                          {OSSL_PKEY_PARAM_RSA_D, nb}};
    BYTE* p = out + 20;
    for (const Field& f : privateBlob ? std::span<const Field>(priv) : std::span<const Field>(pub)) {
        Bn v = key.number(f.name);
        // Shorter numbers are filled up with zeros at the high end so that later fields keep their
        // offsets. A number too big for its field makes the call fail.
        if (!v || BN_bn2lebinpad(v.get(), p, int(f.size)) < 0) return false;
        p += f.size;
    }
    return true;
}

/// Generates an RSA key pair of the given size.
std::shared_ptr<Key> generateRsa(const std::shared_ptr<Provider>& provider, ALG_ID alg, DWORD bits,
                                 DWORD flags) {
    // Null on failure, without setting the last error; that is left to CryptGenKey. The public
    // exponent isn't set here, so OpenSSL's default applies.
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(libraryContext(), "RSA", nullptr);
    EVP_PKEY* pkey = nullptr;
    const bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, int(bits)) == 1 &&
                    EVP_PKEY_generate(ctx, &pkey) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) return nullptr;
    auto key = std::make_shared<Key>();
    key->provider = provider;
    key->alg = alg;
    key->pkey = pkey;
    key->hasPrivate = true;
    key->bits = bits;
    if (flags & CRYPT_EXPORTABLE) key->permissions |= CRYPT_EXPORT;
    return key;
}

/// Keeps a key pair in a named container, except a key without secrecy
/// (public exponent 1): that one never replaces the container's pair.
/// False with the last error set when the container cannot be written.
bool persist(Key& key) {
    // A provider without a container has nowhere to store the pair, which counts as success.
    // Callers run this before giveKey, so no other thread can see the key yet.
    if (!key.provider->container) return true;
    Bn e = key.number(OSSL_PKEY_PARAM_RSA_E);
    if (!e || BN_is_one(e.get())) return true;
    SecureBytes blob(privateBlobSize(key.bits));
    if (!writeRsaBlob(key, true, blob.data())) {
        SetLastError(NTE_FAIL);
        return false;
    }
    return persistKeyPair(*key.provider, key.alg, blob);
}

/// Parses a big-endian PKCS #1 type 2 block 00 02 PS 00 M; M's offset, or 0.
std::size_t unpad(const BYTE* block, std::size_t k, std::size_t minPadding) {
    // 0 can mean failure because a real message starts at offset 3 or later. With 8 padding bytes
    // the separator is at 10 and the result is 11. If the separator is the last byte, the result
    // is k and the message is empty.
    if (k < 3 || block[0] != 0 || block[1] != 2) return 0;
    std::size_t i = 2;
    while (i < k && block[i] != 0) ++i;
    // Reaching k means there is no zero separator; i - 2 is the number of padding bytes found.
    if (i == k || i - 2 < minPadding) return 0;
    return i + 1;
}

/// Fills a PKCS #1 type 2 block for message m (big-endian, random non-zero padding).
bool pad(BYTE* block, std::size_t k, const BYTE* m, std::size_t mLen) {
    // The subtraction is unsigned, so mLen must be at most k - 3. Callers require mLen + 11 <= k,
    // which also leaves at least 8 padding bytes. With k = 128 and a 24-byte message, ps is 101.
    const std::size_t ps = k - mLen - 3;
    block[0] = 0;
    block[1] = 2;
    if (RAND_bytes_ex(libraryContext(), block + 2, ps, 0) != 1) return false;
    // A zero inside the padding would be read as the separator and the message would seem to start
    // too early, so zero bytes are drawn again until they differ.
    for (std::size_t i = 0; i < ps; ++i)
        while (block[2 + i] == 0)
            if (RAND_bytes_ex(libraryContext(), block + 2 + i, 1, 0) != 1) return false;
    block[2 + ps] = 0;
    std::memcpy(block + 3 + ps, m, mLen);
    return true;
}

// Converts between the little-endian data of the blobs and calls and the big-endian blocks of raw
// RSA. The two buffers must not overlap.
void reverseCopy(const BYTE* in, std::size_t n, BYTE* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
}

}  // namespace

std::shared_ptr<Key> importPrivateBlobForContainer(const std::shared_ptr<Provider>& provider,
                                                   const SecureBytes& blob, DWORD* error) {
    // Both length checks return before rsaKey runs, so *error keeps the value the caller gave it.
    // The second makes sure every number rsaKey reads lies inside the blob.
    if (blob.size() < 20) return nullptr;
    const DWORD bits = getDword(blob.data() + 12);
    if (blob.size() < privateBlobSize(bits)) return nullptr;
    // Opened as exportable whatever flags the pair was created with.
    return rsaKey(provider, getDword(blob.data() + 4), bits, getDword(blob.data() + 16), blob.data() + 20,
                  blob.data() + 20 + bits / 8, CRYPT_EXPORTABLE, error);
}

}  // namespace crypt

using namespace crypt;

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey) {
    auto provider = findProvider(hProv);
    if (!provider) return fail(NTE_BAD_UID);
    if (!phKey) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    // AT_KEYEXCHANGE and AT_SIGNATURE are key specs, not algorithms, and must be mapped before the
    // provider's list is searched.
    if (Algid == AT_KEYEXCHANGE) Algid = CALG_RSA_KEYX;
    if (Algid == AT_SIGNATURE) Algid = CALG_RSA_SIGN;
    const AlgInfo* info = provider->info->find(Algid);
    if (!info) return fail(NTE_BAD_ALGID);
    // The upper 16 bits of the flags carry the key length and the lower ones the options:
    // 0x08000001 asks for 2048 bits and CRYPT_EXPORTABLE. A length of 0 selects the default from
    // the list.
    DWORD bits = dwFlags >> 16;
    if (isRsa(Algid)) {
        if (!bits) bits = info->defaultLen;
        if (bits < info->minLen || bits > info->maxLen || bits % 8) return fail(NTE_BAD_FLAGS);
        auto key = generateRsa(provider, Algid, bits, dwFlags);
        if (!key) return fail(NTE_FAIL);
        // persist() has already set the last error, so fail() isn't used here. The new key is
        // dropped without ever getting a handle.
        if (!persist(*key)) return FALSE;
        return giveKey(std::move(key), phKey);
    }
    CipherShape shape;
    // Being in the provider's list isn't enough: an algorithm that is neither RSA nor a known
    // cipher stops here.
    if (!cipherShape(Algid, &shape)) return fail(NTE_BAD_ALGID);
    if (!bits) bits = info->defaultLen;
    // A fixed-length algorithm accepts just the length its provider lists, while the number of
    // bytes generated comes from the shape. RC2 and RC4 accept whole bytes within the listed
    // range.
    if (shape.materialBytes ? bits != info->defaultLen
                            : (bits < info->minLen || bits > info->maxLen || bits % 8))
        return fail(NTE_BAD_FLAGS);
    SecureBytes material(shape.materialBytes ? shape.materialBytes : bits / 8);
    if (RAND_bytes_ex(libraryContext(), material.data(), material.size(), 0) != 1) return fail(NTE_FAIL);
    // Done before the key is built, so an exported blob carries the adjusted bytes too.
    if (Algid == CALG_DES || Algid == CALG_3DES || Algid == CALG_3DES_112) setDesParity(material);
    return giveKey(sessionKey(provider, Algid, shape, std::move(material), dwFlags), phKey);
}

BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey) {
    auto provider = findProvider(hProv);
    if (!provider) return fail(NTE_BAD_UID);
    if (!phUserKey) return fail(ERROR_INVALID_PARAMETER);
    *phUserKey = 0;
    if (!provider->container) return fail(NTE_NO_KEY);
    SecureBytes blob;
    {
        // Only the copy is made under the container's lock; parsing the blob and building the key
        // happen after it is released.
        std::lock_guard lock(provider->container->mutex);
        blob = dwKeySpec == AT_SIGNATURE ? provider->container->signature : provider->container->exchange;
    }
    if (dwKeySpec != AT_SIGNATURE && dwKeySpec != AT_KEYEXCHANGE) return fail(NTE_BAD_KEY);
    // An empty blob means that no pair of this kind has been stored. Otherwise each call builds a
    // separate Key with its own handle.
    if (blob.empty()) return fail(NTE_NO_KEY);
    DWORD error = NTE_BAD_KEYSET;
    auto key = importPrivateBlobForContainer(provider, blob, &error);
    if (!key) return fail(NTE_BAD_KEYSET);
    return giveKey(std::move(key), phUserKey);
}

BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey) {
    auto provider = findProvider(hProv);
    if (!provider) return fail(NTE_BAD_UID);
    if (!phKey || (dwDataLen && !pbData)) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    // The common header is 8 bytes: type, version, two reserved bytes and the algorithm. Each case
    // checks the length again before reading further.
    if (dwDataLen < 8) return fail(NTE_BAD_DATA);
    if (pbData[1] != CUR_BLOB_VERSION) return fail(NTE_BAD_VER);
    const ALG_ID alg = getDword(pbData + 4);
    // May be null for an algorithm the provider doesn't list; each case tests it before use.
    const AlgInfo* info = provider->info->find(alg);
    DWORD error = NTE_BAD_DATA;

    switch (pbData[0]) {
        case PUBLICKEYBLOB:
        case PRIVATEKEYBLOB: {
            const bool priv = pbData[0] == PRIVATEKEYBLOB;
            if (!isRsa(alg) || !info) return fail(NTE_BAD_ALGID);
            if (hPubKey) return fail(NTE_BAD_KEY);  // encrypted private key blobs are not offered
            if (dwDataLen < 20 || getDword(pbData + 8) != (priv ? RSA2_MAGIC : RSA1_MAGIC))
                return fail(NTE_BAD_DATA);
            const DWORD bits = getDword(pbData + 12);
            // A private blob's prime fields are bits/16 bytes: only multiples of 16 fit them.
            if (bits == 0 || bits % (priv ? 16 : 8) || bits > 16384) return fail(NTE_BAD_LEN);
            // The limit on bits above keeps these sums small. For 1024 bits a private blob needs
            // 596 bytes and a public one 148; extra bytes at the end are ignored.
            if (dwDataLen < (priv ? privateBlobSize(bits) : 20 + bits / 8)) return fail(NTE_BAD_DATA);
            auto key = rsaKey(provider, alg, bits, getDword(pbData + 16), pbData + 20,
                              priv ? pbData + 20 + bits / 8 : nullptr, dwFlags, &error);
            if (!key) return fail(error);
            // An imported pair is stored like a generated one. Public keys aren't stored.
            if (priv && !persist(*key)) return FALSE;
            return giveKey(std::move(key), phKey);
        }
        case SIMPLEBLOB: {
            CipherShape shape;
            if (!info || !cipherShape(alg, &shape)) return fail(NTE_BAD_ALGID);
            auto exchange = findKey(hPubKey);
            if (!exchange || !exchange->pkey) return fail(NTE_BAD_KEY);
            if (!exchange->hasPrivate) return fail(NTE_NO_KEY);
            // The DWORD after the common header names the algorithm of the key that wraps the
            // material, and it has to match the key passed in.
            if (dwDataLen < 12 || getDword(pbData + 8) != exchange->alg) return fail(NTE_BAD_ALGID);
            // rsaRaw uses the cached private context, which must not serve two threads at once.
            std::lock_guard lock(exchange->mutex);
            const std::size_t k = exchange->bits / 8;
            if (dwDataLen < 12 + k) return fail(NTE_BAD_DATA);
            SecureBytes in(k), block(k);
            reverseCopy(pbData + 12, k, in.data());
            if (!exchange->rsaRaw(true, in.data(), block.data())) return fail(NTE_BAD_DATA);
            // No minimum padding, so material of up to k - 3 bytes is accepted: 61 bytes with a
            // 512-bit key, where k is 64.
            const std::size_t at = unpad(block.data(), k, 0);
            if (!at) return fail(NTE_BAD_DATA);
            SecureBytes material(block.begin() + std::ptrdiff_t(at), block.end());
            // Everything after the separator is the material, so its length must suit the
            // algorithm: 16 bytes for AES-128, for instance, and no other size.
            if (!validMaterialBits(*info, shape, DWORD(material.size() * 8))) return fail(NTE_BAD_DATA);
            return giveKey(sessionKey(provider, alg, shape, std::move(material), dwFlags), phKey);
        }
        default: return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen) {
    auto key = findKey(hKey);
    if (!key) return fail(NTE_BAD_KEY);
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    std::lock_guard lock(key->mutex);
    auto sized = [&](DWORD size) -> int {  // 1 write, 0 size query done, -1 failed
        // A size query stores the size and leaves the last error to the caller, which turns 0 into
        // succeed(). For -1 the error is already set here.
        if (!pbData) {
            *pdwDataLen = size;
            return 0;
        }
        if (*pdwDataLen < size) {
            *pdwDataLen = size;
            SetLastError(ERROR_MORE_DATA);
            return -1;
        }
        *pdwDataLen = size;
        return 1;
    };
    switch (dwBlobType) {
        case PUBLICKEYBLOB:
        case PRIVATEKEYBLOB: {
            const bool priv = dwBlobType == PRIVATEKEYBLOB;
            if (!key->pkey) return fail(NTE_BAD_KEY);
            if (hExpKey) return fail(NTE_BAD_KEY);
            if (priv && !key->hasPrivate) return fail(NTE_BAD_KEY);
            // Only the private half needs the export permission; a public blob can be had from any
            // RSA key.
            if (priv && !(key->permissions & CRYPT_EXPORT)) return fail(NTE_BAD_KEY_STATE);
            const int r = sized(priv ? privateBlobSize(key->bits) : 20 + key->bits / 8);
            if (r <= 0) return r == 0 ? succeed() : FALSE;
            if (!writeRsaBlob(*key, priv, pbData)) return fail(NTE_FAIL);
            return succeed();
        }
        case SIMPLEBLOB: {
            if (key->pkey) return fail(NTE_BAD_KEY);
            if (!(key->permissions & CRYPT_EXPORT)) return fail(NTE_BAD_KEY_STATE);
            auto exchange = findKey(hExpKey);
            if (!exchange || !exchange->pkey) return fail(NTE_BAD_KEY);
            const std::size_t k = exchange->bits / 8;
            // 3 marker bytes and at least 8 bytes of padding must fit beside the material. A
            // 1024-bit key thus wraps up to 117 bytes, less than the import side would accept.
            if (key->material.size() + 11 > k) return fail(NTE_BAD_LEN);
            const int r = sized(DWORD(12 + k));
            if (r <= 0) return r == 0 ? succeed() : FALSE;
            SecureBytes block(k), out(k);
            // The key being exported is locked first and the RSA key second. The first is a
            // session key and the second an RSA key, so two exports can't hold these locks in
            // opposite order.
            std::unique_lock exchangeLock(exchange->mutex, std::defer_lock);
            if (exchange != key) exchangeLock.lock();
            if (!pad(block.data(), k, key->material.data(), key->material.size()) ||
                !exchange->rsaRaw(false, block.data(), out.data()))
                return fail(NTE_FAIL);
            // The output is written only after the RSA step has succeeded, so a failure there
            // leaves the caller's buffer as it was.
            pbData[0] = SIMPLEBLOB;
            pbData[1] = CUR_BLOB_VERSION;
            pbData[2] = pbData[3] = 0;
            putDword(pbData + 4, key->alg);
            putDword(pbData + 8, exchange->alg);
            reverseCopy(out.data(), k, pbData + 12);
            return succeed();
        }
        default: return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
    // Removes the handle. A call already working with the key has its own reference, so the wiping
    // and freeing wait until that call is done.
    if (!HandleTable::instance().close(hKey, HandleKind::CryptKey)) return fail(NTE_BAD_KEY);
    return succeed();
}

BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
    auto key = findKey(hKey);
    if (!key) return fail(NTE_BAD_KEY);
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    std::lock_guard lock(key->mutex);
    // With a null pbData the size is reported and the call succeeds; with a buffer that is too
    // small the size is reported along with ERROR_MORE_DATA. Both leave the data unwritten.
    auto give = [&](const void* value, DWORD size) -> BOOL {
        if (pbData && *pdwDataLen < size) {
            *pdwDataLen = size;
            return fail(ERROR_MORE_DATA);
        }
        if (pbData) std::memcpy(pbData, value, size);
        *pdwDataLen = size;
        return succeed();
    };
    auto dword = [&](DWORD v) { return give(&v, 4); };
    // The mode, padding and IV parameters exist for block ciphers only; RSA and stream keys get
    // NTE_BAD_TYPE for them.
    const bool block = !key->pkey && key->shape.blockBytes > 1;
    switch (dwParam) {
        case KP_ALGID: return dword(key->alg);
        case KP_KEYLEN: return dword(key->keyLenBits());
        // In bits: 128 for AES, 64 for DES, 0 for RC4 and the modulus length for RSA.
        case KP_BLOCKLEN: return dword(key->blockBytes() * 8);
        case KP_PERMISSIONS: return dword(key->permissions);
        case KP_MODE: return block ? dword(key->mode) : fail(NTE_BAD_TYPE);
        case KP_MODE_BITS: return block ? dword(8) : fail(NTE_BAD_TYPE);
        case KP_PADDING: return block ? dword(PKCS5_PADDING) : fail(NTE_BAD_TYPE);
        // This is the vector messages start from, not the chaining state of one in progress.
        case KP_IV: return block ? give(key->iv, key->shape.blockBytes) : fail(NTE_BAD_TYPE);
        case KP_SALT: return key->pkey ? fail(NTE_BAD_TYPE) : give(key->salt.data(), DWORD(key->salt.size()));
        case KP_EFFECTIVE_KEYLEN:
            return key->alg == CALG_RC2 ? dword(key->effectiveBits) : fail(NTE_BAD_TYPE);
        default: return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags) {
    auto key = findKey(hKey);
    if (!key) return fail(NTE_BAD_KEY);
    if (!pbData) return fail(ERROR_INVALID_PARAMETER);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    std::lock_guard lock(key->mutex);
    if (key->pkey) return fail(NTE_BAD_TYPE);
    // KP_IV is raw bytes and is copied in its own case. Every other parameter is read as a DWORD,
    // so pbData must have at least 4 readable bytes.
    const DWORD value = dwParam == KP_IV ? 0 : getDword(pbData);
    switch (dwParam) {
        case KP_IV:
            if (key->shape.blockBytes > 1) std::memcpy(key->iv, pbData, key->shape.blockBytes);
            // The next call starts a new message from this IV. ctxDirection stays, because the
            // loaded key schedule is still valid. A stream key copies nothing here but begins its
            // key stream again.
            key->running = false;
            return succeed();
        case KP_MODE:
            if (key->shape.blockBytes <= 1) return fail(NTE_BAD_TYPE);
            if (value != CRYPT_MODE_CBC && value != CRYPT_MODE_ECB && value != CRYPT_MODE_CFB)
                return fail(NTE_BAD_DATA);
            // cipher() has no RC2 entry for CFB, so accepting the mode would make every later
            // encryption or decryption fail.
            if (value == CRYPT_MODE_CFB && key->alg == CALG_RC2) return fail(NTE_BAD_DATA);
            key->mode = value;
            key->running = false;
            // A different mode means a different OpenSSL cipher, which start() picks only when the
            // direction doesn't match.
            key->ctxDirection = -1;
            return succeed();
        // Padding and feedback width are fixed in this code, so setting them merely confirms the
        // value already in use.
        case KP_PADDING: return value == PKCS5_PADDING ? succeed() : fail(NTE_BAD_DATA);
        case KP_MODE_BITS: return value == 8 ? succeed() : fail(NTE_BAD_DATA);
        case KP_EFFECTIVE_KEYLEN:
            if (key->alg != CALG_RC2) return fail(NTE_BAD_TYPE);
            if (value < 1 || value > 1024) return fail(NTE_BAD_DATA);
            key->effectiveBits = value;
            key->running = false;
            // The effective length shapes the RC2 key schedule, so the key has to be loaded again
            // and not just the IV.
            key->ctxDirection = -1;
            return succeed();
        default: return fail(NTE_BAD_TYPE);
    }
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                  DWORD* pdwDataLen, DWORD dwBufLen) {
    auto key = findKey(hKey);
    if (!key) return fail(NTE_BAD_KEY);
    if (hHash) return fail(NTE_BAD_HASH);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(key->mutex);
    const DWORD len = *pdwDataLen;
    if (key->pkey) {
        const DWORD k = key->bits / 8;
        // RSA has no chaining: each call handles one complete block.
        if (!Final) return fail(NTE_BAD_DATA);
        if (!pbData) {
            *pdwDataLen = k;
            return succeed();
        }
        // The same 11 bytes of overhead as in CryptExportKey: a 1024-bit key encrypts up to 117
        // bytes at a time.
        if (len + 11 > k) return fail(NTE_BAD_LEN);
        if (dwBufLen < k) {
            *pdwDataLen = k;
            return fail(ERROR_MORE_DATA);
        }
        // Separate wiping buffers, because the message in pbData is read first and the longer
        // ciphertext then overwrites it.
        SecureBytes block(k), out(k);
        if (!pad(block.data(), k, pbData, len) || !key->rsaRaw(false, block.data(), out.data()))
            return fail(NTE_FAIL);
        reverseCopy(out.data(), k, pbData);
        *pdwDataLen = k;
        return succeed();
    }
    if (!(key->permissions & CRYPT_ENCRYPT)) return fail(NTE_PERM);
    const DWORD b = key->shape.blockBytes;
    const bool padded = key->padded();
    // Padding is added only at the end, so earlier pieces must be whole blocks. CFB and stream
    // ciphers take pieces of any length.
    if (!Final && padded && len % b) return fail(NTE_BAD_DATA);
    // Padding adds at least one byte, so a full last block brings another: with 8-byte blocks, 10
    // bytes become 16 and 16 become 24. The sum is done in 64 bits because it could wrap in a
    // DWORD for lengths near the top of the range.
    const std::uint64_t needed = Final && padded ? (std::uint64_t(len) / b + 1) * b : len;
    if (needed > 0xffffffffu) return fail(NTE_BAD_LEN);
    if (!pbData) {
        *pdwDataLen = DWORD(needed);
        return succeed();
    }
    // Checked before the cipher runs, so a call refused for a small buffer leaves the chaining
    // state alone and can be repeated with a larger one.
    if (dwBufLen < needed) {
        *pdwDataLen = DWORD(needed);
        return fail(ERROR_MORE_DATA);
    }
    // Each added byte holds the number of added bytes: 10 bytes with a block of 8 get six bytes of
    // value 6. The buffer check above guarantees room for them.
    if (padded && Final) std::memset(pbData + len, int(needed - len), std::size_t(needed - len));
    if (!key->start(1) || !key->update(pbData, DWORD(needed))) {
        // After a failure the chaining state can't be relied on, so the next call starts a new
        // message.
        key->running = false;
        return fail(NTE_FAIL);
    }
    if (Final) key->running = false;
    *pdwDataLen = DWORD(needed);
    return succeed();
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
                  DWORD* pdwDataLen) {
    auto key = findKey(hKey);
    if (!key) return fail(NTE_BAD_KEY);
    if (hHash) return fail(NTE_BAD_HASH);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    if (!pdwDataLen || (*pdwDataLen && !pbData)) return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(key->mutex);
    const DWORD len = *pdwDataLen;
    if (key->pkey) {
        const DWORD k = key->bits / 8;
        if (!Final) return fail(NTE_BAD_DATA);
        // The ciphertext is exactly one modulus long, 128 bytes for 1024 bits.
        if (len != k) return fail(NTE_BAD_LEN);
        if (!key->hasPrivate) return fail(NTE_NO_KEY);
        SecureBytes in(k), block(k);
        reverseCopy(pbData, k, in.data());
        if (!key->rsaRaw(true, in.data(), block.data())) return fail(NTE_BAD_DATA);
        // At least 8 padding bytes are required here, as pad() produces, unlike the SIMPLEBLOB
        // import, which passes 0.
        const std::size_t at = unpad(block.data(), k, 8);
        if (!at) return fail(NTE_BAD_DATA);
        std::memcpy(pbData, block.data() + at, k - at);
        *pdwDataLen = DWORD(k - at);
        return succeed();
    }
    if (!(key->permissions & CRYPT_DECRYPT)) return fail(NTE_PERM);
    const DWORD b = key->shape.blockBytes;
    const bool padded = key->padded();
    // A padded message has at least one block, so an empty final call is an error. An empty
    // non-final call is accepted, as are empty calls in CFB or with a stream cipher.
    if (padded && (len % b || (Final && len == 0))) {
        // A bad final call ends the message, while a non-final one with a bad length keeps the
        // state, so the caller can repeat it with whole blocks.
        if (Final) key->running = false;
        return fail(NTE_BAD_DATA);
    }
    // Decrypts in place before the padding is examined, so when the padding turns out wrong,
    // pbData has already been overwritten and *pdwDataLen still has its old value.
    if (!key->start(0) || !key->update(pbData, len)) {
        key->running = false;
        return fail(NTE_FAIL);
    }
    DWORD plain = len;
    if (Final) {
        key->running = false;
        if (padded) {
            // len is at least one block here, so the index is valid. If 16 bytes end in six bytes
            // of value 6, the check passes and 10 remain. A value of 0 or above the block size is
            // refused before any other byte is compared.
            const BYTE p = pbData[len - 1];
            bool good = p >= 1 && p <= b;
            for (DWORD i = 0; good && i < p; ++i) good = pbData[len - 1 - i] == p;
            if (!good) return fail(NTE_BAD_DATA);
            plain -= p;
        }
    }
    *pdwDataLen = plain;
    return succeed();
}

}  // namespace win
