// Schannel credentials, contexts and the handshake token loop (see sspi.h).
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "winapi/schannel_internal.h"

namespace win::schannel {
namespace {

// Carries TLS handshakes through SSPI calls by driving OpenSSL over memory buffers.
// AcquireCredentialsHandleA turns the caller's protocol and algorithm choices into an SSL_CTX and
// files it in a table under a numbered, tagged handle. InitializeSecurityContextA and
// AcceptSecurityContext find or make a context and pass it to step(), which feeds whole TLS
// records into the incoming BIO, runs the handshake and returns what the outgoing BIO holds as the
// output token. A context shares ownership of its credential, so the two handles may be released
// in either order. ApplyControlToken only marks a shutdown, which the next step() performs.
constexpr ULONG_PTR kCredentialTag = 0x43524544;  // "CRED"
constexpr ULONG_PTR kContextTag = 0x43545854;     // "CTXT"

struct Table {
    std::mutex mutex;
    // Credentials and contexts draw ids from this one counter, under the mutex. It starts at 1 and
    // only goes up, so a stale handle finds nothing rather than a newer object.
    ULONG_PTR nextId = 1;
    std::unordered_map<ULONG_PTR, std::shared_ptr<Credential>> credentials;
    std::unordered_map<ULONG_PTR, std::shared_ptr<Context>> contexts;
};
Table& table() {
    static Table* t = new Table;  // never destroyed: handles may outlive statics
    return *t;
}

// The table holds one reference and every context made from the credential holds another, so the
// object lives until the last of them goes.
CredHandle addCredential(std::shared_ptr<Credential> credential) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const ULONG_PTR id = t.nextId++;
    t.credentials.emplace(id, std::move(credential));
    return {id, kCredentialTag};
}

bool removeCredential(const CredHandle* handle) {
    if (!handle || handle->dwUpper != kCredentialTag) return false;
    // Declared before the lock so that it is destroyed after the lock is released: freeing an
    // SSL_CTX need not hold up other threads' lookups.
    std::shared_ptr<Credential> doomed;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.credentials.find(handle->dwLower);
    if (it == t.credentials.end()) return false;
    doomed = std::move(it->second);
    t.credentials.erase(it);
    return true;
}

// --- Credentials --------------------------------------------------------------

struct ProtocolRange {
    int min = 0, max = 0;  // OpenSSL version numbers; 0 when none is left
};

/// The TLS versions the SP_PROT bits enable (either side's bit counts).
/// SSL 2.0 and 3.0 are never enabled.
ProtocolRange protocolRange(DWORD bits) {
    // No bits means the caller leaves the choice open: TLS 1.2 and 1.3.
    if (bits == 0) return {TLS1_2_VERSION, TLS1_3_VERSION};
    struct Row {
        DWORD mask;
        int version;
    };
    static constexpr Row rows[] = {
        {SP_PROT_TLS1_SERVER | SP_PROT_TLS1_CLIENT, TLS1_VERSION},
        {SP_PROT_TLS1_1_SERVER | SP_PROT_TLS1_1_CLIENT, TLS1_1_VERSION},
        {SP_PROT_TLS1_2_SERVER | SP_PROT_TLS1_2_CLIENT, TLS1_2_VERSION},
        {SP_PROT_TLS1_3_SERVER | SP_PROT_TLS1_3_CLIENT, TLS1_3_VERSION},
    };
    ProtocolRange range;
    // The rows run from oldest to newest, so the first match sets the minimum and the last match
    // the maximum. The result is a span: bits for TLS 1.0 and 1.2 give 1.0 to 1.2, with 1.1 inside
    // it.
    for (const Row& row : rows)
        if (bits & row.mask) {
            if (!range.min) range.min = row.version;
            range.max = row.version;
        }
    // When no bit matches a row, min stays 0, which AcquireCredentialsHandleA refuses as an
    // algorithm mismatch.
    return range;
}

/// Cipher lists for the CALG list: false when it asks for a cipher this
/// library cannot or must not offer (RC4, DES, 3DES, RC2). A server given
/// no list offers forward-secret AEAD suites only (and, where the versions
/// before TLS 1.2 are enabled, the forward-secret CBC suites they need,
/// after those); static RSA key exchange and CBC otherwise only where the
/// list names them.
bool cipherLists(const ALG_ID* algorithms, DWORD count, bool server, bool old, std::string& tls12,
                 std::string& tls13) {
    // The any flags tell "nothing of this kind was named" from "named, but not this one": a kind
    // the list leaves out is unrestricted, while naming one member shuts out the others.
    bool aes128 = false, aes256 = false, anyBulk = false;
    bool sha1 = false, sha256 = false, sha384 = false, anyHash = false;
    for (DWORD i = 0; i < count; ++i) switch (algorithms[i]) {
            case CALG_RC4:
            case CALG_DES:
            case CALG_3DES:
            case CALG_RC2:
            case CALG_MD5: return false;
            case CALG_AES_128: aes128 = anyBulk = true; break;
            case CALG_AES_256: aes256 = anyBulk = true; break;
            case CALG_AES: aes128 = aes256 = anyBulk = true; break;
            case CALG_SHA1: sha1 = anyHash = true; break;
            case CALG_SHA_256: sha256 = anyHash = true; break;
            case CALG_SHA_384: sha384 = anyHash = true; break;
            default: break;  // key exchange and signature identifiers do not narrow the suites
        }
    const std::string base = "!aNULL:!eNULL:!CHACHA20:!ARIA:!CAMELLIA:!PSK:!SRP:!DSS:!SEED:!IDEA:!3DES:!RC4";
    // Also reached when the list names only key exchange or signature algorithms, since those set
    // no flag.
    if (!anyBulk && !anyHash) {
        // The order counts on a server, whose context is set to prefer its own: authenticated
        // suites come first and the SHA-1 ones are reached only by peers that offer nothing
        // better.
        tls12 = server ? std::string("ECDHE+AESGCM:DHE+AESGCM:") +
                             (old ? "ECDHE+AES+SHA1:DHE+AES+SHA1:" : "") + base
                       : "HIGH:" + base;
        tls13 = "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256";
        return true;
    }
    std::vector<std::string> bulks, hashes;
    if (!anyBulk || aes128) bulks.push_back("AES128");
    if (!anyBulk || aes256) bulks.push_back("AES256");
    if (!anyHash || sha1) hashes.push_back("SHA1");
    if (!anyHash || sha256) hashes.push_back("SHA256");
    if (!anyHash || sha384) hashes.push_back("SHA384");
    tls12.clear();
    // Each named cipher is paired with each named hash. CALG_AES_128 with CALG_SHA_256 gives
    // "HIGH+AES128+SHA256:" followed by the exclusions; CALG_AES_256 alone gives three entries,
    // one for each hash.
    for (const auto& b : bulks)
        for (const auto& h : hashes) tls12 += "HIGH+" + b + "+" + h + ":";
    tls12 += base;
    // A TLS 1.3 suite fixes its hash, so cipher and hash must both be allowed. CALG_AES_128 with
    // only CALG_SHA_384 matches neither suite and leaves this list empty, which the caller has to
    // handle.
    tls13.clear();
    if ((!anyBulk || aes128) && (!anyHash || sha256)) tls13 += "TLS_AES_128_GCM_SHA256";
    if ((!anyBulk || aes256) && (!anyHash || sha384))
        tls13 += std::string(tls13.empty() ? "" : ":") + "TLS_AES_256_GCM_SHA384";
    return true;
}

/// OpenSSL's own checks, at the context's level: the default credentials'.
using SecurityCheck = int (*)(const SSL*, const SSL_CTX*, int, int, int, void*, void*);
/// (`fresh`, a context with OpenSSL's own checks, at the first call only.)
SecurityCheck defaultSecurityCheck(SSL_CTX* fresh) {
    // The static is set once, so later calls ignore their argument and may pass null. The first
    // call has to come before oldVersionsCheck is installed on that context; otherwise the saved
    // pointer would be oldVersionsCheck itself and its last line would recurse without end.
    static const SecurityCheck check = SSL_CTX_get_security_callback(fresh);
    return check;
}

/// The security checks of credentials that enable TLS 1.0 or 1.1 besides
/// later versions: those versions themselves pass, and a connection that
/// turns out to be one of them takes what OpenSSL otherwise allows at level
/// 0 only (SHA-1 and MD5-SHA1 signatures, short keys and DH groups); a TLS
/// 1.2 or 1.3 connection is held to the default checks.
int oldVersionsCheck(const SSL* ssl, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void* ex) {
    if (!ssl) return 1;  // this side's own certificates, loaded with the credentials
    // For this operation nid carries a protocol version number, so TLS 1.0 and 1.1 pass here
    // without relying on the connection's version being settled.
    if (op == SSL_SECOP_VERSION && nid < TLS1_2_VERSION) return 1;
    const int version = SSL_version(ssl);
    if (version == TLS1_VERSION || version == TLS1_1_VERSION) return 1;
    return defaultSecurityCheck(nullptr)(ssl, ctx, op, bits, nid, other, ex);
}

/// The finite-field group of a server's DHE suites: RFC 7919's of 2048
/// bits, or of 3072 for a certificate key of 128-bit strength or more; null
/// when OpenSSL cannot make it.
EVP_PKEY* dheGroup(const EVP_PKEY* key) {
    // An RSA key of 2048 bits rates 112 and gets ffdhe2048; an RSA key of 3072 bits or a P-256 key
    // rates 128 and gets ffdhe3072.
    const char* name = key && EVP_PKEY_get_security_bits(key) >= 128 ? "ffdhe3072" : "ffdhe2048";
    EVP_PKEY_CTX* generator = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY* group = nullptr;
    // Each step runs only if the one before succeeded, so after a failure group is still null and
    // the caller reports an internal error. On success the caller owns the group.
    if (generator && EVP_PKEY_paramgen_init(generator) > 0 &&
        EVP_PKEY_CTX_set_group_name(generator, name) > 0)
        EVP_PKEY_paramgen(generator, &group);
    EVP_PKEY_CTX_free(generator);
    return group;
}

// Returning -1 suspends SSL_do_handshake with SSL_ERROR_WANT_X509_LOOKUP, which step() reports as
// incomplete credentials. certificateAsked makes the next run return 0, and the handshake then
// continues with no client certificate; without that flag it would stop here each time.
int clientCertificateCallback(SSL* ssl, X509**, EVP_PKEY**) {
    auto* context = static_cast<Context*>(SSL_get_app_data(ssl));
    // The server asks for a certificate the credentials do not have: say so
    // once (SEC_I_INCOMPLETE_CREDENTIALS), then go on without one.
    if (context && context->credential->noDefaultCreds && !context->certificateAsked) {
        context->certificateAsked = true;
        return -1;
    }
    return 0;
}

void messageCallback(int writing, int, int contentType, const void* data, size_t length, SSL*,
                     void* argument) {
    auto* context = static_cast<Context*>(argument);
    // Handshake messages also arrive after establishment in ordinary TLS 1.3 traffic, such as
    // session tickets, so only the two types that open a new handshake are noted. Outgoing
    // messages and those of the first handshake are ignored.
    if (writing || contentType != SSL3_RT_HANDSHAKE || length == 0 ||
        context->state != Context::State::Established)
        return;
    const unsigned type = static_cast<const unsigned char*>(data)[0];
    if (type == 0 /* HelloRequest */ || type == 1 /* ClientHello */) context->renegotiationSeen = true;
}

// --- Tokens -------------------------------------------------------------------

SecBuffer* findBuffer(SecBufferDesc* desc, ULONG type) {
    // Returns the first match as a pointer into the caller's own array, so lengths and pointers
    // written through it reach the caller.
    if (!desc || !desc->pBuffers) return nullptr;
    for (ULONG i = 0; i < desc->cBuffers; ++i)
        if (desc->pBuffers[i].BufferType == type) return &desc->pBuffers[i];
    return nullptr;
}

/// Reports `count` trailing input bytes as EXTRA (or what is MISSING) in the
/// input descriptor's second buffer, when it has one.
void reportInput(SecBufferDesc* input, ULONG type, size_t count) {
    if (!input || input->cBuffers < 2 || !input->pBuffers) return;
    SecBuffer& b = input->pBuffers[1];
    if (count == 0) {
        // Clears a report left from an earlier call, so that a caller reusing the descriptor does
        // not take old leftovers for new ones. Other buffer types are left as they are.
        if (b.BufferType == SECBUFFER_EXTRA || b.BufferType == SECBUFFER_MISSING)
            b.BufferType = SECBUFFER_EMPTY;
        return;
    }
    b.BufferType = type;
    b.cbBuffer = ULONG(count);
    // No pointer is given: for EXTRA the caller finds the bytes by counting back from the end of
    // its token buffer, and for MISSING there are none to point at.
    b.pvBuffer = nullptr;
}

/// The length of the whole records at the start of `data`; `malformed` when a
/// header cannot start a TLS record.
size_t wholeRecords(const unsigned char* data, size_t length, bool* malformed) {
    size_t at = 0;
    *malformed = false;
    // A record is a 5-byte header and a body whose length is in header bytes 3 and 4, high byte
    // first. Length bytes 00 2A mean 42, so the record takes 47 bytes; given 60 bytes, of which
    // the last 13 begin an unfinished record, the result is 47. at never passes length, so the
    // subtraction cannot wrap.
    while (length - at >= 5) {
        const unsigned char* h = data + at;
        const size_t body = size_t(h[3]) << 8 | h[4];
        // Accepts content types 20 to 24, major version 3 and bodies up to 18432 bytes. Without
        // this test, input that is not TLS could be taken for a long record and waited on instead
        // of being refused.
        if (h[0] < 20 || h[0] > 24 || h[1] != 3 || body > 16384 + 2048) {
            *malformed = true;
            return length;  // OpenSSL sees it and answers with the alert it deserves
        }
        if (length - at - 5 < body) break;
        at += 5 + body;
    }
    return at;
}

SECURITY_STATUS putToken(SecBufferDesc* output, bool allocate, const std::string& bytes) {
    SecBuffer* token = findBuffer(output, SECBUFFER_TOKEN);
    // A missing token buffer is an error only when there are bytes to deliver.
    if (!token) return bytes.empty() ? SEC_E_OK : SEC_E_INVALID_TOKEN;
    if (allocate) {
        // Cleared first, so that with nothing to send, or when the allocation fails, the caller
        // sees a null buffer of length 0 and has nothing to release.
        token->pvBuffer = nullptr;
        token->cbBuffer = 0;
        if (bytes.empty()) return SEC_E_OK;
        // Comes from malloc because FreeContextBuffer releases it with free; the two must change
        // together.
        token->pvBuffer = std::malloc(bytes.size());
        if (!token->pvBuffer) return SEC_E_INSUFFICIENT_MEMORY;
    } else if (token->cbBuffer < bytes.size() || (!token->pvBuffer && !bytes.empty())) {
        return SEC_E_BUFFER_TOO_SMALL;
    }
    if (!bytes.empty()) std::memcpy(token->pvBuffer, bytes.data(), bytes.size());
    // In a caller-supplied buffer this field is the capacity on entry and the length used on
    // return.
    token->cbBuffer = ULONG(bytes.size());
    return SEC_E_OK;
}

// The replay, sequence and confidentiality bits have the same values as requests and as results in
// SSPI, so they are handed back by masking. The stream flag is added whether or not it was asked
// for.
ULONG returnFlags(bool server, ULONG request) {
    if (server)
        return (request & (ASC_REQ_REPLAY_DETECT | ASC_REQ_SEQUENCE_DETECT | ASC_REQ_CONFIDENTIALITY)) |
               ASC_RET_STREAM;
    return (request & (ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT | ISC_REQ_CONFIDENTIALITY)) |
           ISC_RET_STREAM | ((request & ISC_REQ_ALLOCATE_MEMORY) ? ISC_RET_ALLOCATED_MEMORY : 0);
}

/// One handshake (or shutdown) step of either side.
SECURITY_STATUS step(Context& c, SecBufferDesc* input, ULONG request, SecBufferDesc* output,
                     ULONG* attributes) {
    const bool allocate = !c.server && (request & ISC_REQ_ALLOCATE_MEMORY);
    const bool extendedError =
        c.server ? (request & ASC_REQ_EXTENDED_ERROR) : (request & ISC_REQ_EXTENDED_ERROR);
    ULONG flags = returnFlags(c.server, request);
    if (attributes) *attributes = flags;
    std::string out;

    // Tested before the state checks, so a shutdown also works on an established or failed
    // context, which would otherwise return below. The input is not read. A context still in its
    // handshake, or failed, has no close message to send and yields an empty token.
    if (c.shutdownRequested) {
        if (c.state == Context::State::Established || c.state == Context::State::Renegotiate ||
            c.state == Context::State::Closed) {
            SSL_shutdown(c.ssl);
            ERR_clear_error();
            drainOutgoing(c, out);
        }
        c.shutdownRequested = false;
        c.state = Context::State::Closed;
        return putToken(output, allocate, out);
    }
    // A failure is final: later calls get the same status again without touching OpenSSL.
    if (c.state == Context::State::Failed) return c.failure;
    if (c.state != Context::State::Handshake) return SEC_E_UNSUPPORTED_FUNCTION;  // no renegotiation

    SecBuffer* token = findBuffer(input, SECBUFFER_TOKEN);
    const auto* data = token ? static_cast<const unsigned char*>(token->pvBuffer) : nullptr;
    size_t length = data ? token->cbBuffer : 0;
    size_t skipped = 0;
    if (c.repeatedInput) {
        // The input of the call that stopped for credentials comes again; OpenSSL has it.
        skipped = std::min(c.repeatedInput, length);
        c.repeatedInput = 0;
    }
    size_t fed = skipped;
    // A client's first call has nothing from the server yet and goes straight on to produce its
    // ClientHello. A server needs the peer's ClientHello even on its first call.
    if (c.started || c.server) {
        bool malformed = false;
        const size_t records = wholeRecords(data + skipped, length - skipped, &malformed);
        // No new records is normal when repeated input was skipped, so only a call with neither
        // stops here. Nothing has been consumed, and the caller must present the same bytes again
        // with more behind them.
        if (records == 0 && skipped == 0) {
            // The count is a least amount: with 3 bytes received it is 2, enough to finish the
            // header; once the header is there but the body is not, it is 1.
            reportInput(input, SECBUFFER_MISSING, length < 5 ? 5 - length : 1);
            return SEC_E_INCOMPLETE_MESSAGE;
        }
        // Only whole records go in. A partial one at the end stays with the caller and is counted
        // as unused below.
        if (records) BIO_write(c.incoming, data + skipped, int(records));
        fed += records;
    }
    c.started = true;

    const int result = SSL_do_handshake(c.ssl);
    // Drained before the result is looked at, because a failed handshake may also have produced
    // bytes to send: the alert for the peer.
    drainOutgoing(c, out);
    SECURITY_STATUS status;
    size_t unused = length - fed;
    if (result == 1) {
        // Bytes OpenSSL did not need belong to the records that follow the handshake.
        const size_t left = BIO_ctrl_pending(c.incoming);
        // With 500 bytes of input, 450 in whole records and 80 of those unread by OpenSSL, unused
        // is 50 + 80 = 130, the tail of the caller's buffer.
        unused += left;
        std::vector<char> discard(left);
        // Taken out of the BIO because the caller gets these bytes back as EXTRA and will present
        // them again; left here, they would be read twice.
        if (left) BIO_read(c.incoming, discard.data(), int(left));
        c.state = Context::State::Established;
        status = SEC_E_OK;
    } else {
        switch (SSL_get_error(c.ssl, result)) {
            case SSL_ERROR_WANT_READ: status = SEC_I_CONTINUE_NEEDED; break;
            case SSL_ERROR_WANT_X509_LOOKUP:
                // Schannel consumes nothing here: the caller presents this input again.
                c.repeatedInput = fed;
                status = SEC_I_INCOMPLETE_CREDENTIALS;
                unused = 0;
                break;
            default:
                status = statusFromOpenSsl(c, true);
                c.state = Context::State::Failed;
                c.failure = status;
                unused = 0;
                // The alert is handed over only if the caller asked for extended errors. Otherwise
                // it is dropped and the token comes back empty, so the caller does not take it for
                // an ordinary reply.
                if (extendedError && !out.empty()) {
                    flags |= c.server ? ASC_RET_EXTENDED_ERROR : ISC_RET_EXTENDED_ERROR;
                    if (attributes) *attributes = flags;
                    putToken(output, allocate, out);
                } else {
                    putToken(output, allocate, {});
                }
                return status;
        }
    }
    // When credentials are incomplete the second buffer is left untouched, so the caller can
    // repeat the call with its input descriptor as it was.
    if (status != SEC_I_INCOMPLETE_CREDENTIALS) reportInput(input, SECBUFFER_EXTRA, unused);
    const SECURITY_STATUS put = putToken(output, allocate, out);
    // Failing to deliver the bytes outranks even a finished handshake, since the peer would never
    // receive them.
    return put == SEC_E_OK ? status : put;
}

std::shared_ptr<Context> newContext(std::shared_ptr<Credential> credential, const char* target) {
    auto c = std::make_shared<Context>();
    c->server = credential->server;
    c->ssl = SSL_new(credential->ctx);
    c->incoming = BIO_new(BIO_s_mem());
    c->outgoing = BIO_new(BIO_s_mem());
    // Whatever was created by then is released by the Context destructor.
    if (!c->ssl || !c->incoming || !c->outgoing) return nullptr;
    BIO_set_mem_eof_return(c->incoming, -1);  // empty means "more to come", never end of stream
    SSL_set_bio(c->ssl, c->incoming, c->outgoing);
    // SSL_set_bio took over the first reference to each BIO. These second ones belong to the
    // Context, whose destructor frees the BIOs after SSL_free; without them it would release
    // references it does not own.
    BIO_up_ref(c->incoming);
    BIO_up_ref(c->outgoing);
    // A plain pointer is enough for the callbacks, as the Context owns the SSL object and so
    // outlives it.
    SSL_set_app_data(c->ssl, c.get());
    SSL_set_msg_callback(c->ssl, messageCallback);
    SSL_set_msg_callback_arg(c->ssl, c.get());
    if (c->server) {
        SSL_set_accept_state(c->ssl);
    } else {
        SSL_set_connect_state(c->ssl);
        const std::string name = target ? target : "";
        const bool isAddress = !name.empty() && (name.find(':') != std::string::npos ||
                                                 name.find_first_not_of("0123456789.") == std::string::npos);
        if (!name.empty() && !isAddress) SSL_set_tlsext_host_name(c->ssl, name.c_str());
        // With manual validation the caller judges the certificate itself, and
        // AcquireCredentialsHandleA leaves chain verification off to match.
        if (!credential->manualValidation) {
            if (isAddress)
                X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(c->ssl), name.c_str());
            else
                SSL_set1_host(c->ssl, name.c_str());
        }
    }
    c->credential = std::move(credential);
    return c;
}

}  // namespace

