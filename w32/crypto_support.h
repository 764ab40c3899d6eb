// Helpers of _w32's cryptography functions: held argument buffers, the
// diagnostic lines, and integer results in the module's conventions.
#pragma once

#include "w32/frame.h"

#include <cstdint>

namespace w32crypto {

/// A buffer taken by "s*", "z*" or "w*", released when it goes out of scope.
/// (After a failed parse the interpreter has already released it and cleared obj.)
struct Buffer {
    Py_buffer view{};
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (view.obj) PyBuffer_Release(&view);
    }
    bool given() const { return view.buf != nullptr; }
    Py_ssize_t size() const { return view.len; }
    unsigned char* data() const { return static_cast<unsigned char*>(view.buf); }
};

/// Prints a diagnostic line through sys.stdout and flushes it, so it keeps its
/// place among the application's own output. printf-style format.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Argument `position` of `function`, an integer converted as the frame
/// converts "O" numbers; false with the exception set, naming both.
inline bool intArg(PyObject* object, std::uint32_t* out, const char* function, int position) {
    std::int32_t value;
    if (!w32::int32Arg(object, &value)) {
        w32::nameArgument(function, position);
        return false;
    }
    *out = std::uint32_t(value);
    return true;
}

/// A 32-bit result as Python sees it on the original system: signed.
inline PyObject* dwordResult(std::uint32_t value) { return PyLong_FromLong(long(std::int32_t(value))); }
/// A provider or key handle: always a positive integer.
inline PyObject* handleResult(std::uint32_t handle) { return PyLong_FromUnsignedLong(handle); }

}  // namespace w32crypto
