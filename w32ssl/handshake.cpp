/*
 * _w32ssl handshakes and shutdown.
 *
 * Overview
 *   The client side runs the whole Schannel token loop on the application's
 *   socket with the interpreter lock released, then checks the server's chain
 *   and name with the SSL chain policy. The server side does no I/O: the
 *   application feeds it received bytes and sends what comes back.
 *
 * Implementation
 *   Tokens are sent whole: a send loop that waits (poll) for room when the
 *   socket is full, with a deadline of kSendTimeoutMs for each wait, so a peer
 *   that stops reading cannot hold the thread for ever. A blocking socket
 *   receives as it is (its SO_RCVTIMEO is the application's). A socket with a
 *   Python timeout (settimeout) has a non-blocking descriptor: the handshake
 *   then waits for it with poll, the whole handshake within that timeout, as
 *   Python's own ssl handshake does; the timeout is read, with the interpreter
 *   lock held, from the Python socket object that owns the descriptor.
 *   Records that arrive behind the server's Finished (a server that speaks
 *   first) are the package's SECBUFFER_EXTRA: they are kept in the context
 *   record and decrypted by the first DecryptSchannelData (records.cpp).
 *   Package-allocated tokens are always released, on every path.
 *
 * Concurrency
 *   Win32PerformClientHandshake and Win32DisconnectFromServer touch no Python
 *   object while the lock is released; the server functions hold the lock.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "w32ssl/state.h"

using namespace win;
using w32::handleArg;
using w32::int32Arg;
using w32::textArg;
using namespace w32ssl;

namespace {

constexpr ULONG kClientFlags = ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT | ISC_REQ_CONFIDENTIALITY |
                               ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_EXTENDED_ERROR | ISC_REQ_STREAM;  // 0xC11C
constexpr ULONG kServerFlags = ASC_REQ_REPLAY_DETECT | ASC_REQ_SEQUENCE_DETECT | ASC_REQ_CONFIDENTIALITY |
                               ASC_REQ_EXTENDED_ERROR | ASC_REQ_STREAM;  // 0x1801C
constexpr size_t kIoBuffer = 65536;
constexpr int kSendTimeoutMs = 30000;

constexpr DWORD WSAEINTR = 10004, WSAEBADF = 10009, WSAEWOULDBLOCK = 10035, WSAENOTSOCK = 10038,
                WSAECONNABORTED = 10053, WSAECONNRESET = 10054, WSAENOTCONN = 10057, WSAESHUTDOWN = 10058,
                WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061;

DWORD wsaError(int error) {
    switch (error) {
        case EINTR: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EAGAIN: return WSAEWOULDBLOCK;
        case ENOTSOCK: return WSAENOTSOCK;
        case ECONNABORTED: return WSAECONNABORTED;
        case ECONNRESET: return WSAECONNRESET;
        case ENOTCONN: return WSAENOTCONN;
        case EPIPE: return WSAESHUTDOWN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        default: return DWORD(10000 + error);
    }
}

/// How the client handshake waits for its socket.
struct Waiting {
    bool poll = false;         // the descriptor is non-blocking: wait with poll
    bool nonBlocking = false;  // Python timeout 0: never wait
    bool deadlineSet = false;
    std::chrono::steady_clock::time_point deadline;

    /// Milliseconds left for one wait of poll: -1 without a deadline, 0 when past.
    int left() const {
        if (!deadlineSet) return -1;
        using std::chrono::milliseconds;
        const auto ms =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return ms <= 0 ? 0 : ms > 0x7fffffff ? 0x7fffffff : int(ms);
    }
};

/// Waits until the socket is readable or writable; false with WSAETIMEDOUT
/// (or the poll error) as the thread's last error.
bool waitFor(int socket, short events, int timeoutMs) {
    for (;;) {
        pollfd waiting{socket, events, 0};
        const int ready = ::poll(&waiting, 1, timeoutMs);
        if (ready > 0) return true;
        if (ready < 0 && errno == EINTR) continue;
        SetLastError(ready == 0 ? WSAETIMEDOUT : wsaError(errno));
        return false;
    }
}

/// Receives what the socket has (at least one byte, or 0 at its end), waiting
/// as `waiting` says; -1 with the socket error as the thread's last error.
ssize_t receive(int socket, void* data, size_t capacity, const Waiting& waiting) {
    for (;;) {
        if (waiting.poll && !waitFor(socket, POLLIN, waiting.left())) {
            if (waiting.nonBlocking) SetLastError(WSAEWOULDBLOCK);
            return -1;
        }
        const ssize_t n = ::recv(socket, data, capacity, waiting.poll ? MSG_DONTWAIT : 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        const bool wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
        if (waiting.poll && wouldBlock && !waiting.nonBlocking && waiting.left() != 0) continue;
        // A blocking socket's SO_RCVTIMEO ran out, as WSAETIMEDOUT on Windows.
        SetLastError(!wouldBlock ? wsaError(errno) : waiting.nonBlocking ? WSAEWOULDBLOCK : WSAETIMEDOUT);
        return -1;
    }
}

/// Sends all of `data`; false with the socket error as the thread's last error.
bool sendAll(int socket, const void* data, size_t length, const Waiting* limit = nullptr) {
    const char* p = static_cast<const char*>(data);
    while (length) {
        const ssize_t n = ::send(socket, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            length -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int timeout = kSendTimeoutMs;
            if (limit && limit->deadlineSet) timeout = std::min(timeout, limit->left());
            if (waitFor(socket, POLLOUT, timeout)) continue;
            return false;
        }
        SetLastError(n == 0 ? WSAECONNRESET : wsaError(errno));
        return false;
    }
    return true;
}

/// Sends a package-allocated token whole and releases it whatever happens.
bool sendToken(PSecurityFunctionTableA table, int socket, SecBuffer& token, const Waiting* limit = nullptr) {
    bool sent = true;
    if (token.pvBuffer && token.cbBuffer) sent = sendAll(socket, token.pvBuffer, token.cbBuffer, limit);
    if (token.pvBuffer) table->FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
    token.cbBuffer = 0;
    return sent;
}

void releaseToken(PSecurityFunctionTableA table, SecBuffer& token) {
    if (token.pvBuffer) table->FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
    token.cbBuffer = 0;
}

/// How many bytes `count` received bytes may be followed by without going
/// past the record they end in (the next record's header when they end with
/// a whole record): the handshake takes no byte behind its last record off
/// the socket, so what a server sends after its Finished waits there for the
/// application's own receive.
size_t toEndOfRecord(const char* data, size_t count) {
    size_t at = 0;
    while (count - at >= 5) {
        const size_t record = 5 + (size_t(std::uint8_t(data[at + 3])) << 8 | std::uint8_t(data[at + 4]));
        if (count - at < record) return record - (count - at);
        at += record;
    }
    return 5 - (count - at);
}

/// The handshake loop; true when it ended with SEC_E_OK. Bytes received
/// behind the handshake (the package's SECBUFFER_EXTRA) go to `surplus`.
bool clientLoop(PSecurityFunctionTableA table, int socket, CredHandle& credential, CtxtHandle& context,
                const Waiting& waiting, std::string& surplus) {
    std::vector<char> buffer(kIoBuffer);
    size_t count = 0;
    SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
    while (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE ||
           status == SEC_I_INCOMPLETE_CREDENTIALS) {
        if (count == 0 || status == SEC_E_INCOMPLETE_MESSAGE) {
            if (count == buffer.size()) return false;
            const size_t room = std::min(buffer.size() - count, toEndOfRecord(buffer.data(), count));
            const ssize_t n = receive(socket, buffer.data() + count, room, waiting);
            if (n <= 0) {
                if (n == 0) SetLastError(WSAECONNRESET);
                return false;
            }
            count += size_t(n);
        }
        SecBuffer in[2] = {{ULONG(count), SECBUFFER_TOKEN, buffer.data()}, {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc input{SECBUFFER_VERSION, 2, in};
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc output{SECBUFFER_VERSION, 1, &out};
        ULONG attributes = 0;
        status = table->InitializeSecurityContextA(&credential, &context, nullptr, kClientFlags, 0,
                                                   SECURITY_NATIVE_DREP, &input, 0, nullptr, &output,
                                                   &attributes, nullptr);
        if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED ||
            (status < 0 && (attributes & ISC_RET_EXTENDED_ERROR))) {
            if (!sendToken(table, socket, out, &waiting)) return false;
        }
        releaseToken(table, out);
        if (status == SEC_E_INCOMPLETE_MESSAGE) continue;
        if (status == SEC_E_OK) {
            // Records behind the server's Finished (a server that speaks first):
            // the last bytes of the input, kept for the record layer.
            if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
                if (in[1].cbBuffer > count) return false;
                surplus.assign(buffer.data() + count - in[1].cbBuffer, in[1].cbBuffer);
            }
            break;
        }
        if (status != SEC_I_CONTINUE_NEEDED) {
            SetLastError(DWORD(status));
            return false;
        }
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
            if (in[1].cbBuffer >= kIoBuffer || in[1].cbBuffer > count) return false;
            std::memmove(buffer.data(), buffer.data() + count - in[1].cbBuffer, in[1].cbBuffer);
            count = in[1].cbBuffer;
        } else {
            count = 0;
        }
    }
    return status == SEC_E_OK;
}

/// The server's chain against the trust store, and its name, under the SSL
/// policy. A TLS 1.0/1.1 connection (`legacy`: credentials that enable
/// those versions) lets 1024-bit keys pass; a later version does not.
bool serverTrusted(PSecurityFunctionTableA table, CtxtHandle& context, const std::string& name, bool legacy) {
    SecPkgContext_ConnectionInfo info{};
    legacy = legacy &&
             table->QueryContextAttributesA(&context, SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK &&
             (info.dwProtocol & (SP_PROT_TLS1_CLIENT | SP_PROT_TLS1_1_CLIENT));
    PCCERT_CONTEXT remote = nullptr;
    if (table->QueryContextAttributesA(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK ||
        !remote)
        return false;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    CERT_CHAIN_PARA parameters;
    bool trusted = false;
    const DWORD flags = legacy ? CERT_CHAIN_ALLOW_LEGACY_KEY_SIZES : 0;
    if (CertGetCertificateChain(nullptr, remote, nullptr, remote->hCertStore, &parameters, flags, nullptr,
                                &chain)) {
        std::u16string wideName;
        for (unsigned char c : name) wideName.push_back(char16_t(c));  // host names are ASCII
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.fdwChecks = 0;
        ssl.pwszServerName = wideName.c_str();
        CERT_CHAIN_POLICY_PARA policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS verdict;
        trusted = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict) &&
                  verdict.dwError == 0;
        if (!trusted) SetLastError(verdict.dwError);
        CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(remote);
    return trusted;
}

/// The whole client handshake; a context handle (and the records received
/// behind the handshake) on success, else none left behind.
bool clientHandshake(PSecurityFunctionTableA table, int socket, CredHandle credential,
                     const std::string& name, bool legacy, const Waiting& waiting, CtxtHandle& context,
                     std::string& surplus) {
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc output{SECBUFFER_VERSION, 1, &out};
    ULONG attributes = 0;
    const SECURITY_STATUS first = table->InitializeSecurityContextA(
        &credential, nullptr, name.c_str(), kClientFlags, 0, SECURITY_NATIVE_DREP, nullptr, 0, &context,
        &output, &attributes, nullptr);
    if (first != SEC_I_CONTINUE_NEEDED) {
        releaseToken(table, out);
        if (first == SEC_E_OK) table->DeleteSecurityContext(&context);
        SetLastError(DWORD(first));
        return false;
    }
    if (sendToken(table, socket, out, &waiting) &&
        clientLoop(table, socket, credential, context, waiting, surplus) &&
        serverTrusted(table, context, name, legacy))
        return true;
    surplus.clear();
    const DWORD error = GetLastError();
    table->DeleteSecurityContext(&context);
    SetLastError(error);
    return false;
}

/// The Python timeout of the socket object that owns descriptor `fd`, looked
/// for among the interpreter's tracked objects: its gettimeout() result (a
/// new reference), or null (no exception) when no live socket object has it.
PyObject* pythonTimeout(int fd) {
    PyObject* found = nullptr;
    PyObject* gc = PyImport_ImportModule("gc");
    PyObject* socketModule = gc ? PyImport_ImportModule("_socket") : nullptr;
    PyObject* socketType = socketModule ? PyObject_GetAttrString(socketModule, "socket") : nullptr;
    PyObject* objects =
        socketType && PyType_Check(socketType) ? PyObject_CallMethod(gc, "get_objects", nullptr) : nullptr;
    if (objects && PyList_Check(objects)) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects) && !found; ++i) {
            PyObject* candidate = PyList_GET_ITEM(objects, i);  // borrowed from the list
            if (!PyObject_TypeCheck(candidate, reinterpret_cast<PyTypeObject*>(socketType))) continue;
            PyObject* number = PyObject_CallMethod(candidate, "fileno", nullptr);
            const long value = number ? PyLong_AsLong(number) : -1;
            Py_XDECREF(number);
            if (value == fd) found = PyObject_CallMethod(candidate, "gettimeout", nullptr);
            PyErr_Clear();
        }
    }
    Py_XDECREF(objects);
    Py_XDECREF(socketType);
    Py_XDECREF(socketModule);
    Py_XDECREF(gc);
    PyErr_Clear();
    return found;
}

/// How the client handshake waits for `socket`: as it is when its descriptor
/// blocks; otherwise with poll, within the Python timeout of the socket object
/// that owns it (timeout 0, a non-blocking socket: no waiting; no socket object
/// found: waits as a blocking socket would). False with an exception set.
bool socketWaiting(int socket, Waiting* waiting) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK)) return true;  // a bad descriptor fails at its first use
    waiting->poll = true;
    PyObject* timeout = pythonTimeout(socket);
    if (timeout && timeout != Py_None) {
        const double seconds = PyFloat_AsDouble(timeout);
        if (seconds == -1.0 && PyErr_Occurred()) {
            Py_DECREF(timeout);
            return false;
        }
        waiting->nonBlocking = seconds <= 0;
        waiting->deadlineSet = true;
        waiting->deadline = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(std::max(seconds, 0.0)));
    }
    Py_XDECREF(timeout);
    return true;
}

PyObject* serverError(SECURITY_STATUS status) {
    if (status == SEC_E_ALGORITHM_MISMATCH)
        return raiseIOError("w32ssl AcceptSecurityContext SEC_E_ALGORITHM_MISMATCH(%08x)", unsigned(status));
    return raiseIOError("w32ssl AcceptSecurityContext status(%08x)", unsigned(status));
}

CredHandle credentialsOf(Handle handle) {
    auto record = lookup<CredentialsRecord>(handle, HandleKind::Credentials);
    return record ? record->handle : CredHandle{};  // an empty handle the package refuses
}

}  // namespace

W32_FUNCTION(w32ssl, AllocSecurityContext) {
    (void)self;
    if (!w32::parseArgs(args, ":AllocSecurityContext")) return nullptr;
    return newRecord(HandleKind::SecurityContext, std::make_shared<ContextRecord>());
}

W32_FUNCTION(w32ssl, DeleteThenFreeSecurityContext) {
    (void)self;
    Handle handle;
    if (!w32::parseArgs(args, "O&:DeleteThenFreeSecurityContext", handleArg, &handle)) return nullptr;
    // Closing the record deletes its security context (see ContextRecord).
    if (!HandleTable::instance().close(handle, HandleKind::SecurityContext))
        SetLastError(ERROR_INVALID_HANDLE);
    Py_RETURN_NONE;
}

W32_FUNCTION(w32ssl, Win32PerformClientHandshake) {
    (void)self;
    int socket;
    Handle credentials;
    std::string name;
    if (!w32::parseArgs(args, "iO&O&:Win32PerformClientHandshake", &socket, handleArg, &credentials, textArg,
                        &name))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    auto cred = lookup<CredentialsRecord>(credentials, HandleKind::Credentials);
    if (!table || !cred) Py_RETURN_NONE;
    Waiting waiting;
    if (!socketWaiting(socket, &waiting)) return nullptr;
    CtxtHandle context;
    std::string surplus;
    bool ok;
    Py_BEGIN_ALLOW_THREADS ok =
        clientHandshake(table, socket, cred->handle, name, cred->legacyProtocols, waiting, context, surplus);
    Py_END_ALLOW_THREADS if (!ok) Py_RETURN_NONE;
    auto record = std::make_shared<ContextRecord>();
    record->handle = context;
    record->pending = std::move(surplus);
    return newRecord(HandleKind::SecurityContext, std::move(record));
}

W32_FUNCTION(w32ssl, PerformServerHandShake) {
    (void)self;
    Handle credentials, contextHandle;
    Py_buffer received;
    if (!w32::parseArgs(args, "O&O&s*:PerformServerHandShake", handleArg, &credentials, handleArg,
                        &contextHandle, &received))
        return nullptr;
    const size_t length = size_t(received.len);
    std::vector<char> in(kIoBuffer);
    if (length <= kIoBuffer) std::memcpy(in.data(), received.buf, length);
    PyBuffer_Release(&received);
    if (length > kIoBuffer) return raiseIOError("w32ssl PerformServerHandShake: input too big");
    PSecurityFunctionTableA table = functions();
    if (!table) return raiseIOError("w32ssl PerformServerHandShake: security library not loaded");
    CredHandle credential = credentialsOf(credentials);
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    if (!context) return serverError(SEC_E_INVALID_HANDLE);

    std::vector<char> out(kIoBuffer);
    size_t count = length, produced = 0;
    SECURITY_STATUS status;
    for (;;) {
        SecBuffer inputBuffers[2] = {{ULONG(count), SECBUFFER_TOKEN, in.data()},
                                     {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc input{SECBUFFER_VERSION, 2, inputBuffers};
        SecBuffer token{ULONG(out.size()), SECBUFFER_TOKEN, out.data()};
        SecBufferDesc output{SECBUFFER_VERSION, 1, &token};
        ULONG attributes = 0;
        const bool first = context->empty();
        status = table->AcceptSecurityContext(&credential, first ? nullptr : &context->handle, &input,
                                              kServerFlags, SECURITY_NATIVE_DREP, &context->handle, &output,
                                              &attributes, nullptr);
        produced = (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED ||
                    (status < 0 && (attributes & ASC_RET_EXTENDED_ERROR)))
                       ? token.cbBuffer
                       : 0;
        if (status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
            const SecBuffer& extra = inputBuffers[1];
            if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= count) {
                std::memmove(in.data(), in.data() + count - extra.cbBuffer, extra.cbBuffer);
                count = extra.cbBuffer;
            } else {
                count = 0;
            }
        }
        if (produced || status != SEC_I_CONTINUE_NEEDED) break;
    }
    if (status < 0 && status != SEC_E_INCOMPLETE_MESSAGE) return serverError(status);
    return Py_BuildValue("(ly#y#)", long(status), in.data(), Py_ssize_t(count), out.data(),
                         Py_ssize_t(produced));
}

W32_FUNCTION(w32ssl, Win32DisconnectFromServer) {
    (void)self;
    int socket;
    Handle credentials, contextHandle;
    if (!w32::parseArgs(args, "iO&O&:Win32DisconnectFromServer", &socket, handleArg, &credentials, handleArg,
                        &contextHandle))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    if (!table) return PyLong_FromLong(SEC_E_SECPKG_NOT_FOUND);
    CredHandle credential = credentialsOf(credentials);
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    if (!context) return PyLong_FromLong(SEC_E_INVALID_HANDLE);
    long result;
    Py_BEGIN_ALLOW_THREADS DWORD shutdown = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
    SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
    SECURITY_STATUS status = table->ApplyControlToken(&context->handle, &controlDesc);
    if (status == SEC_E_OK) {
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc output{SECBUFFER_VERSION, 1, &out};
        ULONG attributes = 0;
        status = table->InitializeSecurityContextA(&credential, &context->handle, nullptr, kClientFlags, 0,
                                                   SECURITY_NATIVE_DREP, nullptr, 0, &context->handle,
                                                   &output, &attributes, nullptr);
        if (status >= 0 && !sendToken(table, socket, out)) status = SECURITY_STATUS(GetLastError());
        releaseToken(table, out);
    }
    result = status;
    Py_END_ALLOW_THREADS return PyLong_FromLong(result);
}

W32_FUNCTION(w32ssl, GetServerSSLClosureMessage) {
    (void)self;
    Handle credentials, contextHandle;
    if (!w32::parseArgs(args, "O&O&:GetServerSSLClosureMessage", handleArg, &credentials, handleArg,
                        &contextHandle))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    if (!table) return raiseIOError("w32ssl GetServerSSLClosureMessage: security library not loaded");
    CredHandle credential = credentialsOf(credentials);
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    if (!context)
        return raiseIOError("w32ssl GetServerSSLClosureMessage status(%08x)", unsigned(SEC_E_INVALID_HANDLE));
    DWORD shutdown = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
    SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
    SECURITY_STATUS status = table->ApplyControlToken(&context->handle, &controlDesc);
    if (status < 0) return raiseIOError("w32ssl GetServerSSLClosureMessage status(%08x)", unsigned(status));
    std::vector<char> out(kIoBuffer);
    SecBuffer token{ULONG(out.size()), SECBUFFER_TOKEN, out.data()};
    SecBufferDesc output{SECBUFFER_VERSION, 1, &token};
    ULONG attributes = 0;
    status = table->AcceptSecurityContext(&credential, &context->handle, nullptr, kServerFlags,
                                          SECURITY_NATIVE_DREP, nullptr, &output, &attributes, nullptr);
    if (status < 0) return raiseIOError("w32ssl GetServerSSLClosureMessage status(%08x)", unsigned(status));
    return PyBytes_FromStringAndSize(out.data(), Py_ssize_t(token.cbBuffer));
}

W32_FUNCTION(w32ssl, GetSSLConnectionParameter) {
    (void)self;
    Handle contextHandle;
    std::int32_t selector;
    if (!w32::parseArgs(args, "O&O&:GetSSLConnectionParameter", handleArg, &contextHandle, int32Arg,
                        &selector))
        return nullptr;
    PSecurityFunctionTableA table = functions();
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    SecPkgContext_ConnectionInfo info;
    if (!table || !context ||
        table->QueryContextAttributesA(&context->handle, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
        return PyLong_FromLong(-1);
    switch (selector) {
        case 0: return PyLong_FromLong(long(std::int32_t(info.dwProtocol)));
        case 1: return PyLong_FromLong(long(info.aiCipher));
        case 2: return PyLong_FromLong(long(info.dwCipherStrength));
        case 3: return PyLong_FromLong(long(info.aiHash));
        case 4: return PyLong_FromLong(long(info.dwHashStrength));
        default: return PyLong_FromLong(-1);
    }
}
