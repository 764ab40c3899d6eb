// The Schannel layer's client against its own server, in memory: the token
// rule (whole records only, INCOMPLETE consumes nothing, EXTRA is exactly the
// unused tail), one record per EncryptMessage, in-place DecryptMessage, the
// states a context keeps, and the certificate helpers.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>
#include <vector>

#include "winapi/sspi.h"

using namespace win;

namespace {

constexpr ULONG kClientFlags = 0xC11C;
constexpr ULONG kServerFlags = 0x1801C;

/// A self-signed 2048-bit RSA certificate with its key, as a certificate context.
PCCERT_CONTEXT makeCertificate(const char* commonName) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, key, EVP_sha256());
  PCCERT_CONTEXT c = CreateCertificateContextFromX509(x, key, {});
  X509_free(x);
  EVP_PKEY_free(key);
  return c;
}

PCCERT_CONTEXT serverCertificate() {
  static PCCERT_CONTEXT c = makeCertificate("server.test");
  return c;
}

CredHandle credentials(bool server, DWORD protocols) {
  SCHANNEL_CRED cred;
  PCCERT_CONTEXT cert = serverCertificate();
  if (server) {
    cred.cCreds = 1;
    cred.paCred = &cert;
  } else {
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  }
  cred.grbitEnabledProtocols = protocols;
  CredHandle h;
  EXPECT_EQ(AcquireCredentialsHandleA(nullptr, UNISP_NAME_A, server ? SECPKG_CRED_INBOUND : SECPKG_CRED_OUTBOUND,
                                      nullptr, &cred, nullptr, nullptr, &h, nullptr),
            SEC_E_OK);
  return h;
}

/// One side's view of a handshake: the bytes it has received and not yet used.
struct Side {
  bool server;
  CredHandle cred;
  CtxtHandle ctx;
  bool started = false;
  std::string pending;
  SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;

  /// Runs one call with the pending bytes; returns the token for the peer.
  std::string call() {
    SecBuffer in[2] = {{ULONG(pending.size()), SECBUFFER_TOKEN, pending.data()}, {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc input{0, 2, in};
    std::vector<char> space(65536);
    SecBuffer out{server ? ULONG(space.size()) : 0, SECBUFFER_TOKEN, server ? space.data() : nullptr};
    SecBufferDesc output{0, 1, &out};
    ULONG attributes = 0;
    const bool first = !started;
    if (server)
      status = AcceptSecurityContext(&cred, first ? nullptr : &ctx, &input, kServerFlags, 0x10, &ctx, &output,
                                     &attributes, nullptr);
    else
      status = InitializeSecurityContextA(&cred, first ? nullptr : &ctx, "server.test", kClientFlags, 0, 0x10,
                                          first ? nullptr : &input, 0, &ctx, &output, &attributes, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!server) {
        EXPECT_EQ(out.pvBuffer, nullptr);
      }
      EXPECT_NE(in[1].BufferType, SECBUFFER_EXTRA);  // nothing consumed, nothing extra
      return {};
    }
    std::string token(static_cast<char*>(out.pvBuffer), out.cbBuffer);
    if (!server && out.pvBuffer) FreeContextBuffer(out.pvBuffer);
    started = true;
    if (in[1].BufferType == SECBUFFER_EXTRA) {
      EXPECT_LE(in[1].cbBuffer, pending.size());
      pending = pending.substr(pending.size() - in[1].cbBuffer);  // exactly the unused tail
    } else {
      pending.clear();
    }
    return token;
  }
};

/// Runs a handshake in which every byte travels in pieces of `piece` bytes.
void handshake(Side& client, Side& server, size_t piece) {
  std::string toServer = client.call(), toClient;
  ASSERT_EQ(client.status, SEC_I_CONTINUE_NEEDED);
  for (int round = 0; round < 100000 && (client.status != SEC_E_OK || server.status != SEC_E_OK); ++round) {
    if (!toServer.empty()) {
      server.pending += toServer.substr(0, piece);
      toServer.erase(0, piece);
      toClient += server.call();
      ASSERT_GE(server.status, SEC_E_INCOMPLETE_MESSAGE) << std::hex << server.status;
    } else if (!toClient.empty() || client.status == SEC_E_INCOMPLETE_MESSAGE) {
      client.pending += toClient.substr(0, piece);
      toClient.erase(0, piece);
      toServer += client.call();
      ASSERT_GE(client.status, SEC_E_INCOMPLETE_MESSAGE) << std::hex << client.status;
    } else if (server.status == SEC_E_OK && client.status == SEC_I_CONTINUE_NEEDED && !client.pending.empty()) {
      toServer += client.call();
    } else {
      break;
    }
  }
  ASSERT_EQ(client.status, SEC_E_OK);
  ASSERT_EQ(server.status, SEC_E_OK);
  // TLS 1.3 tickets may be left for the record layer.
  client.pending += toClient;
}

struct Connection {
  Side client{false, {}, {}, false, {}, SEC_I_CONTINUE_NEEDED};
  Side server{true, {}, {}, false, {}, SEC_I_CONTINUE_NEEDED};

