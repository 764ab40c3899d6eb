// The frame shared by _w32 and _w32ssl (see frame.h).
#include "w32/frame.h"

#include <cstring>

#include "winapi/base.h"

namespace w32 {
namespace {

const char kHexDigits[] = "0123456789abcdef";

/// The value of one lower-case hexadecimal digit, or -1.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The global-variable object: holds nothing, prints as "<Global variables>".
PyObject* globalVariablesRepr(PyObject*) { return PyUnicode_FromString("<Global variables>"); }

PyType_Slot globalVariablesSlots[] = {
    {Py_tp_repr, reinterpret_cast<void*>(globalVariablesRepr)},
    {Py_tp_str, reinterpret_cast<void*>(globalVariablesRepr)},
    {0, nullptr},
};
PyType_Spec globalVariablesSpec = {"swigvarlink", sizeof(PyObject), 0, Py_TPFLAGS_DEFAULT,
                                   globalVariablesSlots};

PyObject* thisName() {
    static PyObject* name = PyUnicode_InternFromString("this");
    return name;
}

int failPointer() {
    PyErr_SetString(PyExc_TypeError, "Expected a pointer");
    return 0;
}

/// The bytes of a pointer string (str as UTF-8, or bytes); false if neither.
bool pointerText(PyObject* object, const char** text, Py_ssize_t* length) {
    if (PyUnicode_Check(object)) {
        *text = PyUnicode_AsUTF8AndSize(object, length);
        if (!*text) PyErr_Clear();
        return *text != nullptr;
    }
    if (PyBytes_Check(object)) {
        *text = PyBytes_AS_STRING(object);
        *length = PyBytes_GET_SIZE(object);
        return true;
    }
    return false;
}

[[gnu::cold, gnu::noinline]] void refuseNulText() {
    PyErr_SetString(PyExc_TypeError, "expected a string without null bytes");
}

/// Takes text for a C string argument. Text with a NUL inside would reach the
/// system cut short ("a\0b" naming "a"), so it is refused, as the tuple
/// parser's "s" refuses it: TypeError, false.
bool assignText(const char* data, Py_ssize_t length, std::string* s) {
    if (std::memchr(data, '\0', size_t(length))) {
        refuseNulText();
        return false;
    }
    s->assign(data, size_t(length));
    return true;
}

}  // namespace

PyObject* createModule(PyModuleDef* def, FrameState& state) {
    if (!state.globalVariables) {
        PyObject* type = PyType_FromSpec(&globalVariablesSpec);
        if (!type) return nullptr;
        state.globalVariables = PyObject_CallNoArgs(type);
        Py_DECREF(type);
        if (!state.globalVariables) return nullptr;
    }
    PyObject* module = PyModule_Create(def);
    if (!module) return nullptr;
    // The pointer type "_p_void" ("void *") carries no Python class: pointer
    // results stay plain strings, so registering it only marks it as known.
    state.pointerTypeRegistered = true;
    return module;
}

ParseState* currentParse = nullptr;

int countedConverter(PyObject* object, void* out) {
    ParseState& state = *currentParse;  // a nested parse puts it back before it returns
    const int ok = state.converters[state.calls++](object, out);
    state.refused = !ok;
    return ok;
}

void nameRefusedArgument(PyObject* args, const char* format, const ParseState& state) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError) || !PyTuple_Check(args)) return;
    // The argument of each unit of the format, and which of them refused.
    const char* end = std::strpbrk(format, ":;");
    int position = 0, converters = 0, refused = 0;
    for (const char* f = format; f != (end ? end : format + std::strlen(format)) && !refused; ++f) {
        if (*f == '|') continue;
        ++position;
        if (*f == 'O' && f[1] == '&') {
            ++f;
            if (++converters == state.calls && state.refused) refused = position;
        } else if (f[1] == '*' || f[1] == '#') {  // a buffer, or text with its length
            ++f;
        } else if (*f == 'i' && converters == state.calls && !state.refused &&
                   position <= PyTuple_GET_SIZE(args) &&
                   !PyIndex_Check(PyTuple_GET_ITEM(args, position - 1))) {
            refused = position;
        }
    }
    if (refused && end && *end == ':') nameArgument(end + 1, refused);
}

void nameArgument(const char* function, int position) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    if (text && PyUnicode_CompareWithASCIIString(text, "Expected a pointer") != 0) {
        PyErr_Format(PyExc_TypeError, "%s() argument %d: %U", function, position, text);
        Py_DECREF(text);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return;
    }
    Py_XDECREF(text);
    PyErr_Restore(type, value, traceback);
}

PyObject* encodePointer(win::Handle handle) {
    if (!handle) Py_RETURN_NONE;
    char text[1 + 8 + 7 + 1];
    char* p = text;
    *p++ = '_';
    for (int i = 0; i < 4; ++i) {  // memory order: least significant byte first
        const unsigned byte = (handle >> (8 * i)) & 0xff;
        *p++ = kHexDigits[byte >> 4];
        *p++ = kHexDigits[byte & 0xf];
    }
    std::memcpy(p, "_p_void", 8);
    return PyUnicode_FromStringAndSize(text, sizeof text - 1);
}

