// The CryptoAPI layer: providers and their algorithm lists, containers that
// persist across processes, blob layouts, ciphers against OpenSSL called
// directly, and the error codes of bad calls.
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "crypt_fixture.h"

using namespace win;

namespace {

// Drives the CryptoAPI layer through its public calls and checks returned data, reported sizes and
// GetLastError codes. The environment registered here redirects the data directories before the
// tests run, so key containers land in temporary folders. Cipher tests need keys with known bytes,
// which the layer takes only inside an RSA-wrapped blob: one helper builds an RSA key that leaves
// its input unchanged, a second uses it to import chosen material, and a third computes the
// expected ciphertext with OpenSSL. Tests that open a verify context release it at the end.
const auto* dirs = ::testing::AddGlobalTestEnvironment(new PrivateDataDirs);

Bytes bytesOf(const char* text) { return Bytes(text, text + std::strlen(text)); }

/// An RSA key-exchange key whose exponents are all 1: its RSA step is the identity.
HCRYPTKEY exponentOneKey(HCRYPTPROV prov) {
  HCRYPTKEY generated = 0, key = 0;
  // The upper 16 bits of the flags carry the key length, here 1024 bits. CRYPT_EXPORTABLE is
  // needed because the private numbers are read out next.
  EXPECT_TRUE(CryptGenKey(prov, CALG_RSA_KEYX, CRYPT_EXPORTABLE | (1024u << 16), &generated));
  Bytes blob = exportKey(generated, 0, PRIVATEKEYBLOB);
  CryptDestroyKey(generated);
  // Modulus length and half of it, in bytes. After the 20 header bytes the private blob holds the
  // modulus (n), two primes, two CRT exponents and the coefficient (h each), then the private
  // exponent (n).
  const std::size_t n = 128, h = 64;
  // The public exponent is a little-endian number at offset 16, so 65537 becomes 1.
  blob[16] = 1, blob[17] = blob[18] = blob[19] = 0;
  // These offsets, 276, 340 and 468, are the two CRT exponents and the private exponent. The
  // modulus, primes and coefficient stay as generated, so the numbers still fit together: 1 times
  // 1 is 1 modulo anything.
  for (std::size_t at : {20 + n + 2 * h, 20 + n + 3 * h, 20 + n + 5 * h}) {
    // The private exponent is as long as the modulus; the CRT exponents are half that. Clearing
    // the whole field first makes the little-endian value exactly 1.
    std::fill(blob.begin() + at, blob.begin() + at + (at == 20 + n + 5 * h ? n : h), 0);
    blob[at] = 1;
  }
  EXPECT_TRUE(CryptImportKey(prov, blob.data(), DWORD(blob.size()), 0, CRYPT_EXPORTABLE, &key));
  return key;
}

/// A session key with the given material, imported as a SIMPLEBLOB through the exponent-one key.
HCRYPTKEY sessionKey(HCRYPTPROV prov, HCRYPTKEY exchange, ALG_ID alg, const Bytes& material) {
  const std::size_t k = 128;
  // The 0xff fill doubles as the non-zero padding a type 2 block requires; the lines below
  // overwrite only the fixed positions.
  Bytes blob(12 + k, 0xff);
  blob[0] = SIMPLEBLOB, blob[1] = 2, blob[2] = blob[3] = 0;
  // Both algorithm ids are stored low byte first: the session key's at 4 to 7, the exchange key's
  // at 8 to 11.
  for (int i = 0; i < 4; ++i) blob[4 + i] = BYTE(alg >> (8 * i)), blob[8 + i] = BYTE(CALG_RSA_KEYX >> (8 * i));
  // The key field is a little-endian number, so the material goes in reversed, with its last byte
  // at offset 12.
  for (std::size_t i = 0; i < material.size(); ++i) blob[12 + i] = material[material.size() - 1 - i];
  // The zero that ends the padding sits just above the material. With 24 bytes of material it is
  // at offset 36, padding fills 37 to 137, and the block's leading 00 02 ends up at 139 and 138.
  blob[12 + material.size()] = 0;
  blob[12 + k - 2] = 2;
  blob[12 + k - 1] = 0;
  HCRYPTKEY key = 0;
  EXPECT_TRUE(CryptImportKey(prov, blob.data(), DWORD(blob.size()), exchange, CRYPT_EXPORTABLE, &key))
      << std::hex << GetLastError();
  return key;
}

/// The same operation with OpenSSL called directly.
Bytes opensslEncrypt(const char* cipherName, const Bytes& key, const Bytes& iv, const Bytes& data) {
  // RC2, RC4 and single DES live in OpenSSL's legacy provider. Loading a provider explicitly turns
  // off the automatic loading of the default one, so that is loaded too, for AES and 3DES. The
  // statics make this happen once per process.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
  (void)legacy, (void)standard;
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds at most one block, 16 bytes for AES, so 32 spare bytes are enough.
  Bytes out(data.size() + 32);
  int n = 0, m = 0;
  size_t keyLen = key.size();
  // RC2 and RC4 accept several key lengths, so the length is set in a first init call, before the
  // second one reads the key bytes.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t("keylen", &keyLen), OSSL_PARAM_construct_end()};
  EXPECT_TRUE(cipher && EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, params) == 1 &&
              EVP_EncryptInit_ex2(ctx, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), nullptr) == 1 &&
              EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, out.data() + n, &m) == 1)
      << cipherName;
  // The update and the final call each report their own byte count. The 56-byte text under a block
  // cipher ends up as 64 bytes in total, under RC4 as 56.
  out.resize(std::size_t(n + m));
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return out;
}

