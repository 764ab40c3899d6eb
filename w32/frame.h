/*
 * The frame shared by _w32 and _w32ssl: module creation, the pointer strings
 * that carry native handles, and the argument converters every function uses.
 *
 * Overview
 *   Both modules are flat tables of positional functions. Native handles reach
 *   Python as pointer strings "_xxxxxxxx_p_void" (the handle's four bytes in
 *   memory order) or None; integers, text and byte strings are converted by the
 *   converters below, used with PyArg_ParseTuple's "O&" so that the name after
 *   ":" in a format is still the one argument errors report.
 *
 * Implementation
 *   Handles are 32-bit values of win::HandleTable, so the four bytes of the
 *   string are the whole handle and never an address. Decoding follows the
 *   module's historical digit rules exactly (see decodePointer).
 *
 * Life cycle
 *   The global-variable object and the pointer type record are made once per
 *   module per process and kept until exit; the module object is made at each
 *   initialisation.
 *
 * Concurrency
 *   Everything here runs with the interpreter lock held.
 */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include "winapi/handles.h"

namespace w32 {

/// Per-module state of the frame: each module keeps its own copy.
struct FrameState {
    PyObject* globalVariables = nullptr;  // the "swigvarlink" object, never in the module dict
    bool pointerTypeRegistered = false;
};

/// Creates the module in the frame's order: global-variable object (once),
/// module, dictionary, pointer type (once), constants (none).
PyObject* createModule(PyModuleDef* def, FrameState& state);

/// The pointer string of a handle; None for the null handle. New reference.
PyObject* encodePointer(win::Handle handle);
/// Decodes a pointer argument; false with TypeError "Expected a pointer" set.
bool decodePointer(PyObject* object, win::Handle* handle);

// Converters for "O&". Each returns 1 on success, 0 with an exception set.

/// A handle given as a pointer string, an object whose `this` is one, None or "NULL".
int handleArg(PyObject* object, void* handleOut /* win::Handle* */);
/// An integer (int, bool, float truncated, __index__/__int__; never str), kept as
/// 32-bit C: values up to 2**32-1 wrap to their signed form.
int int32Arg(PyObject* object, void* out /* std::int32_t* */);
/// Text: str (UTF-8, surrogateescape) or bytes. Text holding a NUL byte is
/// refused with TypeError (the system would see it cut at the NUL).
int textArg(PyObject* object, void* out /* std::string* */);
/// Text or None (None gives an empty optional).
int optionalTextArg(PyObject* object, void* out /* std::optional<std::string>* */);
/// A byte string with its length: bytes-like objects as they are, str as UTF-8.
int bytesArg(PyObject* object, void* out /* std::string* */);

/// The state of one parseArgs call: the converters of its "O&" units, in
/// order, and how far the conversion got.
struct ParseState {
    using Converter = int (*)(PyObject*, void*);
    static constexpr int kMaxConverters = 16;
    Converter converters[kMaxConverters];
    int count = 0;         // converters given
    int calls = 0;         // converters called so far
    bool refused = false;  // the last one called refused its argument
};

/// The innermost parseArgs call under way (a converter may run Python code that
/// parses the arguments of another call).
extern ParseState* currentParse;

/// Calls the next converter of the current parse, noting whether it refused.
int countedConverter(PyObject* object, void* out);

template <class T>
void noteConverter(T, ParseState&) {}
inline void noteConverter(ParseState::Converter converter, ParseState& state) {
    state.converters[state.count++] = converter;
}
template <class T>
T countedArgument(T value) {
    return value;
}
inline ParseState::Converter countedArgument(ParseState::Converter) { return countedConverter; }

/// Names the function (the format's name after ':') and the argument in the
/// TypeError of a failed parse (see nameArgument).
void nameRefusedArgument(PyObject* args, const char* format, const ParseState& state);

/// Gives the TypeError being raised for argument `position` (from 1) of
/// `function` as "function() argument N: ..." (the pointer decoding's own
/// message stays as it is).
void nameArgument(const char* function, int position);

/// PyArg_ParseTuple, whose TypeErrors name the function and the argument
/// (those of the "O&" converters and of "i" say neither by themselves).
template <class... T>
bool parseArgs(PyObject* args, const char* format, T... out) {
    static_assert((0 + ... + std::is_same_v<T, ParseState::Converter>) <= ParseState::kMaxConverters);
    ParseState state;
    // The converters in the order of the format (a braced list is evaluated
    // left to right; the arguments of a call are not).
    (void)std::initializer_list<int>{(noteConverter(out, state), 0)...};
    ParseState* outer = currentParse;
    currentParse = &state;
    const bool ok = PyArg_ParseTuple(args, format, countedArgument(out)...);
    currentParse = outer;
    if (!ok) nameRefusedArgument(args, format, state);
    return ok;
}

/// Result of a function whose implementation has not landed: None, with the
/// thread's last error ERROR_CALL_NOT_IMPLEMENTED.
PyObject* notImplemented();

}  // namespace w32

/// Declares a module function with the signature of the tables.
#define W32_FUNCTION(prefix, name) extern "C" PyObject* prefix##_##name(PyObject* self, PyObject* args)
/// Defines a module function that is not built yet (see notImplemented).
#define W32_PENDING(prefix, name)     \
    W32_FUNCTION(prefix, name) {      \
        (void)self;                   \
        (void)args;                   \
        return w32::notImplemented(); \
    }
