// What the Schannel files share: credential and context objects and their
// private handle table (see sspi.h for the design).
#pragma once

#include <memory>
#include <string>

#include <openssl/ssl.h>

#include "winapi/sspi.h"

namespace win::schannel {

struct Credential {
    SSL_CTX* ctx = nullptr;
    bool server = false;
    bool manualValidation = false;
    bool noDefaultCreds = false;
    PCCERT_CONTEXT certificate = nullptr;  // a reference of its own, or null
    ~Credential();
};

struct Context {
    enum class State { Handshake, Established, Renegotiate, Closed, Failed };

    std::shared_ptr<Credential> credential;
    SSL* ssl = nullptr;
    BIO* incoming = nullptr;  // records handed to OpenSSL
    BIO* outgoing = nullptr;  // what OpenSSL wrote for the peer
    bool server = false;
    State state = State::Handshake;
    SECURITY_STATUS failure = SEC_E_OK;
    bool started = false;              // the first handshake call has run
    bool shutdownRequested = false;    // SCHANNEL_SHUTDOWN applied
    bool certificateAsked = false;     // SEC_I_INCOMPLETE_CREDENTIALS given once
    size_t repeatedInput = 0;          // bytes the caller will present again (consumed already)
    bool renegotiationSeen = false;    // set by the message callback
    ULONG recordShape[3] = {0, 0, 0};  // header, trailer, block size, once the suite is known
    ~Context();
};

/// The objects behind SSPI handles; null for an unknown or freed handle.
std::shared_ptr<Credential> findCredential(const CredHandle* handle);
std::shared_ptr<Context> findContext(const CtxtHandle* handle);
CtxtHandle addContext(std::shared_ptr<Context> context);
bool removeContext(const CtxtHandle* handle);

/// The status an OpenSSL failure of this context maps to (reads the error queue).
SECURITY_STATUS statusFromOpenSsl(Context& context, bool handshake);

/// Moves everything OpenSSL has written for the peer into `out`.
void drainOutgoing(Context& context, std::string& out);

}  // namespace win::schannel