TEST(Providers, AcquireByNameTypeAndFlags) {
  struct Row {
    const char* name;
    const char* provider;
    DWORD type;
    DWORD flags;
    DWORD error;  // 0: success
  } rows[] = {
      {"base", MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"enhanced", MS_ENHANCED_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"strong", MS_STRONG_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"aes", MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, CRYPT_VERIFYCONTEXT, 0},
      {"aes prototype name", MS_ENH_RSA_AES_PROV_XP_A, PROV_RSA_AES, CRYPT_VERIFYCONTEXT, 0},
      {"name case does not matter", "microsoft base cryptographic provider v1.0", 1, CRYPT_VERIFYCONTEXT, 0},
      {"default of type 1", "", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"default of type 24", nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT, 0},
      {"unknown name", "No Such Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, NTE_KEYSET_NOT_DEF},
      {"wrong type for the name", MS_DEF_PROV_A, PROV_RSA_AES, CRYPT_VERIFYCONTEXT, NTE_PROV_TYPE_NO_MATCH},
      {"unknown type", "", 99, CRYPT_VERIFYCONTEXT, NTE_PROV_TYPE_NOT_DEF},
      {"unknown flag", MS_DEF_PROV_A, PROV_RSA_FULL, 0x100, NTE_BAD_FLAGS},
      {"missing container", MS_DEF_PROV_A, PROV_RSA_FULL, 0, NTE_BAD_KEYSET},
  };
  for (const Row& row : rows) {
    HCRYPTPROV h = 0;
    // Only the missing-container row has flags 0, and it needs a name that no test creates; the
    // other rows pass no container.
    const char* container = row.flags == 0 ? "never created" : nullptr;
    const BOOL ok = CryptAcquireContextA(&h, container, row.provider, row.type, row.flags);
    EXPECT_EQ(ok, row.error == 0) << row.name;
    // For the success rows this also requires the last error to be 0 after the call, not just a
    // TRUE result.
    EXPECT_EQ(GetLastError(), row.error) << row.name;
    // A failed acquire must leave the handle at 0.
    EXPECT_EQ(h != 0, row.error == 0) << row.name;
    if (ok) {
      EXPECT_TRUE(CryptReleaseContext(h, 0)) << row.name;
    }
  }
}

TEST(Providers, EnumeratesAlgorithmsInOrder) {
  struct Row {
    const char* provider;
    DWORD type;
    std::vector<ALG_ID> algs;
    DWORD rsaDefault;
  } rows[] = {
      {MS_DEF_PROV_A,
       1,
       {CALG_RC2, CALG_RC4, CALG_DES, CALG_SHA1, CALG_MD2, CALG_MD4, CALG_MD5, CALG_SSL3_SHAMD5, CALG_MAC,
        CALG_RSA_SIGN, CALG_RSA_KEYX, CALG_HMAC},
       512},
      {MS_ENHANCED_PROV_A,
       1,
       {CALG_RC2, CALG_RC4, CALG_DES, CALG_3DES_112, CALG_3DES, CALG_SHA1, CALG_MD2, CALG_MD4, CALG_MD5,
        CALG_SSL3_SHAMD5, CALG_MAC, CALG_RSA_SIGN, CALG_RSA_KEYX, CALG_HMAC},
       1024},
      {MS_ENH_RSA_AES_PROV_A,
       24,
       {CALG_RC2,      CALG_RC4,      CALG_DES,  CALG_3DES_112, CALG_3DES,    CALG_SHA_256,     CALG_SHA_384,
        CALG_SHA_512,  CALG_SHA1,     CALG_MD2,  CALG_MD4,      CALG_MD5,     CALG_SSL3_SHAMD5, CALG_MAC,
        CALG_RSA_SIGN, CALG_RSA_KEYX, CALG_HMAC, CALG_AES_128,  CALG_AES_192, CALG_AES_256},
       1024},
  };
  for (const Row& row : rows) {
    const HCRYPTPROV prov = verifyContext(row.provider, row.type);
    std::vector<ALG_ID> seen;
    PROV_ENUMALGS_EX record;
    // CRYPT_FIRST starts the list and 0 asks for the next entry, so the position is kept behind
    // the provider handle. The loop ends at the first failing call, and only ERROR_NO_MORE_ITEMS
    // passes as the reason.
    for (DWORD flags = CRYPT_FIRST;; flags = 0) {
      DWORD size = sizeof record;
      if (!CryptGetProvParam(prov, PP_ENUMALGS_EX, reinterpret_cast<BYTE*>(&record), &size, flags)) {
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS) << row.provider;
        break;
      }
      // Six 4-byte fields, a 20-byte name, a 4-byte length and a 40-byte long name: 24 + 20 + 4 +
      // 40 = 88.
      EXPECT_EQ(size, 88u);
      // The stored lengths include the terminating null, so "RSA_KEYX" counts 9.
      EXPECT_EQ(record.dwNameLen, std::strlen(record.szName) + 1);
      EXPECT_EQ(record.dwLongNameLen, std::strlen(record.szLongName) + 1);
      if (record.aiAlgid == CALG_RSA_KEYX) {
        EXPECT_EQ(record.dwDefaultLen, row.rsaDefault) << row.provider;
        EXPECT_STREQ(record.szName, "RSA_KEYX");
      }
      seen.push_back(record.aiAlgid);
    }
    // Comparing vectors checks the order as well as the set of algorithms.
    EXPECT_EQ(seen, row.algs) << row.provider;
    // A short record buffer asks for 88 bytes; CRYPT_FIRST starts again.
    DWORD size = 10;
    EXPECT_FALSE(CryptGetProvParam(prov, PP_ENUMALGS_EX, reinterpret_cast<BYTE*>(&record), &size, CRYPT_FIRST));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(size, 88u);
    CryptReleaseContext(prov, 0);
  }
}

