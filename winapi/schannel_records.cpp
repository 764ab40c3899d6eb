// Schannel record protection, context attributes and the dispatch table (see sspi.h).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "winapi/schannel_internal.h"

namespace win {
using namespace schannel;

namespace {

// Upper bound on the body length a record header may claim, 18432 bytes: 16384 of plaintext plus
// 2048 for what protection adds. DecryptMessage fails the context when a header claims more.
constexpr size_t kMaxRecordBody = 16384 + 2048;

// Returns the first buffer of the given type, or null when the descriptor, its array or the type
// is absent, so callers can pass an unchecked descriptor and test only the result.
SecBuffer* bufferOfType(SecBufferDesc* desc, ULONG type) {
    if (!desc || !desc->pBuffers) return nullptr;
    for (ULONG i = 0; i < desc->cBuffers; ++i)
        if (desc->pBuffers[i].BufferType == type) return &desc->pBuffers[i];
    return nullptr;
}

struct RecordShape {
    // The defaults are the bare five-byte TLS record header with nothing behind it, which is also
    // the answer while no suite has been negotiated.
    ULONG header = 5, trailer = 0, block = 1;
};

/// Header and trailer sizes of one record under the negotiated suite.
RecordShape recordShape(const SSL* ssl) {
    RecordShape shape;
    const SSL_CIPHER* suite = SSL_get_current_cipher(ssl);
    if (!suite) return shape;
    const EVP_CIPHER* cipher = EVP_get_cipherbynid(SSL_CIPHER_get_cipher_nid(suite));
    const int version = SSL_version(ssl);
    const int nid = SSL_CIPHER_get_cipher_nid(suite);
    const bool ccm8 = nid == NID_aes_128_ccm || nid == NID_aes_256_ccm
                          ? std::strstr(SSL_CIPHER_get_name(suite), "CCM8") != nullptr
                          : false;
    const ULONG tag = ccm8 ? 8 : 16;
    if (version == TLS1_3_VERSION) {
        // With a 16-byte tag this gives 17. TLS 1.3 sends no explicit nonce, so the header stays
        // at 5.
        shape.trailer = tag + 1;  // the tag and the inner content type
        shape.block = 16;
    } else if (SSL_CIPHER_is_aead(suite)) {
        const bool chacha = nid == NID_chacha20_poly1305;
        // 13 is the 5-byte record header plus the 8 nonce bytes that TLS 1.2 GCM and CCM send with
        // each record. ChaCha20-Poly1305 derives its nonce and sends none.
        shape.header = chacha ? 5 : 13;  // the explicit nonce travels in front
        shape.trailer = tag;
        shape.block = 16;
    } else {
        const EVP_MD* mac = EVP_get_digestbynid(SSL_CIPHER_get_digest_nid(suite));
        const ULONG block = cipher ? ULONG(EVP_CIPHER_get_block_size(cipher)) : 1;
        shape.block = block;
        // From TLS 1.1 on, a CBC record starts with its own IV of one block. AES-CBC with SHA-1
        // under TLS 1.2 gives a header of 5 + 16 = 21 and a trailer of 20 + 16 = 36, the MAC plus
        // at most one block of padding. A stream cipher has block size 1 and gets neither IV nor
        // padding.
        shape.header = 5 + (version >= TLS1_1_VERSION && block > 1 ? block : 0);
        shape.trailer = (mac ? ULONG(EVP_MD_get_size(mac)) : 0) + (block > 1 ? block : 0);
    }
    return shape;
}

/// The most plaintext one record may carry: what the peers agreed on with
/// max_fragment_length, else TLS's own limit.
ULONG maxFragment(const SSL* ssl) {
    const SSL_SESSION* session = SSL_get_session(ssl);
    const uint8_t mode = session ? SSL_SESSION_get_max_fragment_length(session) : 0;
    // The extension's codes run from 1 to 4, so shifting 256 by the code gives the size: code 1 is
    // 512, code 4 is 4096. A code outside that range, or no session, falls through to 16384.
    if (mode >= TLSEXT_max_fragment_length_512 && mode <= TLSEXT_max_fragment_length_4096)
        return ULONG(256) << mode;  // 512, 1024, 2048, 4096
    return 16384;
}

/// The record shape of an established context, worked out once.
RecordShape shapeOf(Context& c) {
    // A header size of 0 means "not worked out yet", since recordShape never returns less than 5.
    // Call this only once the suite is settled, because the stored answer is kept from then on.
    if (!c.recordShape[0]) {
        const RecordShape shape = recordShape(c.ssl);
        c.recordShape[0] = shape.header;
        c.recordShape[1] = shape.trailer;
        c.recordShape[2] = shape.block;
    }
    return {c.recordShape[0], c.recordShape[1], c.recordShape[2]};
}

/// Where EncryptMessage's record goes: OpenSSL writes it through this BIO
/// straight into the caller's header, data and trailer buffers.
struct RecordSink {
    unsigned char* part[3];
    size_t room[3];
    size_t used[3] = {0, 0, 0};
    bool overflow = false;
};

// Spreads OpenSSL's output over the three parts in order, filling one before starting the next,
// and continues where the last call stopped. For a TLS 1.2 AES-GCM record with 100 bytes of data,
// 129 bytes arrive: 13 go to the header, 100 to the data and 16 to the trailer.
int sinkWrite(BIO* bio, const char* data, int length) {
    auto* sink = static_cast<RecordSink*>(BIO_get_data(bio));
    size_t left = size_t(length);
    for (int i = 0; i < 3 && left; ++i) {
        const size_t n = std::min(left, sink->room[i] - sink->used[i]);
        std::memcpy(sink->part[i] + sink->used[i], data, n);
        sink->used[i] += n;
        data += n;
        left -= n;
    }
    if (left) sink->overflow = true;  // more than one record: refused by the caller
    // The full length is reported even on overflow, so OpenSSL sees a completed write and keeps
    // nothing pending for a BIO that is about to go away. EncryptMessage finds out from the flag.
    return length;
}

// A flush succeeds because the sink holds nothing back; other controls answer 0, meaning
// unsupported.
long sinkControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* sinkMethod() {
    // Built once, on first use, and shared by every sink BIO; the per-call state is attached
    // separately with BIO_set_data.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "schannel record sink");
        BIO_meth_set_write(m, sinkWrite);
        BIO_meth_set_ctrl(m, sinkControl);
        BIO_meth_set_create(m, [](BIO* b) {
            // OpenSSL refuses to write to a BIO that is not marked as initialised.
            BIO_set_init(b, 1);
            return 1;
        });
        return m;
    }();
    return method;
}

// One row of the tables that translate an OpenSSL NID into a CryptoAPI algorithm id and its
// strength in bits.
struct Alg {
    int nid;
    ALG_ID alg;
    DWORD strength;
};

// An algorithm without a row leaves its outputs untouched, so the caller must zero them first.
// ChaCha20-Poly1305, for one, has no cipher row and is reported as 0.
void cipherInfo(const SSL_CIPHER* suite, ALG_ID* cipher, DWORD* cipherStrength, ALG_ID* hash,
                DWORD* hashStrength) {
    static constexpr Alg ciphers[] = {
        {NID_aes_128_gcm, CALG_AES_128, 128}, {NID_aes_256_gcm, CALG_AES_256, 256},
        {NID_aes_128_cbc, CALG_AES_128, 128}, {NID_aes_256_cbc, CALG_AES_256, 256},
        {NID_aes_128_ccm, CALG_AES_128, 128}, {NID_aes_256_ccm, CALG_AES_256, 256},
        {NID_des_ede3_cbc, CALG_3DES, 168},   {NID_rc4, CALG_RC4, 128},
    };
    static constexpr Alg hashes[] = {
        {NID_sha1, CALG_SHA1, 160},
        {NID_sha256, CALG_SHA_256, 256},
        {NID_sha384, CALG_SHA_384, 384},
        {NID_md5, CALG_MD5, 128},
    };
    const int cipherNid = SSL_CIPHER_get_cipher_nid(suite);
    for (const Alg& a : ciphers)
        if (a.nid == cipherNid) *cipher = a.alg, *cipherStrength = a.strength;
    // AEAD suites have no MAC of their own: their hash is the handshake's.
    int hashNid = SSL_CIPHER_get_digest_nid(suite);
    // For example, ECDHE-RSA-AES128-GCM-SHA256 has no MAC digest, so SHA-256 is taken from the
    // handshake digest, while an AES-CBC suite with SHA-1 reports its MAC directly.
    if (hashNid == NID_undef) {
        const EVP_MD* md = SSL_CIPHER_get_handshake_digest(suite);
        hashNid = md ? EVP_MD_get_type(md) : NID_undef;
    }
    for (const Alg& a : hashes)
        if (a.nid == hashNid) *hash = a.alg, *hashStrength = a.strength;
}

DWORD protocolBit(int version, bool server) {
    DWORD client = 0;
    switch (version) {
        case TLS1_VERSION: client = SP_PROT_TLS1_CLIENT; break;
        case TLS1_1_VERSION: client = SP_PROT_TLS1_1_CLIENT; break;
        case TLS1_2_VERSION: client = SP_PROT_TLS1_2_CLIENT; break;
        case TLS1_3_VERSION: client = SP_PROT_TLS1_3_CLIENT; break;
        default: return 0;
    }
    // Each protocol's server bit lies directly below its client bit, so one shift turns one into
    // the other. An unlisted version has already returned 0.
    return server ? client >> 1 : client;
}

PCCERT_CONTEXT remoteCertificate(const SSL* ssl, bool server) {
    X509* leaf = SSL_get0_peer_certificate(ssl);
    if (!leaf) return nullptr;
    std::vector<X509*> chain;
    STACK_OF(X509)* sent = SSL_get_peer_cert_chain(ssl);  // the client's view holds the leaf too
    // On a client, entry 0 of the chain is the leaf itself and is skipped so that it isn't listed
    // twice; on a server the leaf is kept apart and entry 0 is already an issuer. The certificates
    // are borrowed from the SSL object and not freed here.
    for (int i = server ? 0 : 1; sent && i < sk_X509_num(sent); ++i) chain.push_back(sk_X509_value(sent, i));
    return CreateCertificateContextFromX509(leaf, nullptr, chain);
}

bool usable(const Context& c) { return c.state == Context::State::Established; }

// The answer a context keeps giving once it can no longer carry data. A failed context repeats the
// status stored when it failed, so whoever sets Failed must set failure too.
SECURITY_STATUS stickyStatus(const Context& c) {
    switch (c.state) {
        case Context::State::Closed: return SEC_I_CONTEXT_EXPIRED;
        case Context::State::Renegotiate: return SEC_I_RENEGOTIATE;
        case Context::State::Failed: return c.failure;
        case Context::State::Handshake: return SEC_E_INVALID_HANDLE;
        default: return SEC_E_OK;
    }
}

}  // namespace