// Runs once the table entry and the last context using the credential are both gone.
Credential::~Credential() {
    SSL_CTX_free(ctx);
    CertFreeCertificateContext(certificate);
}

Context::~Context() {
    SSL_free(ssl);  // drops the BIO references SSL_set_bio took
    BIO_free(incoming);
    BIO_free(outgoing);
}

// The returned reference keeps the credential alive after the lock is dropped, even if another
// thread frees the handle meanwhile. The tag check refuses a context handle passed here by
// mistake.
std::shared_ptr<Credential> findCredential(const CredHandle* handle) {
    if (!handle || handle->dwUpper != kCredentialTag) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.credentials.find(handle->dwLower);
    return it == t.credentials.end() ? nullptr : it->second;
}

std::shared_ptr<Context> findContext(const CtxtHandle* handle) {
    if (!handle || handle->dwUpper != kContextTag) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.contexts.find(handle->dwLower);
    return it == t.contexts.end() ? nullptr : it->second;
}

CtxtHandle addContext(std::shared_ptr<Context> context) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const ULONG_PTR id = t.nextId++;
    t.contexts.emplace(id, std::move(context));
    return {id, kContextTag};
}

bool removeContext(const CtxtHandle* handle) {
    if (!handle || handle->dwUpper != kContextTag) return false;
    std::shared_ptr<Context> doomed;  // destroyed after the lock is released
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.contexts.find(handle->dwLower);
    if (it == t.contexts.end()) return false;
    doomed = std::move(it->second);
    t.contexts.erase(it);
    return true;
}