TEST(Containers, NewKeysetOpenMachineAndDelete) {
  HCRYPTPROV h = 0;
  ASSERT_TRUE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, CRYPT_NEWKEYSET));
  CryptReleaseContext(h, 0);
  EXPECT_FALSE(CryptAcquireContextA(&h, "App Container", MS_ENHANCED_PROV_A, 1, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), NTE_EXISTS) << "names are case-insensitive";
  EXPECT_TRUE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, 0));
  CryptReleaseContext(h, 0);

  EXPECT_FALSE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, CRYPT_MACHINE_KEYSET));
  EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET) << "machine containers are a separate set";
  // The name already exists in the user set, so this succeeds only if the two sets do not share
  // names.
  EXPECT_TRUE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, CRYPT_NEWKEYSET | CRYPT_MACHINE_KEYSET));
  CryptReleaseContext(h, 0);

  EXPECT_TRUE(CryptAcquireContextA(&h, "../../escape", MS_ENHANCED_PROV_A, 1, CRYPT_NEWKEYSET));
  CryptReleaseContext(h, 0);
  const std::string keys = std::string(getenv("XDG_DATA_HOME")) + "/qthost/crypto/keys/";
  // The file name is the hex of the container name's bytes: "../" is 2e2e2f, twice, then "escape".
  EXPECT_EQ(access((keys + "2e2e2f2e2e2f657363617065").c_str(), F_OK), 0) << "a name never becomes a path";

  EXPECT_TRUE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, CRYPT_DELETEKEYSET));
  // Deleting a container yields no handle, so there is nothing to release afterwards.
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(CryptAcquireContextA(&h, "app container", MS_ENHANCED_PROV_A, 1, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

TEST(Containers, KeyPairPersistsAcrossProcessesAndIsSealedAtRest) {
  // A child process makes the container and its exchange pair.
  const pid_t child = fork();
  // The child inherits the redirected data directory from the environment, but its memory is gone
  // when it exits, so the parent can get the key pair only from disk.
  if (child == 0) {
    HCRYPTPROV h = 0;
    HCRYPTKEY k = 0;
    const bool ok = CryptAcquireContextA(&h, "persisted", MS_STRONG_PROV_A, 1, CRYPT_NEWKEYSET) &&
                    CryptGenKey(h, AT_KEYEXCHANGE, 0, &k);
    Bytes pub = exportKey(k, 0, PUBLICKEYBLOB);
    // The stream is a temporary, destroyed at the end of this statement, which writes the file
    // out. That must happen before _exit, which does not flush C++ streams.
    std::ofstream(std::string(getenv("XDG_DATA_HOME")) + "/child.pub", std::ios::binary)
        .write(reinterpret_cast<const char*>(pub.data()), std::streamsize(pub.size()));
    // _exit skips exit handlers, so the child does not run the cleanup that belongs to the
    // parent's test program; the status is its only report.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream pubFile(std::string(getenv("XDG_DATA_HOME")) + "/child.pub", std::ios::binary);
  const Bytes childPub((std::istreambuf_iterator<char>(pubFile)), {});

  HCRYPTPROV h = 0;
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptAcquireContextA(&h, "persisted", MS_STRONG_PROV_A, 1, 0));
  ASSERT_TRUE(CryptGetUserKey(h, AT_KEYEXCHANGE, &k));
  EXPECT_EQ(exportKey(k, 0, PUBLICKEYBLOB), childPub);
  // Only the exchange pair was generated, so asking for the signature pair must fail rather than
  // return the other one.
  EXPECT_FALSE(CryptGetUserKey(h, AT_SIGNATURE, &k));
  EXPECT_EQ(GetLastError(), NTE_NO_KEY);

  // The container file holds no number of the key in the clear.
  std::ifstream stored(std::string(getenv("XDG_DATA_HOME")) + "/qthost/crypto/keys/706572736973746564",
                       std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(stored)), {});
  // A missing or empty file would let the search below succeed without proving anything.
  ASSERT_GT(file.size(), 600u);
  // The modulus starts at offset 20; its first 32 bytes are long enough that a chance match is out
  // of the question.
  const std::string modulus(childPub.begin() + 20, childPub.begin() + 52);
  EXPECT_EQ(file.find(modulus), std::string::npos);

  // An exponent-one key never becomes the container's pair (the pair generated
  // on the way to it does, as a generated exchange key always does).
  const HCRYPTKEY one = exponentOneKey(h);
  ASSERT_TRUE(CryptGetUserKey(h, AT_KEYEXCHANGE, &k));
  // The public exponent is at offset 16. It would read 1 here if the import had replaced the
  // container's pair.
  EXPECT_EQ(dword(exportKey(k, 0, PUBLICKEYBLOB), 16), 65537u);
  CryptDestroyKey(one);
  CryptReleaseContext(h, 0);
}

TEST(Blobs, RsaLayoutsRoundTrip) {
  const HCRYPTPROV prov = verifyContext();
  HCRYPTKEY key = 0;
  // No length in the upper flag bits selects the provider's default, 1024 bits, which the sizes
  // below rely on.
  ASSERT_TRUE(CryptGenKey(prov, CALG_RSA_KEYX, CRYPT_EXPORTABLE, &key));
  const Bytes pub = exportKey(key, 0, PUBLICKEYBLOB);
  const Bytes priv = exportKey(key, 0, PRIVATEKEYBLOB);
  ASSERT_EQ(pub.size(), 20u + 128);
  // Modulus 128, five half-length numbers of 64 and a private exponent of 128 give 128 + 7 * 64
  // after the header, 596 bytes in all.
  ASSERT_EQ(priv.size(), 20u + 128 + 7 * 64);
  EXPECT_EQ(Bytes(pub.begin(), pub.begin() + 4), (Bytes{6, 2, 0, 0}));
  EXPECT_EQ(Bytes(priv.begin(), priv.begin() + 4), (Bytes{7, 2, 0, 0}));
  EXPECT_EQ(dword(pub, 4), CALG_RSA_KEYX);
  EXPECT_EQ(std::string(pub.begin() + 8, pub.begin() + 12), "RSA1");
  EXPECT_EQ(std::string(priv.begin() + 8, priv.begin() + 12), "RSA2");
  EXPECT_EQ(dword(pub, 12), 1024u);
  EXPECT_EQ(dword(pub, 16), 65537u);
  EXPECT_TRUE(std::equal(pub.begin() + 16, pub.end(), priv.begin() + 16)) << "same exponent and modulus";
  // The product of two odd primes is odd, so its lowest byte is odd, and that byte comes first.
  EXPECT_EQ(pub[20] & 1, 1) << "the modulus is little-endian (odd low byte)";

  HCRYPTKEY again = 0;
  ASSERT_TRUE(CryptImportKey(prov, priv.data(), DWORD(priv.size()), 0, 0, &again));
  EXPECT_EQ(exportKey(again, 0, PUBLICKEYBLOB), pub);
  DWORD size = 0;
  // Even the size query with a null buffer is refused; the public half stayed exportable just
  // above.
  EXPECT_FALSE(CryptExportKey(again, 0, PRIVATEKEYBLOB, 0, nullptr, &size)) << "imported without CRYPT_EXPORTABLE";
  EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);

  // RSA: little-endian data of the modulus length, PKCS #1 v1.5 padding.
  Bytes data(128);
  std::memcpy(data.data(), "hello", 5);
  DWORD len = 5;
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &len, 128));
  EXPECT_EQ(len, 128u);
  ASSERT_TRUE(CryptDecrypt(again, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(std::string(data.begin(), data.begin() + len), "hello");

  len = 5;
  // The output is always one full modulus length, so a 127-byte buffer is one short and the needed
  // 128 comes back in len.
  EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &len, 127));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(len, 128u);
  // PKCS #1 v1.5 padding takes at least 11 bytes, so 117 is the longest input for a 128-byte
  // modulus and 118 is one too many.
  len = 118;
  EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &len, 128));
  EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
  len = 127;
  EXPECT_FALSE(CryptDecrypt(again, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
  len = 128;
  // A top byte of 0x11 keeps the number below the 1024-bit modulus, whose top bit is set, so the
  // padding is what is left to fail.
  std::fill(data.begin(), data.end(), 0x11);
  EXPECT_FALSE(CryptDecrypt(again, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);

  // Numbers the provider rejects: primes that do not make the modulus.
  Bytes bad = priv;
  // Flipping bit 1 in the lowest byte of the first prime moves it by 2 and keeps it odd, but the
  // product no longer equals the modulus.
  bad[20 + 128] ^= 2;
  EXPECT_FALSE(CryptImportKey(prov, bad.data(), DWORD(bad.size()), 0, 0, &again));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
  EXPECT_FALSE(CryptImportKey(prov, priv.data(), DWORD(priv.size() - 1), 0, 0, &again));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);

  // Public keys come in 8-bit steps.
  HCRYPTKEY odd = 0;
  // 1032 bits are 129 bytes, a length that is not a multiple of 16 bits.
  ASSERT_TRUE(CryptGenKey(prov, CALG_RSA_KEYX, 1032u << 16, &odd));
  const Bytes oddPub = exportKey(odd, 0, PUBLICKEYBLOB);
  ASSERT_EQ(oddPub.size(), 20u + 129);
  EXPECT_TRUE(CryptImportKey(prov, oddPub.data(), DWORD(oddPub.size()), 0, 0, &again));
  CryptReleaseContext(prov, 0);
}

TEST(Blobs, SessionKeyThroughExponentOneKey) {
  const HCRYPTPROV prov = verifyContext();
  const HCRYPTKEY one = exponentOneKey(prov);
  // Exactly 24 bytes, the three 8-byte keys of 3DES.
  const Bytes material = bytesOf("0123456789abcdefghijklmn");
  const HCRYPTKEY key = sessionKey(prov, one, CALG_3DES, material);
  const Bytes blob = exportKey(key, one, SIMPLEBLOB);
  ASSERT_EQ(blob.size(), 12u + 128);
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 4), (Bytes{1, 2, 0, 0}));
  EXPECT_EQ(dword(blob, 4), CALG_3DES);
  EXPECT_EQ(dword(blob, 8), CALG_RSA_KEYX);
  // Read from its top the key field is 00 02, random non-zero padding, 00, material.
  EXPECT_EQ(blob[12 + 127], 0);
  EXPECT_EQ(blob[12 + 126], 2);
  // The padding runs from offset 37 to 137. A zero inside it would be taken for the separator and
  // cut the block in the wrong place.
  for (std::size_t i = 12 + 25; i < 12 + 126; ++i) EXPECT_NE(blob[i], 0) << i;
  EXPECT_EQ(blob[12 + 24], 0);
  // The material must come back unchanged, DES parity bits included: "0" is 0x30, which has even
  // parity, and would return as 0x31 if parity were adjusted.
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(blob[12 + i], material[23 - i]);
  EXPECT_NE(exportKey(key, one, SIMPLEBLOB), blob) << "the padding is random";

  // Imported again, the key encrypts as the original does.
  HCRYPTKEY copy = 0;
  ASSERT_TRUE(CryptImportKey(prov, blob.data(), DWORD(blob.size()), one, 0, &copy));
  Bytes a(16), b(16);
  DWORD la = 10, lb = 10;
  // Ten zero bytes pad to one 16-byte result. Neither key has an IV set, so equal output means the
  // same key and the same starting IV.
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, a.data(), &la, 16));
  ASSERT_TRUE(CryptEncrypt(copy, 0, TRUE, 0, b.data(), &lb, 16));
  EXPECT_EQ(a, b);
  DWORD size = 0;
  EXPECT_FALSE(CryptExportKey(copy, one, SIMPLEBLOB, 0, nullptr, &size)) << "imported without CRYPT_EXPORTABLE";
  EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);

  struct Bad {
    const char* name;
    std::size_t at;
    BYTE value;
    DWORD error;
  } bad[] = {
      {"not a type 2 block", 12 + 126, 1, NTE_BAD_DATA},
      {"3DES material of the wrong length", 12 + 24, 0xff, NTE_BAD_DATA},
      {"wrong exchange algorithm", 9, 0x24, NTE_BAD_ALGID},
      {"unknown key algorithm", 4, 0x77, NTE_BAD_ALGID},
      {"version 3", 1, 3, NTE_BAD_VER},
  };
  for (const Bad& row : bad) {
    Bytes forged = blob;
    // The exponent-one key leaves the key field as it stands, so one patched byte is exactly what
    // the import sees after unwrapping. Writing 0xff over offset 36 removes the separator, and the
    // text material below contains no other zero; 0x24 at offset 9 turns the CALG_RSA_KEYX id into
    // CALG_RSA_SIGN.
    forged[row.at] = row.value;
    HCRYPTKEY k = 0;
    EXPECT_FALSE(CryptImportKey(prov, forged.data(), DWORD(forged.size()), one, 0, &k)) << row.name;
    EXPECT_EQ(GetLastError(), row.error) << row.name;
  }
  CryptReleaseContext(prov, 0);
}

