// Diagnostic lines of _w32's cryptography functions (see crypto_support.h).
#include "w32/crypto_support.h"

#include <cstdarg>
#include <cstdio>

namespace w32crypto {

void say(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* out = PySys_GetObject("stdout");  // borrowed
    if (!out || out == Py_None) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    } else {
        PyObject* r = PyObject_CallMethod(out, "write", "s", text);
        Py_XDECREF(r);
        if (r) r = PyObject_CallMethod(out, "flush", nullptr);
        Py_XDECREF(r);
        PyErr_Clear();  // a broken stdout must not turn a result into an exception
    }
    PyErr_Restore(type, value, traceback);
}

}  // namespace w32crypto