// Appends to out rather than replacing it. A memory BIO gives up all its pending bytes in one
// read, so no loop is needed.
void drainOutgoing(Context& c, std::string& out) {
    const size_t n = BIO_ctrl_pending(c.outgoing);
    if (!n) return;
    const size_t at = out.size();
    out.resize(at + n);
    BIO_read(c.outgoing, out.data() + at, int(n));
}

SECURITY_STATUS statusFromOpenSsl(Context& c, bool handshake) {
    const unsigned long error = ERR_peek_last_error();
    // Emptied once the error is copied, because SSL_get_error consults this same queue and would
    // misread a leftover entry after a later operation.
    ERR_clear_error();
    // An empty queue reads as error 0, which belongs to no library, and so also ends here with the
    // general status for the phase.
    if (ERR_GET_LIB(error) != ERR_LIB_SSL) return handshake ? SEC_E_INVALID_TOKEN : SEC_E_ILLEGAL_MESSAGE;
    switch (ERR_GET_REASON(error)) {
        case SSL_R_NO_SHARED_CIPHER:
        case SSL_R_NO_CIPHERS_AVAILABLE:
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
        case SSL_R_VERSION_TOO_LOW:
        case SSL_R_VERSION_TOO_HIGH:
        case SSL_R_NO_SHARED_GROUPS:
        case SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
        case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY: return SEC_E_ALGORITHM_MISMATCH;
        case SSL_R_CERTIFICATE_VERIFY_FAILED:
            // The queue says only that verification failed; the exact cause is kept on the
            // connection.
            switch (SSL_get_verify_result(c.ssl)) {
                case X509_V_ERR_CERT_HAS_EXPIRED:
                case X509_V_ERR_CERT_NOT_YET_VALID: return SEC_E_CERT_EXPIRED;
                case X509_V_ERR_HOSTNAME_MISMATCH:
                case X509_V_ERR_IP_ADDRESS_MISMATCH: return SEC_E_WRONG_PRINCIPAL;
                case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
                case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
                case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
                case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return SEC_E_UNTRUSTED_ROOT;
                default: return SEC_E_CERT_UNKNOWN;
            }
        // These are alerts sent by the peer about the certificate this side presented, unlike the
        // verification failures above, which are this side's own verdict.
        case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
        case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED: return SEC_E_CERT_UNKNOWN;
        case SSL_R_TLSV1_ALERT_UNKNOWN_CA: return SEC_E_UNTRUSTED_ROOT;
        case SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC:
        case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
        case SSL_R_SSLV3_ALERT_BAD_RECORD_MAC: return SEC_E_DECRYPT_FAILURE;
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_UNKNOWN_PROTOCOL:
        case SSL_R_HTTP_REQUEST:
        case SSL_R_PACKET_LENGTH_TOO_LONG:
        case SSL_R_RECORD_LENGTH_MISMATCH:
        case SSL_R_LENGTH_MISMATCH:
        case SSL_R_BAD_PACKET_LENGTH:
        case SSL_R_WRONG_SSL_VERSION: return handshake ? SEC_E_INVALID_TOKEN : SEC_E_ILLEGAL_MESSAGE;
        default: return handshake ? SEC_E_INVALID_TOKEN : SEC_E_ILLEGAL_MESSAGE;
    }
}

}  // namespace win::schannel