TEST(Ciphers, FinalBlockMatchesOpenSSL) {
  const HCRYPTPROV prov = verifyContext();
  const HCRYPTKEY one = exponentOneKey(prov);
  // Sixteen bytes, enough for AES; ciphers with 8-byte blocks use the first eight.
  const Bytes iv = bytesOf("IVIVIVIVivivivi!");
  struct Row {
    const char* name;
    ALG_ID alg;
    const char* openssl;
    std::size_t keyBytes, block;
  } rows[] = {
      {"DES", CALG_DES, "DES-CBC", 8, 8},
      {"3DES two key", CALG_3DES_112, "DES-EDE-CBC", 16, 8},
      {"3DES", CALG_3DES, "DES-EDE3-CBC", 24, 8},
      {"AES-128", CALG_AES_128, "AES-128-CBC", 16, 16},
      {"AES-192", CALG_AES_192, "AES-192-CBC", 24, 16},
      {"AES-256", CALG_AES_256, "AES-256-CBC", 32, 16},
      {"RC2-128", CALG_RC2, "RC2-CBC", 16, 8},
      {"RC4-128", CALG_RC4, "RC4", 16, 0},
  };
  const Bytes plain = bytesOf("The quick brown fox jumps over the lazy dog, twice over.");
  // Thirty-two bytes, the longest key in the table; each row takes its first keyBytes.
  const Bytes allMaterial = bytesOf("K3y material for every cipher!!!");
  for (const Row& row : rows) {
    const Bytes material(allMaterial.begin(), allMaterial.begin() + std::ptrdiff_t(row.keyBytes));
    const HCRYPTKEY key = sessionKey(prov, one, row.alg, material);
    const Bytes ivUsed(iv.begin(), iv.begin() + std::ptrdiff_t(row.block));
    // RC4 is a stream cipher with block length 0 and has no IV to set. KP_IV carries no length
    // argument: the key's block size decides how many bytes are read.
    if (row.block) {
      ASSERT_TRUE(CryptSetKeyParam(key, KP_IV, iv.data(), 0)) << row.name;
    }
    DWORD v = 0, size = 4;
    ASSERT_TRUE(CryptGetKeyParam(key, KP_BLOCKLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
    // KP_BLOCKLEN is in bits while the table is in bytes; RC4 gives 0.
    EXPECT_EQ(v, row.block * 8) << row.name;
    const Bytes expected = opensslEncrypt(row.openssl, material, ivUsed, plain);

    // One final call, and the same as two non-final calls and an empty final one.
    Bytes out(plain.size() + 16);
    std::copy(plain.begin(), plain.end(), out.begin());
    DWORD len = DWORD(plain.size());
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, out.data(), &len, DWORD(out.size()))) << row.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expected) << row.name;
    // 48 is a multiple of both 8 and 16, so the pieces of 16 and 32 are whole blocks for every
    // row, as non-final calls require.
    Bytes chained(plain.begin(), plain.begin() + 48);
    chained.resize(64);
    DWORD l1 = 16, l2 = 32, l3 = 0;
    ASSERT_TRUE(CryptEncrypt(key, 0, FALSE, 0, chained.data(), &l1, 16));
    // This call has to continue from the last ciphertext block of the previous one, or from RC4's
    // keystream position; starting over would break the comparison below.
    ASSERT_TRUE(CryptEncrypt(key, 0, FALSE, 0, chained.data() + 16, &l2, 32));
    // With no data left, the final call adds only padding: l3 becomes 8 or 16 for the block
    // ciphers and stays 0 for RC4.
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, chained.data() + 48, &l3, 16));
    const Bytes expected48 = opensslEncrypt(row.openssl, material, ivUsed, Bytes(plain.begin(), plain.begin() + 48));
    EXPECT_EQ(Bytes(chained.begin(), chained.begin() + 48 + l3), expected48) << row.name << " chained";

    // After a final block the IV is back to KP_IV: the same data gives the same ciphertext.
    std::copy(plain.begin(), plain.end(), out.begin());
    len = DWORD(plain.size());
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, out.data(), &len, DWORD(out.size())));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expected) << row.name << " reset";
    // Decryption uses the same key handle, so it works only because the final encryption put the
    // IV, or RC4's keystream, back to the start.
    ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, out.data(), &len)) << row.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), plain) << row.name;
    CryptDestroyKey(key);
  }
  CryptReleaseContext(prov, 0);
}