  explicit Connection(DWORD protocols = 0, size_t piece = 65536) {
    client.cred = credentials(false, protocols);
    server.cred = credentials(true, protocols);
    handshake(client, server, piece);
  }
  ~Connection() {
    DeleteSecurityContext(&client.ctx);
    DeleteSecurityContext(&server.ctx);
    FreeCredentialsHandle(&client.cred);
    FreeCredentialsHandle(&server.cred);
  }
};

std::string encrypt(CtxtHandle& ctx, const std::string& plain) {
  SecPkgContext_StreamSizes sizes;
  EXPECT_EQ(QueryContextAttributesA(&ctx, SECPKG_ATTR_STREAM_SIZES, &sizes), SEC_E_OK);
  std::string area(sizes.cbHeader + plain.size() + sizes.cbTrailer, '\0');
  std::memcpy(area.data() + sizes.cbHeader, plain.data(), plain.size());
  SecBuffer parts[4] = {{sizes.cbHeader, SECBUFFER_STREAM_HEADER, area.data()},
                        {ULONG(plain.size()), SECBUFFER_DATA, area.data() + sizes.cbHeader},
                        {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, area.data() + sizes.cbHeader + plain.size()},
                        {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc message{0, 4, parts};
  EXPECT_EQ(EncryptMessage(&ctx, 0, &message, 0), SEC_E_OK);
  area.resize(parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer);
  return area;
}

struct Decrypted {
  SECURITY_STATUS status;
  std::string data;
  size_t extra = 0;
};

Decrypted decrypt(CtxtHandle& ctx, std::string& input) {
  SecBuffer parts[4] = {{ULONG(input.size()), SECBUFFER_DATA, input.data()}, {}, {}, {}};
  SecBufferDesc message{0, 4, parts};
  Decrypted d{DecryptMessage(&ctx, &message, 0, nullptr), {}};
  for (const SecBuffer& b : parts) {
    if (b.BufferType == SECBUFFER_DATA && b.pvBuffer != input.data()) {
      // In place: the plaintext lies inside the caller's input.
      EXPECT_GE(static_cast<char*>(b.pvBuffer), input.data());
      EXPECT_LE(static_cast<char*>(b.pvBuffer) + b.cbBuffer, input.data() + input.size());
      d.data.assign(static_cast<char*>(b.pvBuffer), b.cbBuffer);
    }
    if (b.BufferType == SECBUFFER_EXTRA) d.extra = b.cbBuffer;
  }
  return d;
}

/// Decrypts every whole record of `input`, as the module does.
std::string decryptAll(CtxtHandle& ctx, std::string input) {
  std::string plain;
  while (!input.empty()) {
    Decrypted d = decrypt(ctx, input);
    EXPECT_EQ(d.status, SEC_E_OK) << std::hex << d.status;
    if (d.status != SEC_E_OK) break;
    plain += d.data;
    input = input.substr(input.size() - d.extra);
  }
  return plain;
}

TEST(Handshake, AnyPieceSizeCompletes) {
  for (DWORD protocols : {DWORD(SP_PROT_TLS1_2_SERVER | SP_PROT_TLS1_2_CLIENT), DWORD(0)})
    for (size_t piece : {size_t(1), size_t(7), size_t(300), size_t(65536)}) {
      SCOPED_TRACE(testing::Message() << "protocols " << protocols << " piece " << piece);
      Connection c(protocols, piece);
      std::string record = encrypt(c.client.ctx, "hello");
      EXPECT_EQ(decryptAll(c.server.ctx, record), "hello");
      const std::string back = encrypt(c.server.ctx, "back");
      EXPECT_EQ(decryptAll(c.client.ctx, c.client.pending + back), "back");
    }
}

TEST(Handshake, MismatchGivesAnAlertToken) {
  CredHandle client = credentials(false, SP_PROT_TLS1_3_CLIENT);
  CredHandle server = credentials(true, SP_PROT_TLS1_2_SERVER);
  Side c{false, client, {}, false, {}, SEC_I_CONTINUE_NEEDED};
  Side s{true, server, {}, false, {}, SEC_I_CONTINUE_NEEDED};
  s.pending = c.call();
  SecBuffer in[2] = {{ULONG(s.pending.size()), SECBUFFER_TOKEN, s.pending.data()}, {}};
  SecBufferDesc input{0, 2, in};
  std::vector<char> space(65536);
  SecBuffer out{ULONG(space.size()), SECBUFFER_TOKEN, space.data()};
  SecBufferDesc output{0, 1, &out};
  ULONG attributes = 0;
  CtxtHandle ctx;
  EXPECT_EQ(AcceptSecurityContext(&server, nullptr, &input, kServerFlags, 0x10, &ctx, &output, &attributes, nullptr),
            SEC_E_ALGORITHM_MISMATCH);
  EXPECT_TRUE(attributes & ASC_RET_EXTENDED_ERROR);
  ASSERT_EQ(out.cbBuffer, 7u);
  EXPECT_EQ(space[0], 21);  // an alert record
  DeleteSecurityContext(&ctx);
  DeleteSecurityContext(&c.ctx);
  FreeCredentialsHandle(&client);
  FreeCredentialsHandle(&server);
}

TEST(Records, OneRecordPerEncryptAndStreamSizes) {
  struct Row {
    const char* name;
    DWORD protocols;
    ULONG header, trailer;
  };
  const Row rows[] = {{"TLS 1.2 AES-GCM", SP_PROT_TLS1_2_SERVER | SP_PROT_TLS1_2_CLIENT, 13, 16},
                      {"TLS 1.3", SP_PROT_TLS1_3_SERVER | SP_PROT_TLS1_3_CLIENT, 5, 17}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connection c(row.protocols);
    SecPkgContext_StreamSizes sizes;
    ASSERT_EQ(QueryContextAttributesA(&c.client.ctx, SECPKG_ATTR_STREAM_SIZES, &sizes), SEC_E_OK);
    EXPECT_EQ(sizes.cbHeader, row.header);
    EXPECT_EQ(sizes.cbTrailer, row.trailer);
    EXPECT_EQ(sizes.cbMaximumMessage, 16384u);
    const std::string record = encrypt(c.client.ctx, std::string(16384, 'z'));
    EXPECT_EQ(record.size(), row.header + 16384 + row.trailer);
    EXPECT_EQ(size_t(uint8_t(record[3])) << 8 | uint8_t(record[4]), record.size() - 5);
    EXPECT_EQ(decryptAll(c.server.ctx, record), std::string(16384, 'z'));
  }
}

TEST(Records, IncompleteConsumesNothingAndExtraIsTheTail) {
  Connection c(SP_PROT_TLS1_2_SERVER | SP_PROT_TLS1_2_CLIENT);
  std::string two = encrypt(c.client.ctx, "one");
  two += encrypt(c.client.ctx, "two");
  for (size_t cut : {size_t(0), size_t(3), size_t(5), size_t(20)}) {
    std::string part = two.substr(0, cut);
    const std::string before = part;
    EXPECT_EQ(decrypt(c.server.ctx, part).status, SEC_E_INCOMPLETE_MESSAGE) << cut;
    EXPECT_EQ(part, before);
  }
  Decrypted first = decrypt(c.server.ctx, two);
  ASSERT_EQ(first.status, SEC_E_OK);
  EXPECT_EQ(first.data, "one");
  EXPECT_EQ(first.extra, two.size() / 2);
}

TEST(Records, ContextStatesAreKept) {
  Connection c(SP_PROT_TLS1_2_SERVER | SP_PROT_TLS1_2_CLIENT);
  std::string damaged = encrypt(c.client.ctx, "secret");
  damaged[damaged.size() - 2] ^= 1;
  EXPECT_EQ(decrypt(c.server.ctx, damaged).status, SEC_E_DECRYPT_FAILURE);
  std::string good = encrypt(c.client.ctx, "more");
  EXPECT_EQ(decrypt(c.server.ctx, good).status, SEC_E_DECRYPT_FAILURE);  // the context stays failed

  Connection d;
  DWORD shutdown = SCHANNEL_SHUTDOWN;
  SecBuffer control{4, SECBUFFER_TOKEN, &shutdown};
  SecBufferDesc controlDesc{0, 1, &control};
  ASSERT_EQ(ApplyControlToken(&d.server.ctx, &controlDesc), SEC_E_OK);
  std::vector<char> space(65536);
  SecBuffer out{ULONG(space.size()), SECBUFFER_TOKEN, space.data()};
  SecBufferDesc output{0, 1, &out};
  ULONG attributes;
  ASSERT_EQ(AcceptSecurityContext(&d.server.cred, &d.server.ctx, nullptr, kServerFlags, 0x10, nullptr, &output,
                                  &attributes, nullptr),
            SEC_E_OK);
  std::string input = d.client.pending + std::string(space.data(), out.cbBuffer);
  Decrypted r{SEC_E_OK, {}};
  while (r.status == SEC_E_OK && !input.empty()) {  // tickets first under TLS 1.3
    r = decrypt(d.client.ctx, input);
    if (r.status == SEC_E_OK) input = input.substr(input.size() - r.extra);
  }
  EXPECT_EQ(r.status, SEC_I_CONTEXT_EXPIRED);
  const std::string kept = input;
  EXPECT_EQ(decrypt(d.client.ctx, input).status, SEC_I_CONTEXT_EXPIRED);
  EXPECT_EQ(input, kept);  // nothing decrypted again
  SecPkgContext_StreamSizes sizes;
  EXPECT_EQ(QueryContextAttributesA(&d.client.ctx, SECPKG_ATTR_STREAM_SIZES, &sizes), SEC_E_OK);
}

TEST(Handles, ForgedAndDeletedHandlesAreRefused) {
  CtxtHandle forged{12345, 0x43545854};
  CtxtHandle empty{};
  std::string data = "\x17\x03\x03\x00\x01x";
  for (CtxtHandle* h : {&forged, &empty}) {
    SecPkgContext_StreamSizes sizes;
    EXPECT_EQ(QueryContextAttributesA(h, SECPKG_ATTR_STREAM_SIZES, &sizes), SEC_E_INVALID_HANDLE);
    EXPECT_EQ(decrypt(*h, data).status, SEC_E_INVALID_HANDLE);
    EXPECT_EQ(DeleteSecurityContext(h), SEC_E_INVALID_HANDLE);
  }
  CredHandle cred = credentials(false, 0);
  EXPECT_EQ(FreeCredentialsHandle(&cred), SEC_E_OK);
  EXPECT_EQ(FreeCredentialsHandle(&cred), SEC_E_INVALID_HANDLE);
}

TEST(Credentials, RefusedProtocolsAndCiphers) {
  struct Row {
    const char* name;
    bool server;
    DWORD protocols;
    std::vector<ALG_ID> algorithms;
  };
  const Row rows[] = {
      {"SSL 3.0 only", false, SP_PROT_SSL3_CLIENT, {}},
      {"SSL 2.0 only", true, SP_PROT_SSL2_SERVER, {}},
      {"RC4", false, 0, {CALG_RC4}},
      {"3DES with SHA-1", true, 0, {CALG_3DES, CALG_SHA1}},
      {"RC4 with MD5", true, 0, {CALG_RC4, CALG_MD5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SCHANNEL_CRED cred;
    PCCERT_CONTEXT cert = serverCertificate();
    cred.cCreds = row.server ? 1 : 0;
    cred.paCred = row.server ? &cert : nullptr;
    cred.grbitEnabledProtocols = row.protocols;
    std::vector<ALG_ID> algorithms = row.algorithms;
    cred.cSupportedAlgs = DWORD(algorithms.size());
    cred.palgSupportedAlgs = algorithms.empty() ? nullptr : algorithms.data();
    CredHandle h;
    EXPECT_EQ(AcquireCredentialsHandleA(nullptr, UNISP_NAME_A, row.server ? 1 : 2, nullptr, &cred, nullptr, nullptr, &h,
                                        nullptr),
              SEC_E_ALGORITHM_MISMATCH);
  }
}

std::string nameToString(X509_NAME* name, DWORD size = 4096) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(name, &der);
  CERT_NAME_BLOB blob{DWORD(length), der};
  std::string text(size, '\0');
  const DWORD written = CertNameToStrA(X509_ASN_ENCODING, &blob, CERT_X500_NAME_STR, text.data(), size);
  const DWORD needed = CertNameToStrA(X509_ASN_ENCODING, &blob, CERT_X500_NAME_STR, nullptr, 0);
  if (written < size) {
    EXPECT_EQ(needed, written);  // the size query gives the whole length
  }
  OPENSSL_free(der);
  text.resize(written ? written - 1 : 0);
  return text;
}

TEST(Certificates, NameToStringInX500Form) {
  struct Entry {
    const char* field;
    const char* value;
    int set;  // 0: a new RDN, -1: joins the previous one
  };
  struct Row {
    const char* name;
    std::vector<Entry> entries;
    const char* expected;
  };
  const Row rows[] = {
      {"keywords",
       {{"C", "US", 0},
        {"ST", "Texas", 0},
        {"L", "Austin", 0},
        {"O", "Org", 0},
        {"OU", "Unit", 0},
        {"CN", "host", 0},
        {"emailAddress", "a@b", 0},
        {"title", "T1", 0},
        {"GN", "Ann", 0},
        {"SN", "Lee", 0},
        {"initials", "AL", 0},
        {"DC", "example", 0},
        {"serialNumber", "42", 0},
        {"street", "Main", 0}},
       "C=US, S=Texas, L=Austin, O=Org, OU=Unit, CN=host, E=a@b, T=T1, G=Ann, SN=Lee, I=AL, DC=example, "
       "SERIALNUMBER=42, STREET=Main"},
      {"unknown attribute", {{"1.2.3.4", "x", 0}, {"CN", "y", 0}}, "OID.1.2.3.4=x, CN=y"},
      {"quoting",
       {{"O", "a,b", 0}, {"OU", "say \"hi\"", 0}, {"CN", " lead", 0}, {"ST", "x+y=z;#<>", 0}, {"C", "ok", 0}},
       "O=\"a,b\", OU=\"say \"\"hi\"\"\", CN=\" lead\", S=\"x+y=z;#<>\", C=ok"},
      {"multi-valued RDN", {{"OU", "one", 0}, {"CN", "two", -1}, {"O", "three", 0}}, "CN=two + OU=one, O=three"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    X509_NAME* name = X509_NAME_new();
    for (const Entry& e : row.entries)
      X509_NAME_add_entry_by_txt(name, e.field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(e.value), -1, -1,
                                 e.set);
    EXPECT_EQ(nameToString(name), row.expected);
    X509_NAME_free(name);
  }
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("truncated"), -1, -1, 0);
  EXPECT_EQ(nameToString(name, 8), "CN=trun");  // a short buffer keeps what fits, terminated
  X509_NAME_free(name);
}

TEST(Certificates, PublicKeyBlobWithSizeQuery) {
  PCCERT_CONTEXT cert = serverCertificate();
  const CRYPT_BIT_STRING_BLOB& key = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
  DWORD size = 0;
  ASSERT_TRUE(CryptDecodeObject(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData, 0, nullptr, &size));
  EXPECT_EQ(size, 20u + 256u);
  std::vector<BYTE> blob(size);
  DWORD small = size - 1;
  EXPECT_FALSE(
      CryptDecodeObject(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData, 0, blob.data(), &small));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(small, size);
  ASSERT_TRUE(
      CryptDecodeObject(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData, 0, blob.data(), &size));
  EXPECT_EQ(blob[0], 6);
  EXPECT_EQ(std::memcmp(blob.data() + 8, "RSA1", 4), 0);
  EXPECT_EQ(blob[12] | blob[13] << 8, 2048);
  EXPECT_EQ(blob[16] | blob[17] << 8 | blob[18] << 16, 65537);
}

}  // namespace