namespace win {
using namespace schannel;

// Checks the request, builds the SSL_CTX, and only then enters it in the table. Until that point
// the local shared pointer is the sole owner, so every early return releases the context and the
// certificate reference.
SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char* package, ULONG use, void*, void* authData,
                                          void*, void*, PCredHandle handle, TimeStamp* expiry) {
    if (!package || (strcasecmp(package, UNISP_NAME_A) != 0 && strcasecmp(package, "Schannel") != 0))
        return SEC_E_SECPKG_NOT_FOUND;
    const auto* cred = static_cast<const SCHANNEL_CRED*>(authData);
    if (!handle || !cred || cred->dwVersion != SCHANNEL_CRED_VERSION ||
        (use != SECPKG_CRED_INBOUND && use != SECPKG_CRED_OUTBOUND) || (cred->cCreds && !cred->paCred))
        return SEC_E_UNKNOWN_CREDENTIALS;
    const ProtocolRange range = protocolRange(cred->grbitEnabledProtocols);
    std::string tls12, tls13;
    if (!range.min ||
        !cipherLists(cred->palgSupportedAlgs, cred->palgSupportedAlgs ? cred->cSupportedAlgs : 0,
                     use == SECPKG_CRED_INBOUND, range.min < TLS1_2_VERSION, tls12, tls13))
        return SEC_E_ALGORITHM_MISMATCH;

    auto c = std::make_shared<Credential>();
    c->server = use == SECPKG_CRED_INBOUND;
    c->manualValidation = cred->dwFlags & SCH_CRED_MANUAL_CRED_VALIDATION;
    c->noDefaultCreds = cred->dwFlags & SCH_CRED_NO_DEFAULT_CREDS;
    // Only the first certificate is used. The credential keeps its own reference, which its
    // destructor gives back.
    if (cred->cCreds) c->certificate = CertDuplicateCertificateContext(cred->paCred[0]);
    // Beyond this check a server is known to have a certificate with a private key, which the
    // choice of DHE group below relies on.
    if (c->server && (!c->certificate || !c->certificate->privateKey)) return SEC_E_NO_CREDENTIALS;

    c->ctx = SSL_CTX_new(c->server ? TLS_server_method() : TLS_client_method());
    if (!c->ctx) return SEC_E_INTERNAL_ERROR;
    SSL_CTX_set_min_proto_version(c->ctx, range.min);
    SSL_CTX_set_max_proto_version(c->ctx, range.max);
    // TLS 1.0 and 1.1 (SHA-1 signatures) only exist at security level 0
    // here: the level is chosen per connection once its version is known.
    if (range.min < TLS1_2_VERSION) {
        defaultSecurityCheck(c->ctx);
        SSL_CTX_set_security_callback(c->ctx, oldVersionsCheck);
    }
    // Refusing renegotiation matches step(), which does not run a handshake again on an
    // established context. Server preference is what gives the order built by cipherLists its
    // effect.
    SSL_CTX_set_options(c->ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS |
                                    SSL_OP_NO_COMPRESSION |
                                    (c->server ? SSL_OP_CIPHER_SERVER_PREFERENCE : 0));
    // A list that matches no older suite is tolerated when TLS 1.3 is enabled, as its suites are
    // set separately below.
    bool ok = SSL_CTX_set_cipher_list(c->ctx, tls12.c_str()) == 1 || range.max == TLS1_3_VERSION;
    if (range.max == TLS1_3_VERSION) {
        // An empty 1.3 list is fatal only if 1.3 is the sole version. With 1.2 enabled too,
        // setting the empty list merely leaves 1.3 without suites.
        if (tls13.empty() && range.min == TLS1_3_VERSION)
            ok = false;
        else if (SSL_CTX_set_ciphersuites(c->ctx, tls13.c_str()) != 1)
            ok = false;
    }
    ERR_clear_error();
    if (!ok) return SEC_E_ALGORITHM_MISMATCH;

    if (c->certificate && c->certificate->privateKey) {
        // The certificate goes in first, so that OpenSSL can reject a private key that does not
        // belong to it.
        if (SSL_CTX_use_certificate(c->ctx, c->certificate->x509) != 1 ||
            SSL_CTX_use_PrivateKey(c->ctx, c->certificate->privateKey) != 1) {
            ERR_clear_error();
            return SEC_E_UNKNOWN_CREDENTIALS;
        }
        // Takes a reference of its own to each chain certificate, leaving the credential's list
        // intact.
        for (X509* extra : c->certificate->chain) SSL_CTX_add1_chain_cert(c->ctx, extra);
    }
    if (c->server) {
        // Without a group the DHE suites of the cipher list are never chosen.
        EVP_PKEY* group = dheGroup(c->certificate->privateKey);
        if (!group || SSL_CTX_set0_tmp_dh_pkey(c->ctx, group) != 1) {
            // The SSL_CTX takes ownership of the group only on success, so the failure path must
            // free it.
            EVP_PKEY_free(group);
            ERR_clear_error();
            return SEC_E_INTERNAL_ERROR;
        }
    }
    if (!c->server) {
        SSL_CTX_set_client_cert_cb(c->ctx, clientCertificateCallback);
        if (!c->manualValidation) {
            X509_STORE* store = TrustStore();
            // SSL_CTX_set_cert_store takes over a reference. Without this extra one, freeing the
            // credential would release the shared trust store under its other users.
            X509_STORE_up_ref(store);
            SSL_CTX_set_cert_store(c->ctx, store);
            SSL_CTX_set_verify(c->ctx, SSL_VERIFY_PEER, nullptr);
        }
    }
    ERR_clear_error();
    *handle = addCredential(std::move(c));
    if (expiry) *expiry = {0xFFFFFFFF, 0x7FFFFFFF};
    return SEC_E_OK;
}