SECURITY_STATUS QueryContextAttributesA(PCtxtHandle handle, ULONG attribute, void* buffer) {
    auto c = findContext(handle);
    if (!c) return SEC_E_INVALID_HANDLE;
    if (!buffer) return SEC_E_INVALID_PARAMETER;
    // Closed and Renegotiate count as established here: the negotiated parameters can still be
    // queried after data has stopped flowing.
    const bool established = c->state != Context::State::Handshake && c->state != Context::State::Failed;
    switch (attribute) {
        case SECPKG_ATTR_STREAM_SIZES: {
            if (!established) return SEC_E_INVALID_HANDLE;
            // Under TLS 1.2 AES-128-GCM without a smaller agreed fragment, the caller reads header
            // 13, trailer 16, maximum message 16384, 4 buffers and block size 16.
            const RecordShape shape = shapeOf(*c);
            auto* sizes = static_cast<SecPkgContext_StreamSizes*>(buffer);
            *sizes = {shape.header, shape.trailer, maxFragment(c->ssl), 4, shape.block};
            return SEC_E_OK;
        }
        case SECPKG_ATTR_CONNECTION_INFO: {
            if (!established) return SEC_E_INVALID_HANDLE;
            auto* info = static_cast<SecPkgContext_ConnectionInfo*>(buffer);
            *info = {};
            info->dwProtocol = protocolBit(SSL_version(c->ssl), c->server);
            if (const SSL_CIPHER* suite = SSL_get_current_cipher(c->ssl)) {
                cipherInfo(suite, &info->aiCipher, &info->dwCipherStrength, &info->aiHash,
                           &info->dwHashStrength);
                switch (SSL_CIPHER_get_kx_nid(suite)) {
                    case NID_kx_rsa: info->aiExch = CALG_RSA_KEYX; break;
                    case NID_kx_dhe: info->aiExch = CALG_DH_EPHEM; break;
                    default: info->aiExch = CALG_ECDH_EPHEM; break;  // ECDHE, and TLS 1.3's groups
                }
                EVP_PKEY* key = nullptr;
                // Either way this is the server's ephemeral key: its own on the server, the peer's
                // on the client. The call hands over a reference, which is released below. With
                // plain RSA key exchange there is no such key and the strength stays 0.
                if ((c->server ? SSL_get_tmp_key(c->ssl, &key) : SSL_get_peer_tmp_key(c->ssl, &key)) && key) {
                    info->dwExchStrength = DWORD(EVP_PKEY_get_bits(key));
                    EVP_PKEY_free(key);
                }
            }
            // Lookups that found nothing may have queued errors, and a later SSL_get_error on this
            // thread would take them for its own failure.
            ERR_clear_error();
            return SEC_E_OK;
        }
        case SECPKG_ATTR_REMOTE_CERT_CONTEXT: {
            PCCERT_CONTEXT cert = established ? remoteCertificate(c->ssl, c->server) : nullptr;
            if (!cert) return SEC_E_NO_CREDENTIALS;
            *static_cast<PCCERT_CONTEXT*>(buffer) = cert;
            return SEC_E_OK;
        }
        case SECPKG_ATTR_LOCAL_CERT_CONTEXT: {
            // The certificate this side presented (a client's only when the server asked for it).
            PCCERT_CONTEXT cert = c->credential->certificate;
            // Unlike the other attributes, this one is also answered during the handshake. The
            // caller receives a duplicated reference and must free it; the credential keeps its
            // own.
            if (c->state == Context::State::Failed || !cert || !SSL_get_certificate(c->ssl))
                return SEC_E_NO_CREDENTIALS;
            *static_cast<PCCERT_CONTEXT*>(buffer) = CertDuplicateCertificateContext(cert);
            return SEC_E_OK;
        }
        default: return SEC_E_UNSUPPORTED_FUNCTION;
    }
}

