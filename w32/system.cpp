// _w32 console, system and process functions.
#include <cstring>
#include <string>

#include "w32/frame.h"
#include "winapi/console.h"
#include "winapi/locale.h"
#include "winapi/system.h"

using namespace win;

namespace {

/// Flushes a standard stream of the interpreter, ignoring any error.
void flushStream(const char* name) {
    PyObject* stream = PySys_GetObject(name);  // borrowed
    if (!stream || stream == Py_None) return;
    PyObject* r = PyObject_CallMethod(stream, "flush", nullptr);
    Py_XDECREF(r);
    PyErr_Clear();
}

/// Makes a standard stream of the interpreter write through at once.
void unbuffer(const char* name) {
    PyObject* stream = PySys_GetObject(name);  // borrowed
    if (!stream || stream == Py_None) return;
    PyObject* kwargs = Py_BuildValue("{s:O,s:O}", "line_buffering", Py_True, "write_through", Py_True);
    PyObject* method = PyObject_GetAttrString(stream, "reconfigure");
    if (method && kwargs) {
        PyObject* empty = PyTuple_New(0);
        PyObject* r = PyObject_Call(method, empty, kwargs);
        Py_XDECREF(r);
        Py_XDECREF(empty);
    }
    Py_XDECREF(method);
    Py_XDECREF(kwargs);
    PyErr_Clear();
}

bool isVoidPtr(PyObject* object) {
    const char* name = Py_TYPE(object)->tp_name;
    return std::strcmp(name, "libsip.voidptr") == 0 || std::strcmp(name, "sip.voidptr") == 0;
}

}  // namespace

W32_FUNCTION(w32, GetLastError) {
    (void)self;
    if (!w32::parseArgs(args, ":GetLastError")) return nullptr;
    return PyLong_FromLong(LONG(win::GetLastError()));
}

W32_FUNCTION(w32, Win32GetUserDefaultUILanguage) {
    (void)self;
    if (!w32::parseArgs(args, ":Win32GetUserDefaultUILanguage")) return nullptr;
    // The layer always has the language call, so the registry fallback of the
    // system's kernel library is not needed here.
    return PyLong_FromLong(GetSystemDefaultLangID());
}

W32_FUNCTION(w32, Win32AllocConsole) {
    (void)self;
    if (!w32::parseArgs(args, ":Win32AllocConsole")) return nullptr;
    flushStream("stdout");
    flushStream("stderr");
    if (!AllocConsole()) return PyLong_FromLong(0);
    for (const char* name : {"stdout", "stderr"}) unbuffer(name);
    return PyLong_FromLong(1);
}

W32_FUNCTION(w32, ExitProcess) {
    (void)self;
    std::int32_t code;
    if (!w32::parseArgs(args, "O&:ExitProcess", w32::int32Arg, &code)) return nullptr;
    flushStream("stdout");  // what the application printed is not lost
    flushStream("stderr");
    win::ExitProcess(UINT(code));
}

W32_FUNCTION(w32, Win32GetModuleHandle) {
    (void)self;
    if (!w32::parseArgs(args, ":Win32GetModuleHandle")) return nullptr;
    return w32::encodePointer(GetModuleHandleA(nullptr));
}

W32_FUNCTION(w32, IsHwndEqual) {
    (void)self;
    win::Handle a, b;
    if (!w32::parseArgs(args, "O&O&:IsHwndEqual", w32::handleArg, &a, w32::handleArg, &b)) return nullptr;
    return PyLong_FromLong(a == b ? 1 : 0);
}

W32_FUNCTION(w32, Win32GetTempPath) {
    (void)self;
    if (!w32::parseArgs(args, ":Win32GetTempPath")) return nullptr;
    char buffer[260];
    DWORD n;
    Py_BEGIN_ALLOW_THREADS n = GetTempPathA(259, buffer);
    Py_END_ALLOW_THREADS if (n == 0 || n > 259) Py_RETURN_NONE;
    return PyUnicode_DecodeFSDefaultAndSize(buffer, Py_ssize_t(n));
}

W32_FUNCTION(w32, Win32ReadPipe) {
    (void)self;
    int fd;
    if (!w32::parseArgs(args, "i:Win32ReadPipe", &fd)) return nullptr;
    char buffer[260];
    DWORD n = 0;
    BOOL ok;
    Py_BEGIN_ALLOW_THREADS ok = ReadFile(fd, buffer, 259, &n);
    Py_END_ALLOW_THREADS if (!ok) Py_RETURN_NONE;
    return PyBytes_FromStringAndSize(buffer, Py_ssize_t(strnlen(buffer, n)));
}

W32_FUNCTION(w32, Win32ConvertHwndPointerToVoidPointer) {
    (void)self;
    PyObject* object;
    if (!w32::parseArgs(args, "O:Win32ConvertHwndPointerToInteger", &object)) return nullptr;
    // Only a voidptr (or a plain int) holds an address; no other object's memory is read.
    if (!isVoidPtr(object) && !PyLong_Check(object)) {
        PyErr_Format(PyExc_TypeError, "expected sip.voidptr or int, not %.200s", Py_TYPE(object)->tp_name);
        return nullptr;
    }
    PyObject* number = PyNumber_Long(object);
    if (!number) return nullptr;
    const unsigned long long address = PyLong_AsUnsignedLongLongMask(number);
    Py_DECREF(number);
    if (PyErr_Occurred()) return nullptr;
    if (address == 0) Py_RETURN_NONE;
    if (address > 0xFFFFFFFFull) {  // window ids are 32-bit: this is no window
        SetLastError(ERROR_INVALID_HANDLE);
        Py_RETURN_NONE;
    }
    return w32::encodePointer(win::Handle(address));
}

W32_FUNCTION(w32, GetVersionEx) {
    (void)self;
    if (!w32::parseArgs(args, ":GetVersionEx")) return nullptr;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) Py_RETURN_NONE;
    return Py_BuildValue("(iiiis)", int(info.dwMajorVersion), int(info.dwMinorVersion),
                         int(info.dwBuildNumber), int(info.dwPlatformId), info.szCSDVersion);
}

W32_FUNCTION(w32, Win32GetFileTime) {
    (void)self;
    std::string path;
    if (!w32::parseArgs(args, "O&:Win32GetFileTime", w32::textArg, &path)) return nullptr;
    FILETIME c, a, w;
    if (!GetFileTimeA(path.c_str(), &c, &a, &w)) Py_RETURN_NONE;
    auto half = [](DWORD v) { return long(std::int32_t(v)); };
    return Py_BuildValue("(llllll)", half(c.dwLowDateTime), half(c.dwHighDateTime), half(a.dwLowDateTime),
                         half(a.dwHighDateTime), half(w.dwLowDateTime), half(w.dwHighDateTime));
}