bool decodePointer(PyObject* object, win::Handle* handle) {
    if (object == Py_None) {
        *handle = 0;
        return true;
    }
    PyObject* holder = nullptr;  // owned `this` attribute, if one was taken
    const char* text = nullptr;
    Py_ssize_t length = 0;
    bool ok = pointerText(object, &text, &length);
    if (!ok) {
        holder = PyObject_GetAttr(object, thisName());
        if (!holder) {
            PyErr_Clear();
            return failPointer();
        }
        ok = pointerText(holder, &text, &length);
    }
    if (ok && length > 0 && text[0] == '_') {
        if (length < 9) {
            ok = false;
        } else {
            // A bad high digit keeps the previous byte's value; a bad low digit adds nothing.
            std::uint32_t value = 0;
            unsigned previous = 0;
            for (int i = 0; i < 4; ++i) {
                const int high = digitValue(text[1 + 2 * i]);
                const int low = digitValue(text[2 + 2 * i]);
                unsigned byte = high < 0 ? previous : unsigned(high) << 4;
                if (low >= 0) byte |= unsigned(low);
                value |= std::uint32_t(byte & 0xff) << (8 * i);
                previous = byte & 0xff;
            }
            *handle = value;
        }
    } else if (ok) {
        ok = length == 4 && std::memcmp(text, "NULL", 4) == 0;
        if (ok) *handle = 0;
    }
    Py_XDECREF(holder);
    return ok || failPointer();
}

int handleArg(PyObject* object, void* out) {
    return decodePointer(object, static_cast<win::Handle*>(out)) ? 1 : 0;
}

int int32Arg(PyObject* object, void* out) {
    if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object)) {
        PyErr_Format(PyExc_TypeError, "an integer is required (got type %.200s)", Py_TYPE(object)->tp_name);
        return 0;
    }
    long long value;
    if (PyFloat_Check(object)) {
        const double d = PyFloat_AS_DOUBLE(object);
        if (!(d > -2147483649.0 && d < 4294967296.0)) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
            return 0;
        }
        value = (long long)d;
    } else {
        PyObject* number = PyNumber_Index(object);
        if (!number) {
            if (!PyErr_ExceptionMatches(PyExc_TypeError) || !Py_TYPE(object)->tp_as_number ||
                !Py_TYPE(object)->tp_as_number->nb_int)
                return 0;
            PyErr_Clear();
            number = PyNumber_Long(object);
            if (!number) return 0;
        }
        value = PyLong_AsLongLong(number);
        Py_DECREF(number);
        if (value == -1 && PyErr_Occurred()) return 0;
    }
    if (value < -2147483648LL || value > 4294967295LL) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
        return 0;
    }
    *static_cast<std::int32_t*>(out) = std::int32_t(std::uint32_t(value));
    return 1;
}

int textArg(PyObject* object, void* out) {
    auto* s = static_cast<std::string*>(out);
    if (PyUnicode_Check(object)) {
        PyObject* encoded = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
        if (!encoded) return 0;
        const bool whole = assignText(PyBytes_AS_STRING(encoded), PyBytes_GET_SIZE(encoded), s);
        Py_DECREF(encoded);
        return whole ? 1 : 0;
    }
    if (PyBytes_Check(object))
        return assignText(PyBytes_AS_STRING(object), PyBytes_GET_SIZE(object), s) ? 1 : 0;
    PyErr_Format(PyExc_TypeError, "expected str or bytes, not %.200s", Py_TYPE(object)->tp_name);
    return 0;
}

int optionalTextArg(PyObject* object, void* out) {
    auto* s = static_cast<std::optional<std::string>*>(out);
    if (object == Py_None) {
        s->reset();
        return 1;
    }
    std::string text;
    if (!textArg(object, &text)) return 0;
    *s = std::move(text);
    return 1;
}

int bytesArg(PyObject* object, void* out) {
    auto* s = static_cast<std::string*>(out);
    if (PyUnicode_Check(object)) {
        Py_ssize_t length;
        const char* data = PyUnicode_AsUTF8AndSize(object, &length);
        if (!data) return 0;
        s->assign(data, size_t(length));
        return 1;
    }
    Py_buffer view;
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "expected str or a bytes-like object, not %.200s",
                     Py_TYPE(object)->tp_name);
        return 0;
    }
    s->assign(static_cast<const char*>(view.buf), size_t(view.len));
    PyBuffer_Release(&view);
    return 1;
}

PyObject* notImplemented() {
    win::SetLastError(win::ERROR_CALL_NOT_IMPLEMENTED);
    Py_RETURN_NONE;
}

}  // namespace w32
