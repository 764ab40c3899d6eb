// _w32 window, device-context and message-box functions. Window handles are
// X11 window ids, carried as pointer strings like every other handle.
#include "w32/frame.h"
#include "winapi/messagebox.h"
#include "winapi/window.h"
#include "winapi/window_icon.h"

using namespace win;

namespace {
constexpr LONG kShowAndActivate = -5;  // no value of the system call: selects show-and-activate
}

W32_FUNCTION(w32, GetWindowLong) {
    (void)self;
    win::Handle window;
    int index;
    if (!w32::parseArgs(args, "O&i:GetWindowLong", w32::handleArg, &window, &index)) return nullptr;
    return PyLong_FromLong(GetWindowLongA(window, index));
}

W32_FUNCTION(w32, MessageBox) {
    (void)self;
    win::Handle owner;
    std::string text, caption;
    std::int32_t type;
    if (!w32::parseArgs(args, "O&O&O&O&:MessageBox", w32::handleArg, &owner, w32::textArg, &text,
                        w32::textArg, &caption, w32::int32Arg, &type))
        return nullptr;
    int result;
    // The box's modal loop dispatches the application's events, whose
    // handlers take the interpreter lock: it must not be held meanwhile.
    Py_BEGIN_ALLOW_THREADS result = MessageBoxA(owner, text.c_str(), caption.c_str(), UINT(type));
    Py_END_ALLOW_THREADS return PyLong_FromLong(result);
}

W32_FUNCTION(w32, AttachThreadInput) {
    (void)self;
    std::int32_t a, b, attach;
    if (!w32::parseArgs(args, "O&O&O&:AttachThreadInput", w32::int32Arg, &a, w32::int32Arg, &b, w32::int32Arg,
                        &attach))
        return nullptr;
    return PyLong_FromLong(win::AttachThreadInput(DWORD(a), DWORD(b), attach));
}

W32_FUNCTION(w32, GetDesktopWindow) {
    (void)self;
    if (!w32::parseArgs(args, ":GetDesktopWindow")) return nullptr;
    return w32::encodePointer(win::GetDesktopWindow());
}

W32_FUNCTION(w32, GetForegroundWindow) {
    (void)self;
    if (!w32::parseArgs(args, ":GetForegroundWindow")) return nullptr;
    return w32::encodePointer(win::GetForegroundWindow());
}

W32_FUNCTION(w32, Win32GetActiveWindow) {
    (void)self;
    if (!w32::parseArgs(args, ":Win32GetActiveWindow")) return nullptr;
    return w32::encodePointer(win::GetActiveWindow());
}

W32_FUNCTION(w32, GetWindowDC) {
    (void)self;
    win::Handle window;
    if (!w32::parseArgs(args, "O&:GetWindowDC", w32::handleArg, &window)) return nullptr;
    return w32::encodePointer(win::GetWindowDC(window));
}

W32_FUNCTION(w32, GetDeviceCaps) {
    (void)self;
    win::Handle dc;
    std::int32_t index;
    if (!w32::parseArgs(args, "O&O&:GetDeviceCaps", w32::handleArg, &dc, w32::int32Arg, &index))
        return nullptr;
    return PyLong_FromLong(win::GetDeviceCaps(dc, index));
}

W32_FUNCTION(w32, SendMessageWin32BigIcon) {
    (void)self;
    win::Handle window;
    std::string path;
    if (!w32::parseArgs(args, "O&O&:SendMessageWin32BigIcon", w32::handleArg, &window, w32::textArg, &path))
        return nullptr;
    BigIcon icon;
    if (!LoadBigIcon(path.c_str(), &icon)) Py_RETURN_NONE;  // nothing extracted: the window keeps its icon
    Py_BEGIN_ALLOW_THREADS SetWindowIcon(window, icon.width, icon.height, icon.argb.data());
    Py_END_ALLOW_THREADS Py_RETURN_NONE;
}

W32_FUNCTION(w32, Win32GetWindowThreadProcessId) {
    (void)self;
    win::Handle window;
    if (!w32::parseArgs(args, "O&:Win32GetWindowThreadProcessId", w32::handleArg, &window)) return nullptr;
    return PyLong_FromLong(LONG(win::GetWindowThreadProcessId(window, nullptr)));
}

W32_FUNCTION(w32, Win32SetWindowPos) {
    (void)self;
    win::Handle window;
    std::int32_t after;
    int x, y, cx, cy, flags;
    if (!w32::parseArgs(args, "O&O&iiiii:Win32SetWindowPos", w32::handleArg, &window, w32::int32Arg, &after,
                        &x, &y, &cx, &cy, &flags))
        return nullptr;
    BOOL ok;
    Py_BEGIN_ALLOW_THREADS if (after == kShowAndActivate && flags == 0) {
        ShowWindow(window, SW_SHOWNORMAL);
        ok = SetForegroundWindow(window);
    }
    else {
        ok = SetWindowPos(window, after, x, y, cx, cy, UINT(flags));
    }
    Py_END_ALLOW_THREADS return PyLong_FromLong(ok ? 1 : 0);
}

W32_FUNCTION(w32, Win32FlashWindow) {
    (void)self;
    win::Handle window;
    std::int32_t invert;
    if (!w32::parseArgs(args, "O&O&:Win32FlashWindow", w32::handleArg, &window, w32::int32Arg, &invert))
        return nullptr;
    BOOL was;
    Py_BEGIN_ALLOW_THREADS was = FlashWindow(window, invert);
    Py_END_ALLOW_THREADS return PyLong_FromLong(was ? 1 : 0);
}

static PyObject* findWindow(PyObject* args, const char* format, bool byCaption) {
    std::string name;
    if (!w32::parseArgs(args, format, w32::textArg, &name)) return nullptr;
    HWND found;
    Py_BEGIN_ALLOW_THREADS found =
        byCaption ? FindWindowA(nullptr, name.c_str()) : FindWindowA(name.c_str(), nullptr);
    Py_END_ALLOW_THREADS return w32::encodePointer(found);
}

W32_FUNCTION(w32, Win32FindWindow) {
    (void)self;
    return findWindow(args, "O&:Win32FindWindow", false);
}

W32_FUNCTION(w32, Win32FindWindowByCaption) {
    (void)self;
    return findWindow(args, "O&:Win32FindWindowByCaption", true);
}

W32_FUNCTION(w32, GetWindowRect) {
    (void)self;
    win::Handle window;
    if (!w32::parseArgs(args, "O&:PyGetWindowRect", w32::handleArg, &window)) return nullptr;
    RECT r;
    if (!win::GetWindowRect(window, &r)) Py_RETURN_NONE;  // a window the display does not know
    return Py_BuildValue("(iiii)", int(r.left), int(r.top), int(r.right), int(r.bottom));
}