// Contexts already made from the credential go on working, as they hold their own reference.
SECURITY_STATUS FreeCredentialsHandle(PCredHandle handle) {
    return removeCredential(handle) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

SECURITY_STATUS InitializeSecurityContextA(PCredHandle credential, PCtxtHandle context, const char* target,
                                           ULONG request, ULONG, ULONG, SecBufferDesc* input, ULONG,
                                           PCtxtHandle newHandle, SecBufferDesc* output, ULONG* attributes,
                                           TimeStamp* expiry) {
    std::shared_ptr<Context> c;
    if (context) {
        c = findContext(context);
        if (!c || c->server) return SEC_E_INVALID_HANDLE;
    } else {
        auto cred = findCredential(credential);
        if (!cred || cred->server || !newHandle) return SEC_E_INVALID_HANDLE;
        c = newContext(std::move(cred), target);
        if (!c) return SEC_E_INSUFFICIENT_MEMORY;
    }
    // If a first call fails, no handle is given out and the new context is destroyed on return;
    // any alert has already been copied to the output. Only the statuses that let the exchange go
    // on, or finish it, register the context.
    const SECURITY_STATUS status = step(*c, input, request, output, attributes);
    if (!context &&
        (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK || status == SEC_I_INCOMPLETE_CREDENTIALS))
        *newHandle = addContext(c);
    else if (context && newHandle && newHandle != context)
        *newHandle = *context;
    if (expiry) *expiry = {0xFFFFFFFF, 0x7FFFFFFF};
    return status;
}

SECURITY_STATUS AcceptSecurityContext(PCredHandle credential, PCtxtHandle context, SecBufferDesc* input,
                                      ULONG request, ULONG, PCtxtHandle newHandle, SecBufferDesc* output,
                                      ULONG* attributes, TimeStamp* expiry) {
    std::shared_ptr<Context> c;
    if (context) {
        c = findContext(context);
        if (!c || !c->server) return SEC_E_INVALID_HANDLE;
    } else {
        auto cred = findCredential(credential);
        if (!cred || !cred->server || !newHandle) return SEC_E_INVALID_HANDLE;
        c = newContext(std::move(cred), nullptr);
        if (!c) return SEC_E_INSUFFICIENT_MEMORY;
    }
    // When the first input is too short the new context is dropped unregistered. Nothing was
    // consumed, so the caller starts over with a longer input and still no context handle.
    const SECURITY_STATUS status = step(*c, input, request, output, attributes);
    // The first call makes the context even when it fails: its alert may still be
    // wanted, and the caller deletes what the package put in the record.
    if (!context && status != SEC_E_INCOMPLETE_MESSAGE)
        *newHandle = addContext(c);
    else if (context && newHandle && newHandle != context)
        *newHandle = *context;
    if (expiry) *expiry = {0xFFFFFFFF, 0x7FFFFFFF};
    return status;
}

SECURITY_STATUS DeleteSecurityContext(PCtxtHandle context) {
    return removeContext(context) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

SECURITY_STATUS ApplyControlToken(PCtxtHandle context, SecBufferDesc* input) {
    auto c = findContext(context);
    if (!c) return SEC_E_INVALID_HANDLE;
    SecBuffer* token = findBuffer(input, SECBUFFER_TOKEN);
    if (!token || token->cbBuffer < 4 || !token->pvBuffer) return SEC_E_INVALID_TOKEN;
    DWORD value;
    // Copied rather than read through a cast pointer, as the caller's buffer may not be aligned
    // for a DWORD.
    std::memcpy(&value, token->pvBuffer, 4);
    if (value != SCHANNEL_SHUTDOWN) return SEC_E_UNSUPPORTED_FUNCTION;
    // Nothing is sent yet: the next InitializeSecurityContextA or AcceptSecurityContext call on
    // this context produces the closing token.
    c->shutdownRequested = true;
    return SEC_E_OK;
}

// Releases tokens that putToken allocated for a client that asked for allocated memory; null is
// accepted.
SECURITY_STATUS FreeContextBuffer(void* buffer) {
    std::free(buffer);
    return SEC_E_OK;
}

}  // namespace win