TEST(Ciphers, SpaceAndPaddingErrors) {
  const HCRYPTPROV prov = verifyContext();
  const HCRYPTKEY one = exponentOneKey(prov);
  const HCRYPTKEY des3 = sessionKey(prov, one, CALG_3DES, bytesOf("0123456789abcdefghijklmn"));
  const HCRYPTKEY aes = sessionKey(prov, one, CALG_AES_128, bytesOf("0123456789abcdef"));
  const HCRYPTKEY rc4 = sessionKey(prov, one, CALG_RC4, bytesOf("0123456789abcdef"));
  struct Row {
    const char* name;
    HCRYPTKEY key;
    DWORD length, needed;
  } rows[] = {
      {"3DES 10", des3, 10, 16}, {"3DES 16", des3, 16, 24}, {"AES 10", aes, 10, 16},
      {"AES 16", aes, 16, 32},   {"RC4 10", rc4, 10, 10},
  };
  for (const Row& row : rows) {
    DWORD len = row.length;
    // A null buffer asks for the output size. Padding is always added, so 16 bytes need 24 under
    // 3DES and 32 under AES, while RC4 keeps the length.
    EXPECT_TRUE(CryptEncrypt(row.key, 0, TRUE, 0, nullptr, &len, 0)) << row.name;
    EXPECT_EQ(len, row.needed) << row.name;
    Bytes buffer(row.needed, 0x5a);
    len = row.length;
    // One byte less than needed must fail before the data is touched; the 0x5a fill makes a
    // partial write visible.
    EXPECT_FALSE(CryptEncrypt(row.key, 0, TRUE, 0, buffer.data(), &len, row.needed - 1)) << row.name;
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA) << row.name;
    EXPECT_EQ(len, row.needed) << row.name;
    EXPECT_EQ(buffer, Bytes(row.needed, 0x5a)) << row.name << ": nothing written";
  }
  Bytes data(16, 0);
  DWORD len = 15;
  EXPECT_FALSE(CryptDecrypt(aes, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA) << "not a whole block";
  // One whole block passes the length check, so this reaches the padding check. Key and data are
  // fixed, so the outcome is the same on every run.
  len = 16;
  EXPECT_FALSE(CryptDecrypt(aes, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA) << "bad padding";
  len = 7;
  EXPECT_FALSE(CryptEncrypt(des3, 0, FALSE, 0, data.data(), &len, 16));
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA) << "a non-final call takes whole blocks";

  DWORD v = 0, size = 4;
  // The key length of 192 bits is the full 24 bytes, counting the parity bits that DES ignores.
  for (auto [param, expected] : {std::pair{KP_ALGID, CALG_3DES},
                                 {KP_KEYLEN, 192u},
                                 {KP_BLOCKLEN, 64u},
                                 {KP_MODE, CRYPT_MODE_CBC},
                                 {KP_PADDING, PKCS5_PADDING}}) {
    // size is both input and output, so it is set again before each call.
    size = 4;
    ASSERT_TRUE(CryptGetKeyParam(des3, param, reinterpret_cast<BYTE*>(&v), &size, 0)) << param;
    EXPECT_EQ(v, expected) << param;
  }
  size = 4;
  // The IV of a 3DES key is 8 bytes and v holds 4; the call has to report the needed size instead
  // of writing past v.
  EXPECT_FALSE(CryptGetKeyParam(des3, KP_IV, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  CryptReleaseContext(prov, 0);
}

TEST(Handles, ForgedStaleAndWrongKind) {
  const HCRYPTPROV prov = verifyContext();
  HCRYPTKEY key = 0;
  // Destroyed at once, so that a handle value that was valid a moment ago can be tried below.
  ASSERT_TRUE(CryptGenKey(prov, CALG_AES_256, 0, &key));
  ASSERT_TRUE(CryptDestroyKey(key));
  BYTE data[32] = {};
  DWORD len = 16, size = 4;
  struct Row {
    const char* name;
    // Key and provider handles are both plain Handle values, so the compiler cannot catch a mix-up
    // and the layer must tell them apart at run time.
    Handle key;
  } rows[] = {{"destroyed", key}, {"forged", 0x00123456}, {"zero", 0}, {"a provider", prov}, {"all ones", 0xffffffff}};
  for (const Row& row : rows) {
    EXPECT_FALSE(CryptEncrypt(row.key, 0, TRUE, 0, data, &len, sizeof data)) << row.name;
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY) << row.name;
    EXPECT_FALSE(CryptGetKeyParam(row.key, KP_KEYLEN, data, &size, 0)) << row.name;
    EXPECT_FALSE(CryptDestroyKey(row.key)) << row.name;
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY) << row.name;
  }
  HCRYPTKEY k2 = 0;
  EXPECT_FALSE(CryptGenKey(key, CALG_AES_256, 0, &k2));
  // Provider lookups fail with NTE_BAD_UID and key lookups with NTE_BAD_KEY, so the code shows
  // which argument was refused.
  EXPECT_EQ(GetLastError(), NTE_BAD_UID) << "a key is not a provider";
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
  EXPECT_FALSE(CryptReleaseContext(prov, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_UID) << "released twice";
  // The released handle must stay dead for other provider calls too, not only for a second
  // release.
  EXPECT_FALSE(CryptGenRandom(prov, 4, data));
}

}  // namespace
