/*
 * _w32ssl records: stream sizes, crypto buffers, record encryption and
 * decryption.
 *
 * Overview
 *   EncryptSchannelData cuts the plaintext into chunks of at most the maximum
 *   message size and has the package write one record per chunk into the
 *   crypto buffer; DecryptSchannelData appends received bytes to its crypto
 *   buffer and decrypts whole records in place, one per package call.
 *
 * Implementation
 *   Decryption never loses plaintext: when a record fails after others in the
 *   same call gave plaintext, that plaintext is returned and the failing
 *   record stays at the front of the buffer; the package remembers why it
 *   stopped (closed, renegotiation asked, failed), so the next call reports
 *   it without decrypting anything again. The peer's close_notify gives None,
 *   so an orderly close is told apart from "no whole record yet" ("").
 *   Records the client handshake received behind the handshake (kept in the
 *   context record) are queued in front of the first call's input; while the
 *   queue holds anything, or the buffer has no room for the input, input
 *   joins the queue and the buffer is refilled from it as records are
 *   consumed, so no call refuses input the caller has read. A record whose
 *   plaintext might overflow the output area is left whole in the buffer for
 *   the next call.
 *
 * Concurrency
 *   Every EncryptMessage and DecryptMessage runs under the module's record
 *   lock; the interpreter lock stays held throughout.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "w32ssl/state.h"

using namespace win;
using w32::handleArg;
using namespace w32ssl;

namespace {

constexpr size_t kMaxInput = 65536;
constexpr size_t kOutputArea = 65536;
constexpr std::uint64_t kFullRecord = 16384;      // TLS's largest record plaintext
constexpr std::uint64_t kPlainTextMargin = 2048;  // capacity less the plaintext limit

PyObject* recordError(const char* function, long code) {
    return raiseIOError("w32ssl %s error (%08x, %08x)", function, unsigned(GetLastError()), unsigned(code));
}

std::shared_ptr<CryptoBuffer> bufferArg(PyObject* args, const char* format) {
    Handle handle;
    if (!w32::parseArgs(args, format, handleArg, &handle)) return nullptr;
    auto buffer = lookup<CryptoBuffer>(handle, HandleKind::CryptoBuffer);
    if (!buffer) PyErr_Clear();
    return buffer;
}

}  // namespace

W32_FUNCTION(w32ssl, GetSSLStreamSizes) {
    (void)self;
    Handle contextHandle;
    if (!w32::parseArgs(args, "O&:GetSSLStreamSizes", handleArg, &contextHandle)) return nullptr;
    PSecurityFunctionTableA table = functions();
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    if (!table || !context) Py_RETURN_NONE;
    auto record = std::make_shared<StreamSizesRecord>();
    const SECURITY_STATUS status =
        table->QueryContextAttributesA(&context->handle, SECPKG_ATTR_STREAM_SIZES, &record->sizes);
    if (status != SEC_E_OK) {
        SetLastError(DWORD(status));
        Py_RETURN_NONE;
    }
    return newRecord(HandleKind::StreamSizes, std::move(record));
}

W32_FUNCTION(w32ssl, FreeSSLStreamSizes) {
    (void)self;
    Handle handle;
    if (!w32::parseArgs(args, "O&:FreeSSLStreamSizes", handleArg, &handle)) return nullptr;
    if (!HandleTable::instance().close(handle, HandleKind::StreamSizes)) SetLastError(ERROR_INVALID_HANDLE);
    Py_RETURN_NONE;
}

W32_FUNCTION(w32ssl, AllocCryptoBuffer) {
    (void)self;
    Handle contextHandle, sizesHandle;  // the context is converted, not used
    if (!w32::parseArgs(args, "O&O&:AllocCryptoBuffer", handleArg, &contextHandle, handleArg, &sizesHandle))
        return nullptr;
    auto sizes = lookup<StreamSizesRecord>(sizesHandle, HandleKind::StreamSizes);
    if (!sizes) Py_RETURN_NONE;
    // A connection whose peer asked for small records (max_fragment_length)
    // gets the capacity, and so the plaintext limit, of full-size records,
    // with room besides for the headers and trailers of the extra records.
    const SecPkgContext_StreamSizes& z = sizes->sizes;
    const std::uint64_t overhead = std::uint64_t(z.cbHeader) + z.cbTrailer;
    const std::uint64_t message = z.cbMaximumMessage;
    if (message == 0) Py_RETURN_NONE;
    const std::uint64_t capacity = 2 * (overhead + std::max(message, kFullRecord));
    const std::uint64_t records = (capacity - kPlainTextMargin + message - 1) / message;
    const std::uint64_t area = message < kFullRecord ? capacity + records * overhead : capacity;
    if (area > 0x7FFFFFFF) Py_RETURN_NONE;
    auto buffer = std::make_shared<CryptoBuffer>();
    buffer->capacity = std::uint32_t(capacity);
    buffer->area = std::uint32_t(area);
    buffer->data.reset(new (std::nothrow) unsigned char[area]);
    if (!buffer->data) Py_RETURN_NONE;
    return newRecord(HandleKind::CryptoBuffer, std::move(buffer));
}

W32_FUNCTION(w32ssl, FreeCryptoBuffer) {
    (void)self;
    Handle handle;
    if (!w32::parseArgs(args, "O&:FreeCryptoBuffer", handleArg, &handle)) return nullptr;
    if (!HandleTable::instance().close(handle, HandleKind::CryptoBuffer)) SetLastError(ERROR_INVALID_HANDLE);
    Py_RETURN_NONE;
}

// The buffer getters give -1 for a handle that is no crypto buffer.
W32_FUNCTION(w32ssl, GetCryptoBufferLength) {
    (void)self;
    auto buffer = bufferArg(args, "O&:GetCryptoBufferLength");
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(buffer ? long(buffer->length) : -1);
}

W32_FUNCTION(w32ssl, ClearCryptoBufferLength) {
    (void)self;
    auto buffer = bufferArg(args, "O&:ClearCryptoBufferLength");
    if (PyErr_Occurred()) return nullptr;
    if (buffer) buffer->length = 0;
    Py_RETURN_NONE;
}

W32_FUNCTION(w32ssl, GetMaxPlainTextInputSize) {
    (void)self;
    auto buffer = bufferArg(args, "O&:GetMaxPlainTextInputSize");
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(buffer ? long(buffer->capacity) - long(kPlainTextMargin) : -1);
}

W32_FUNCTION(w32ssl, GetMaxCipherTextInputSize) {
    (void)self;
    auto buffer = bufferArg(args, "O&:GetMaxCipherTextInputSize");
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(buffer ? long(buffer->capacity / 2) : -1);
}

W32_FUNCTION(w32ssl, EncryptSchannelData) {
    (void)self;
    Handle contextHandle, sizesHandle, bufferHandle;
    Py_buffer plain;
    if (!w32::parseArgs(args, "O&s*O&O&:EncryptedData", handleArg, &contextHandle, &plain, handleArg,
                        &sizesHandle, handleArg, &bufferHandle))
        return nullptr;
    const auto* text = static_cast<const unsigned char*>(plain.buf);
    const size_t length = size_t(plain.len);
    struct Release {
        Py_buffer* view;
        ~Release() { PyBuffer_Release(view); }
    } release{&plain};

    PSecurityFunctionTableA table = functions();
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    auto sizes = lookup<StreamSizesRecord>(sizesHandle, HandleKind::StreamSizes);
    auto buffer = lookup<CryptoBuffer>(bufferHandle, HandleKind::CryptoBuffer);
    if (!buffer || !sizes || !context) return recordError("EncryptSchannelData", SEC_E_INVALID_HANDLE);
    if (length > size_t(buffer->capacity) - kPlainTextMargin)
        return raiseIOError("w32ssl EncryptSchannelData input too big");
    if (!table) return recordError("EncryptSchannelData", SEC_E_SECPKG_NOT_FOUND);

    const SecPkgContext_StreamSizes& z = sizes->sizes;
    unsigned char* area = buffer->data.get();
    buffer->length = 0;
    for (size_t done = 0; done < length;) {
        const size_t chunk = std::min<size_t>(length - done, z.cbMaximumMessage);
        const size_t at = buffer->length;
        if (at + z.cbHeader + z.cbTrailer + chunk + 1024 >= buffer->area)
            return recordError("EncryptSchannelData", -3);
        std::memcpy(area + at + z.cbHeader, text + done, chunk);
        SecBuffer parts[4] = {
            {z.cbHeader, SECBUFFER_STREAM_HEADER, area + at},
            {ULONG(chunk), SECBUFFER_DATA, area + at + z.cbHeader},
            {z.cbTrailer, SECBUFFER_STREAM_TRAILER, area + at + z.cbHeader + chunk},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
        SECURITY_STATUS status;
        {
            std::lock_guard lock(recordLock());
            status = table->EncryptMessage(&context->handle, 0, &message, 0);
        }
        if (status < 0) {
            SetLastError(DWORD(status));
            return recordError("EncryptSchannelData", status);
        }
        buffer->length += parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer;
        done += chunk;
    }
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(area), Py_ssize_t(buffer->length));
}

W32_FUNCTION(w32ssl, DecryptSchannelData) {
    (void)self;
    Handle contextHandle, bufferHandle;
    Py_buffer received;
    if (!w32::parseArgs(args, "O&s*O&:DecryptSchannelData", handleArg, &contextHandle, &received, handleArg,
                        &bufferHandle))
        return nullptr;
    struct Release {
        Py_buffer* view;
        ~Release() { PyBuffer_Release(view); }
    } release{&received};
    const size_t incoming = size_t(received.len);
    if (incoming > kMaxInput) return raiseIOError("w32ssl DecryptSchannelData input too big");
    PSecurityFunctionTableA table = functions();
    auto context = lookup<ContextRecord>(contextHandle, HandleKind::SecurityContext);
    auto buffer = lookup<CryptoBuffer>(bufferHandle, HandleKind::CryptoBuffer);
    if (!buffer || !context) return recordError("DecryptSchannelData", SEC_E_INVALID_HANDLE);
    if (!table) return recordError("DecryptSchannelData", SEC_E_SECPKG_NOT_FOUND);
    // Records that came with the handshake go first (their ciphertext precedes
    // anything received since). While any are queued, or the buffer has no
    // room, new input queues behind them and the buffer is refilled from the
    // queue as records are consumed, so no input is ever refused.
    std::string& queue = context->pending;
    unsigned char* area = buffer->data.get();
    auto room = [&] { return size_t(buffer->capacity) - buffer->length - 1; };
    auto refill = [&] {
        const size_t n = std::min(queue.size(), room());
        std::memcpy(area + buffer->length, queue.data(), n);
        buffer->length += std::uint32_t(n);
        queue.erase(0, n);
    };
    if (queue.empty() && incoming <= room()) {
        std::memcpy(area + buffer->length, received.buf, incoming);
        buffer->length += std::uint32_t(incoming);
    } else {
        // The caller has taken these bytes off the socket: what the buffer has
        // no room for (whole records left there at the output limit, say)
        // waits in the queue instead of being refused.
        queue.append(static_cast<const char*>(received.buf), incoming);
        refill();
    }
    if (buffer->length < 3) return PyBytes_FromStringAndSize(nullptr, 0);

    // Records are decrypted where they lie; the plaintext pieces stay in place
    // until the result is built, and only the unused tail moves to the front.
    // Before the buffer is refilled, the pieces so far are copied out.
    struct Piece {
        const unsigned char* data;
        size_t size;
    };
    Piece pieces[64];
    size_t count = 0, total = 0, at = 0;
    std::string head;   // plaintext copied out before a refill
    std::string spill;  // plaintext of records beyond the piece table
    auto flush = [&] {
        for (size_t i = 0; i < count; ++i)
            head.append(reinterpret_cast<const char*>(pieces[i].data), pieces[i].size);
        head += spill;
        spill.clear();
        count = 0;
    };
    // Moves what is left to the front and tops it up from the queue; false
    // when nothing more can come in.
    auto topUp = [&] {
        if (queue.empty()) return false;
        flush();
        std::memmove(area, area + at, buffer->length - at);
        buffer->length -= std::uint32_t(at);
        at = 0;
        if (room() == 0) return false;
        refill();
        return true;
    };
    long stop = 0;
    bool closed = false;
    for (;;) {
        // A record whose plaintext might not fit the output area waits, whole,
        // for the next call rather than being decrypted and lost.
        if (total && buffer->length - at >= 5 &&
            total + (size_t(area[at + 3]) << 8 | area[at + 4]) >= kOutputArea)
            break;
        SecBuffer parts[4] = {
            {ULONG(buffer->length - at), SECBUFFER_DATA, area + at},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc message{SECBUFFER_VERSION, 4, parts};
        SECURITY_STATUS status;
        {
            std::lock_guard lock(recordLock());
            status = table->DecryptMessage(&context->handle, &message, 0, nullptr);
        }
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (topUp()) continue;
            break;
        }
        if (status == SEC_I_CONTEXT_EXPIRED) {
            // Plaintext before the close_notify comes first; the close shows at the next call.
            closed = total == 0;
            break;
        }
        if (status == SEC_E_OK) {
            const SecBuffer* data = nullptr;
            const SecBuffer* extra = nullptr;
            for (int i = 1; i < 4; ++i) {
                if (!data && parts[i].BufferType == SECBUFFER_DATA) data = &parts[i];
                if (!extra && parts[i].BufferType == SECBUFFER_EXTRA) extra = &parts[i];
            }
            if (data && data->cbBuffer) {
                if (total + data->cbBuffer >= kOutputArea) {
                    stop = -7;
                    break;
                }
                const auto* p = static_cast<const unsigned char*>(data->pvBuffer);
                if (count < std::size(pieces))
                    pieces[count++] = {p, data->cbBuffer};
                else
                    spill.append(reinterpret_cast<const char*>(p), data->cbBuffer);
                total += data->cbBuffer;
            }
            if (extra) {
                if (extra->cbBuffer >= buffer->capacity) {
                    stop = -8;
                    break;
                }
                at = size_t(static_cast<unsigned char*>(extra->pvBuffer) - area);
                continue;
            }
            at = buffer->length;
            if (topUp()) continue;
            break;
        }
        SetLastError(DWORD(status));
        stop = status == SEC_I_RENEGOTIATE ? -4 : status > 0 ? -long(status) : long(status);
        break;
    }
    // A stop after plaintext: the plaintext now, the stop at the next call.
    if (stop && total == 0) {
        std::memmove(area, area + at, buffer->length - at);
        buffer->length -= std::uint32_t(at);
        return recordError("DecryptSchannelData", stop);
    }
    PyObject* result = nullptr;
    if (!closed) {
        result = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(total));
        if (result) {
            char* out = PyBytes_AS_STRING(result);
            std::memcpy(out, head.data(), head.size());
            out += head.size();
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(out, pieces[i].data, pieces[i].size);
                out += pieces[i].size;
            }
            std::memcpy(out, spill.data(), spill.size());
        }
    }
    if (closed) {  // the alert and anything after it are dropped
        at = buffer->length;
        queue.clear();
    }
    std::memmove(area, area + at, buffer->length - at);
    buffer->length -= std::uint32_t(at);
    if (closed) Py_RETURN_NONE;
    return result;
}

W32_FUNCTION(w32ssl, SecureZeroMemory) {
    (void)self;
    Py_buffer secret;
    if (!w32::parseArgs(args, "w*:SecureZeroMemory", &secret)) return nullptr;
    explicit_bzero(secret.buf, size_t(secret.len));
    PyBuffer_Release(&secret);
    Py_RETURN_NONE;
}