// Protects one chunk in place as exactly one record, by pointing OpenSSL's output at the caller's
// three buffers for the length of a single SSL_write. The header and trailer lengths are
// capacities on entry and actual sizes on return.
SECURITY_STATUS EncryptMessage(PCtxtHandle handle, ULONG, SecBufferDesc* message, ULONG) {
    auto c = findContext(handle);
    if (!c) return SEC_E_INVALID_HANDLE;
    // Sending on a closed context is an error, whereas stickyStatus gives the informational code
    // that suits a reader.
    if (!usable(*c)) return c->state == Context::State::Closed ? SEC_E_CONTEXT_EXPIRED : stickyStatus(*c);
    SecBuffer* header = bufferOfType(message, SECBUFFER_STREAM_HEADER);
    SecBuffer* data = bufferOfType(message, SECBUFFER_DATA);
    SecBuffer* trailer = bufferOfType(message, SECBUFFER_STREAM_TRAILER);
    if (!header || !data || !trailer || !header->pvBuffer || !trailer->pvBuffer ||
        (!data->pvBuffer && data->cbBuffer))
        return SEC_E_INVALID_TOKEN;
    // The sink gets shape.header as its header room, not the caller's possibly larger buffer size;
    // otherwise ciphertext would spill into the header buffer and the data would no longer line
    // up.
    const RecordShape shape = shapeOf(*c);
    if (data->cbBuffer > maxFragment(c->ssl) || header->cbBuffer < shape.header ||
        trailer->cbBuffer < shape.trailer)
        return SEC_E_BUFFER_TOO_SMALL;
    // No data makes no record: both lengths become 0 and OpenSSL is not called. The buffer checks
    // above still apply.
    if (data->cbBuffer == 0) {
        header->cbBuffer = trailer->cbBuffer = 0;
        return SEC_E_OK;
    }
    // OpenSSL has encrypted the whole chunk into its own buffer before it writes
    // the record, so the ciphertext may land over the plaintext.
    RecordSink sink{
        {static_cast<unsigned char*>(header->pvBuffer), static_cast<unsigned char*>(data->pvBuffer),
         static_cast<unsigned char*>(trailer->pvBuffer)},
        {shape.header, data->cbBuffer, trailer->cbBuffer}};
    BIO* out = BIO_new(sinkMethod());
    if (!out) return SEC_E_INSUFFICIENT_MEMORY;
    BIO_set_data(out, &sink);
    // SSL_set0_wbio releases the BIO it replaces and takes over the reference it is given. The
    // extra reference keeps the outgoing BIO alive through the first swap and is handed back by
    // the second.
    BIO_up_ref(c->outgoing);
    SSL_set0_wbio(c->ssl, out);
    const int n = SSL_write(c->ssl, data->pvBuffer, int(data->cbBuffer));
    SSL_set0_wbio(c->ssl, c->outgoing);  // frees the sink
    // Exactly one record: header, the data's ciphertext in place, trailer.
    if (n != int(data->cbBuffer) || sink.overflow || sink.used[0] != shape.header ||
        sink.used[1] != data->cbBuffer) {
        ERR_clear_error();
        // Part of a record may already lie over the plaintext and the cipher state may have moved
        // on, so the call can't be repeated and the context is finished.
        c->state = Context::State::Failed;
        c->failure = SEC_E_ENCRYPT_FAILURE;
        return SEC_E_ENCRYPT_FAILURE;
    }
    header->cbBuffer = shape.header;
    // The trailer may be shorter than the announced maximum, because CBC padding depends on the
    // data length. The caller must send this many bytes, not the original capacity.
    trailer->cbBuffer = ULONG(sink.used[2]);
    return SEC_E_OK;
}

// Opens at most one record per call, in place. The caller goes on with whatever comes back as
// EXTRA, and on an incomplete record calls again with the same bytes plus more, since nothing has
// been consumed.
SECURITY_STATUS DecryptMessage(PCtxtHandle handle, SecBufferDesc* message, ULONG, ULONG* qop) {
    auto c = findContext(handle);
    if (!c) return SEC_E_INVALID_HANDLE;
    if (qop) *qop = 0;
    if (!message || !message->pBuffers || message->cBuffers < 2) return SEC_E_INVALID_TOKEN;
    SecBuffer* buffers = message->pBuffers;
    SecBuffer* data = bufferOfType(message, SECBUFFER_DATA);
    if (!data || (!data->pvBuffer && data->cbBuffer)) return SEC_E_INVALID_TOKEN;
    // A closed, renegotiating or failed context consumes nothing more.
    if (!usable(*c)) return stickyStatus(*c);

    // Taken out now because the data buffer's descriptor is one of those overwritten at the end.
    auto* bytes = static_cast<unsigned char*>(data->pvBuffer);
    const size_t length = data->cbBuffer;
    // Reports the shortfall in the first empty buffer other than the data buffer. Without one, the
    // caller gets only the status.
    auto missing = [&](size_t count) {
        for (ULONG i = 0; i < message->cBuffers; ++i)
            if (&buffers[i] != data && buffers[i].BufferType == SECBUFFER_EMPTY) {
                buffers[i] = {ULONG(count), SECBUFFER_MISSING, nullptr};
                break;
            }
        return SEC_E_INCOMPLETE_MESSAGE;
    };
    // With 3 bytes present this asks for 2, just enough to complete the header; the body's length
    // is known only on the next call.
    if (length < 5) return missing(5 - length);
    // The length is big-endian: bytes 0x01 0x20 mean 288.
    const size_t body = size_t(bytes[3]) << 8 | bytes[4];
    // Checked before waiting for more input, so that bytes which aren't TLS fail at once and their
    // supposed length is never waited for. Valid content types run from 20 to 24, and the major
    // version is 3 in all TLS versions.
    if (bytes[0] < 20 || bytes[0] > 24 || bytes[1] != 3 || body > kMaxRecordBody) {
        c->state = Context::State::Failed;
        c->failure = SEC_E_ILLEGAL_MESSAGE;
        return SEC_E_ILLEGAL_MESSAGE;
    }
    // With a body of 100 and 50 bytes present, 5 + 100 - 50 = 55 are missing.
    if (length - 5 < body) return missing(5 + body - length);

    // One record to OpenSSL; its plaintext lands where its ciphertext was.
    const size_t record = 5 + body;
    // OpenSSL reads the record straight from the caller's buffer (a read-only
    // view, no copy into the incoming BIO), and has it whole before it writes
    // any plaintext over it.
    BIO* view = BIO_new_mem_buf(bytes, int(record));
    if (!view) return SEC_E_INSUFFICIENT_MEMORY;
    // Makes an exhausted view mean "try again later". By default a read-only memory BIO reports
    // end of file, and a record without application data would look like a cut connection.
    BIO_set_mem_eof_return(view, -1);
    // The same reference exchange as in EncryptMessage, here for the incoming BIO.
    BIO_up_ref(c->incoming);
    SSL_set0_rbio(c->ssl, view);
    // Cleared so that a set flag after the read can only come from this record.
    c->renegotiationSeen = false;
    unsigned char scratch[1];
    // Plaintext is never longer than the body, so asking for body bytes takes all of it and leaves
    // none buffered inside OpenSSL. An empty body still needs a read of one byte for OpenSSL to
    // process the record.
    const int n = body ? SSL_read(c->ssl, bytes + 5, int(body)) : SSL_read(c->ssl, scratch, 1);
    const int why = n > 0 ? SSL_ERROR_NONE : SSL_get_error(c->ssl, n);  // reads the view's retry state
    SSL_set0_rbio(c->ssl, c->incoming);                                 // frees the view
    SECURITY_STATUS status = SEC_E_OK;
    size_t plain = 0;
    if (n > 0) {
        plain = size_t(n);
    } else {
        switch (why) {
            case SSL_ERROR_WANT_READ:
            case SSL_ERROR_WANT_WRITE:
                // A session ticket, a key update or a warning alert: nothing for the caller.
                if (c->renegotiationSeen) {
                    c->state = Context::State::Renegotiate;
                    status = SEC_I_RENEGOTIATE;
                }
                break;
            // The peer sent close_notify, an orderly end and not a failure.
            case SSL_ERROR_ZERO_RETURN:
                c->state = Context::State::Closed;
                status = SEC_I_CONTEXT_EXPIRED;
                break;
            default:
                // Must come before ERR_clear_error below, since the mapping reads the error queue.
                status = statusFromOpenSsl(*c, false);
                c->state = Context::State::Failed;
                c->failure = status;
                break;
        }
        // Whatever OpenSSL answered on its own (an alert, a refusal) has no way out here.
        std::string discard;
        drainOutgoing(*c, discard);
        ERR_clear_error();
        // Only errors leave here. The informational results, renegotiate and expired, go on so
        // that the caller still learns of bytes after this record.
        if (status < 0) return status;
    }
    // The record is consumed: HEADER, DATA (the plaintext), TRAILER, then EXTRA.
    SecBuffer out[4] = {
        {5, SECBUFFER_STREAM_HEADER, bytes},
        {ULONG(plain), SECBUFFER_DATA, bytes + 5},
        {ULONG(body - plain), SECBUFFER_STREAM_TRAILER, bytes + 5 + plain},
        {ULONG(length - record), length > record ? SECBUFFER_EXTRA : SECBUFFER_EMPTY,
         length > record ? bytes + record : nullptr},
    };
    // A TLS 1.3 record with a 117-byte body and 100 bytes of plaintext, in 200 bytes of input,
    // gives DATA 100, TRAILER 17 and EXTRA 78. An explicit nonce or IV is counted in the trailer,
    // as the header is given as 5. With fewer than four buffers the last entries are dropped,
    // EXTRA first.
    for (ULONG i = 0; i < message->cBuffers && i < 4; ++i) buffers[i] = out[i];
    return status;
}

namespace {
// The initialisers are positional, so their order must match the members of
// SecurityFunctionTableA.
const SecurityFunctionTableA kTable = {
    1,
    AcquireCredentialsHandleA,
    FreeCredentialsHandle,
    InitializeSecurityContextA,
    AcceptSecurityContext,
    DeleteSecurityContext,
    ApplyControlToken,
    QueryContextAttributesA,
    FreeContextBuffer,
    EncryptMessage,
    DecryptMessage,
};

int libraryToken;  // the one "module" the loader hands out

// Compares only the file name, ignoring directory, case and a .dll ending:
// "C:\Windows\System32\SECUR32.DLL" is reduced to "SECUR32" and matches.
bool isSecurityLibraryName(const char* name) {
    if (!name) return false;
    std::string base = name;
    if (const size_t slash = base.find_last_of("\\/"); slash != std::string::npos)
        base = base.substr(slash + 1);
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0)
        base.resize(base.size() - 4);
    return strcasecmp(base.c_str(), "secur32") == 0 || strcasecmp(base.c_str(), "security") == 0;
}

PSecurityFunctionTableA initSecurityInterfaceEntry() { return InitSecurityInterfaceA(); }
}  // namespace

PSecurityFunctionTableA InitSecurityInterfaceA() { return &kTable; }

// Nothing is loaded. The address of libraryToken serves as the handle, the same one each time, and
// the other library functions recognise it by comparing pointers.
HSECURITYLIB LoadSecurityLibraryA(const char* name) {
    if (!isSecurityLibraryName(name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return &libraryToken;
}

void* GetSecurityLibraryProcAddress(HSECURITYLIB library, const char* name) {
    if (library != &libraryToken) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!name || std::strcmp(name, "InitSecurityInterfaceA") != 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    // The caller must cast this back to a function taking no arguments and returning
    // PSecurityFunctionTableA; calling it yields the table.
    return reinterpret_cast<void*>(&initSecurityInterfaceEntry);
}

// Only checks the handle. No count is kept, so the handle and table still work afterwards and
// repeated calls succeed.
BOOL FreeSecurityLibrary(HSECURITYLIB library) {
    SetLastError(library == &libraryToken ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    return library == &libraryToken;
}

SecurityPlatformVersion GetSecurityPlatformVersion() { return {5, 1, 2600, 2}; }

}  // namespace win
