// Windows and device contexts over Xlib (see window.h).
#include "winapi/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace win {
namespace {

// Answers Win32-style window calls by talking to the X server over one shared Xlib connection. A
// public call that needs X hands its body to withDisplay, which takes displayMutex, opens the
// connection if need be, clears lastXError and runs the body. The helpers in the unnamed namespace
// expect the lock held and display non-null, and lock nothing themselves. State is read from
// window attributes and properties, while changes go out as X requests or as client messages to
// the window manager.
std::mutex displayMutex;
Display* display = nullptr;
// Set before the attempt, so a failed open is remembered too: display then stays null and later
// calls fail without trying again.
bool displayTried = false;
// Code of the latest X error since the last reset, 0 for none. Both synced() and withDisplay reset
// it.
int lastXError = 0;

// Xlib ignores the return value. A later error overwrites an earlier one, which is enough because
// synced() only asks whether the code is zero.
int recordError(Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

/// The layer's connection, opened at first use; null without a display. Call with displayMutex held.
Display* connection() {
    if (!displayTried) {
        displayTried = true;
        // Must come before the connection is opened, so that Xlib sets up its own locking for it.
        XInitThreads();
        display = XOpenDisplay(nullptr);
        if (display) XSetErrorHandler(recordError);
    }
    return display;
}

// False lets the server create a name it does not know yet, so a valid name never gives None.
Atom atom(const char* name) { return XInternAtom(display, name, False); }

/// Whether requests since the last check met no X error.
bool synced() {
    // Errors arrive asynchronously. XSync waits until the server has handled all requests sent so
    // far, so recordError has run for them before the code is tested.
    XSync(display, False);
    const bool ok = lastXError == 0;
    lastXError = 0;
    return ok;
}

/// A window property as 32-bit items (longs, as Xlib gives format-32 data).
std::vector<unsigned long> longs(Window w, const char* name, Atom type = AnyPropertyType) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Reads at most 1024 items. A property that is absent, or of another type than the one asked
    // for, yields no items and so an empty vector.
    if (XGetWindowProperty(display, w, atom(name), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return out;
}

// Returns the bytes as stored, without converting their encoding. The length is counted in 32-bit
// units, so 65536 allows up to 262144 bytes.
std::string text(Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display, w, atom(name), 0, 65536, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
}

bool hasProperty(Window w, const char* name) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // A length of 0 transfers no content, only the property's type, and that type is None exactly
    // when the window lacks the property.
    const bool found = XGetWindowProperty(display, w, atom(name), 0, 0, False, AnyPropertyType, &actual,
                                          &format, &count, &after, &data) == Success &&
                       actual != None;
    if (data) XFree(data);
    return found;
}

/// The client window below a frame (or the window itself), 0 if none.
Window clientOf(Window w, int depth = 0) {
    if (hasProperty(w, "WM_STATE")) return w;
    // Bounds the recursion: the starting window and three levels below it are tested for WM_STATE,
    // nothing deeper.
    if (depth >= 3) return 0;
    Window rootW, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display, w, &rootW, &parent, &children, &n)) {
        // XQueryTree lists children bottom to top, so counting down meets the topmost first. With
        // n = 3 the indices are 2, 1, 0, and the loop stops at the first client found.
        for (unsigned i = n; i-- > 0 && !found;) found = clientOf(children[i], depth + 1);
    }
    if (children) XFree(children);
    return found;
}

/// Top-level windows, topmost first.
std::vector<Window> topLevels() {
    std::vector<Window> out;
    Window rootW, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &rootW, &parent, &children, &n)) return out;
    for (unsigned i = n; i-- > 0;) {
        // Under a window manager that reparents, the root's child is a frame and the client sits
        // below it; otherwise the child is the client itself.
        Window c = clientOf(children[i]);
        if (!c && (hasProperty(children[i], "WM_CLASS") || hasProperty(children[i], "WM_NAME")))
            c = children[i];  // never mapped: no frame and no WM_STATE yet
        if (c) out.push_back(c);
    }
    if (children) XFree(children);
    return out;
}

// Prefers the UTF-8 title of EWMH and falls back to WM_NAME, whose bytes may be in another
// encoding.
std::string title(Window w) {
    std::string t = text(w, "_NET_WM_NAME", atom("UTF8_STRING"));
    return t.empty() ? text(w, "WM_NAME", AnyPropertyType) : t;
}

// WM_CLASS holds an instance name and a class name, and either may match. Xlib allocates both
// strings, so each is freed after the comparison, not before.
bool classMatches(Window w, const char* name) {
    XClassHint hint{};
    if (!XGetClassHint(display, w, &hint)) return false;
    const bool match = (hint.res_name && strcasecmp(hint.res_name, name) == 0) ||
                       (hint.res_class && strcasecmp(hint.res_class, name) == 0);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

bool hasState(Window w, const char* state) {
    const Atom a = atom(state);
    for (unsigned long s : longs(w, "_NET_WM_STATE", XA_ATOM))
        if (s == a) return true;
    return false;
}

// The event goes to the root with the substructure masks because the window manager listens there;
// e.xclient.window names the window meant. The fifth data item stays 0. Sending only queues the
// event, so callers must flush or synchronise afterwards.
void clientMessage(Window w, const char* type, long a0, long a1 = 0, long a2 = 0, long a3 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = a0;
    e.xclient.data.l[1] = a1;
    e.xclient.data.l[2] = a2;
    e.xclient.data.l[3] = a3;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

void setState(Window w, bool add, const char* state) {
    // In _NET_WM_STATE, 1 adds and 0 removes a state. The 0 after the atom means no second state,
    // and the final 2 marks the request as one from a pager or similar tool.
    clientMessage(w, "_NET_WM_STATE", add ? 1 : 0, long(atom(state)), 0, 2);
}

void activate(Window w) { clientMessage(w, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0); }

// A _NET_ACTIVE_WINDOW that is present but 0 is returned as it is. The input focus is consulted
// only when the property cannot be read, and may then be a window inside a top-level one.
Window activeWindow() {
    auto active = longs(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty()) return active[0];
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is a focus mode, not a window id, so it becomes 0; None is 0 already.
    return focus == PointerRoot ? 0 : focus;
}

/// Frame extents (left, right, top, bottom), zero for an undecorated window.
std::vector<unsigned long> frameExtents(Window w) {
    auto e = longs(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Guarantees four items, so callers index e[0] to e[3] without checking.
    if (e.size() != 4) e.assign(4, 0);
    return e;
}

/// The window's gravity from its size hints (north-west when it gives none).
int gravity(Window w) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, w, &hints, &supplied) && (hints.flags & PWinGravity))
        return hints.win_gravity;
    return NorthWestGravity;
}

// The protocol carries a window's position as a 16-bit signed value and its
// size as a 16-bit unsigned one, and servers and window managers refuse a
// window larger than the coordinate space: what a caller asks is brought into
// that range, as near as the window can be placed.
int xPosition(long long v) { return int(std::clamp<long long>(v, SHRT_MIN, SHRT_MAX)); }
// X refuses a width or height of 0, hence the lower bound of 1. A requested width of 5 with
// borders of 4 and 4 leaves -3, which becomes 1.
int xSize(long long v) { return int(std::clamp<long long>(v, 1, SHRT_MAX)); }
// Caps a border at 65535 before it enters signed arithmetic, so an absurd property value cannot
// overflow the sums in SetWindowPos.
long long extent(unsigned long e) { return (long long)std::min(e, 0xffffUL); }

// Asks the X server first, through the X-Resource extension, and uses _NET_WM_PID, which the
// client writes itself, only when that gives no pid. Returns 0 when neither does.
DWORD ownerPid(Window w) {
    XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    DWORD pid = 0;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count && !pid; ++i) {
            // Yields -1 for an entry that carries no pid, hence the test for a positive value.
            const pid_t p = XResGetClientPid(&values[i]);
            if (p > 0) pid = DWORD(p);
        }
        XResClientIdsDestroy(count, values);
    }
    if (!pid) {
        auto p = longs(w, "_NET_WM_PID", XA_CARDINAL);
        if (!p.empty()) pid = DWORD(p[0]);
    }
    return pid;
}

// What an HDC refers to. The window may be 0, which GetWindowDC accepts without a check.
struct DeviceContext {
    HWND window;
};

// Runs f under the lock, or returns failure when there is no display. The mutex is not recursive,
// so f must not call a function that itself goes through withDisplay, such as IsWindow; bodies use
// alive() instead. All returns in f must agree on one type, which is why the lambdas spell out
// casts like HWND(0).
template <class F>
auto withDisplay(F&& f, decltype(f()) failure) {
    std::lock_guard lock(displayMutex);
    if (!connection()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return failure;
    }
    // Drops an error recorded after an earlier call that only flushed; otherwise this call's first
    // synced() would fail for it.
    lastXError = 0;
    return f();
}

// Costs round trips to the server. It sets the last error only on failure, so callers set
// ERROR_SUCCESS themselves. A window can still vanish right after the test, which is why
// SetWindowPos synchronises again at its end.
bool alive(Window w) {
    if (!w) return false;
    XWindowAttributes a;
    const bool ok = XGetWindowAttributes(display, w, &a) != 0 && synced();
    if (!ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ok;
}

}  // namespace

bool HaveDisplay() {
    return withDisplay([] { return true; }, false);
}

HWND GetDesktopWindow() {
    return withDisplay([] { return HWND(DefaultRootWindow(display)); }, HWND(0));
}

HWND GetForegroundWindow() {
    return withDisplay(
        [] {
            // Lets a caller tell a 0 that means no active window from a 0 that means no display.
            SetLastError(ERROR_SUCCESS);
            return HWND(activeWindow());
        },
        HWND(0));
}

HWND GetActiveWindow() {
    return withDisplay(
        [] {
            const Window w = activeWindow();
            // Set before alive(), whose error must survive if the window has just gone. A window
            // of another process gives 0 with ERROR_SUCCESS.
            SetLastError(ERROR_SUCCESS);
            return w && alive(w) && ownerPid(w) == DWORD(getpid()) ? HWND(w) : HWND(0);
        },
        HWND(0));
}

HWND FindWindowA(const char* className, const char* windowName) {
    return withDisplay(
        [&] {
            // A window destroyed during the walk merely fails its property reads and so matches no
            // name. With both arguments null the topmost window is returned.
            for (Window w : topLevels()) {
                if (className && !classMatches(w, className)) continue;
                if (windowName && strcasecmp(title(w).c_str(), windowName) != 0) continue;
                SetLastError(ERROR_SUCCESS);
                return HWND(w);
            }
            SetLastError(ERROR_FILE_NOT_FOUND);
            return HWND(0);
        },
        HWND(0));
}

BOOL IsWindow(HWND window) {
    return withDisplay([&] { return alive(window) ? TRUE : FALSE; }, FALSE);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    return withDisplay(
        [&] {
            XWindowAttributes a;
            Window child;
            int x = 0, y = 0;
            // synced() comes last so that it covers both requests. On failure *rect is left
            // untouched.
            if (!window || !XGetWindowAttributes(display, window, &a) ||
                !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ||
                !synced()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            // x and y are the client area's origin on the root; the frame is added around it. A
            // client at (104, 130) of 800 by 600 with borders left 4, right 4, top 30, bottom 4
            // gives (100, 100, 908, 734).
            const auto e = frameExtents(window);
            *rect = {LONG(x - long(e[0])), LONG(y - long(e[2])), LONG(x + a.width + long(e[1])),
                     LONG(y + a.height + long(e[3]))};
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        },
        FALSE);
}

LONG GetWindowLongA(HWND window, int index) {
    return withDisplay(
        [&]() -> LONG {
            if (!alive(window)) return 0;
            // Set before the switch because 0 is also a valid answer, for instance no owner; the
            // default case replaces it with an error.
            SetLastError(ERROR_SUCCESS);
            switch (index) {
                case GWL_STYLE: {
                    XWindowAttributes a;
                    XGetWindowAttributes(display, window, &a);
                    // The overlapped bits are a fixed base, whatever the window's decoration. A
                    // mapped, maximised window gives 0x00CF0000 | 0x10000000 | 0x01000000 =
                    // 0x11CF0000.
                    LONG style = WS_OVERLAPPEDWINDOW;
                    if (a.map_state != IsUnmapped) style |= WS_VISIBLE;
                    if (hasState(window, "_NET_WM_STATE_HIDDEN")) style |= WS_MINIMIZE;
                    // EWMH keeps the two directions apart; a window maximised in just one of them
                    // does not count as WS_MAXIMIZE.
                    if (hasState(window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                        hasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ"))
                        style |= WS_MAXIMIZE;
                    return style;
                }
                case GWL_EXSTYLE: return hasState(window, "_NET_WM_STATE_ABOVE") ? WS_EX_TOPMOST : 0;
                case GWL_HWNDPARENT: {
                    Window owner = 0;
                    // Leaves owner at 0 when the window has no such hint.
                    XGetTransientForHint(display, window, &owner);
                    return LONG(owner);
                }
                default: SetLastError(ERROR_INVALID_INDEX); return 0;
            }
        },
        LONG(0));
}

BOOL ShowWindow(HWND window, int) {
    return withDisplay(
        [&] {
            if (!alive(window)) return FALSE;
            XWindowAttributes a;
            XGetWindowAttributes(display, window, &a);
            // Taken before the window is mapped, since the result tells whether it was visible
            // earlier.
            const BOOL wasVisible = a.map_state != IsUnmapped;
            XMapRaised(display, window);
            setState(window, false, "_NET_WM_STATE_HIDDEN");
            XFlush(display);
            SetLastError(ERROR_SUCCESS);
            return wasVisible;
        },
        FALSE);
}

BOOL SetForegroundWindow(HWND window) {
    return withDisplay(
        [&] {
            if (!alive(window)) return FALSE;
            // Both steps are requests that a window manager may decline, so TRUE means they were
            // sent, not that the window now has the focus.
            activate(window);
            XRaiseWindow(display, window);
            XFlush(display);
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        },
        FALSE);
}

BOOL SetWindowPos(HWND window, LONG insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return withDisplay(
        [&] {
            if (!alive(window)) return FALSE;
            // True only when insertAfter is a real window id, not one of the four special values.
            const bool restack = !(flags & SWP_NOZORDER) && insertAfter != HWND_TOPMOST &&
                                 insertAfter != HWND_NOTOPMOST && insertAfter != LONG(HWND_TOP) &&
                                 insertAfter != LONG(HWND_BOTTOM);
            // A window goes below another top-level window only: window managers
            // are not asked to stack a client against the root, a frame or a
            // window that is gone, which some of them do not survive.
            if (restack) {
                const auto tops = topLevels();
                // Checked before any request goes out, so a bad sibling leaves position, size and
                // visibility unchanged. The cast through DWORD restores the id's HWND form before
                // it is widened to Window.
                if (std::find(tops.begin(), tops.end(), Window(DWORD(insertAfter))) == tops.end()) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return FALSE;
                }
            }
            if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
                const auto e = frameExtents(window);
                XWindowChanges c{};
                // Only fields named in the mask are applied, so the zeros left in c for a skipped
                // move or size do no harm.
                unsigned mask = 0;
                // The position is the frame's outer corner. With the default
                // north-west gravity the window manager puts the frame's corner
                // where it is asked; a window of static gravity (as toolkits ask
                // for) is placed by its client area, inside the frame.
                if (!(flags & SWP_NOMOVE)) {
                    // With x = 100 and a left border of 4, static gravity asks for 104, while
                    // other gravities ask for 100.
                    const bool inside = gravity(window) == StaticGravity;
                    c.x = xPosition(x + (inside ? extent(e[0]) : 0));
                    c.y = xPosition(y + (inside ? extent(e[2]) : 0));
                    mask |= CWX | CWY;
                }
                if (!(flags & SWP_NOSIZE)) {
                    // The caller gives the outer size and X wants the client's, so the borders
                    // come off: 808 with borders of 4 and 4 becomes 800. GetWindowRect does the
                    // reverse.
                    c.width = xSize(cx - extent(e[0]) - extent(e[1]));
                    c.height = xSize(cy - extent(e[2]) - extent(e[3]));
                    mask |= CWWidth | CWHeight;
                }
                XConfigureWindow(display, window, mask, &c);
            }
            // Topmost is a lasting state kept by the window manager, whereas top and bottom are
            // one-time moves in the stack. For a sibling, Below puts this window directly under
            // insertAfter.
            if (!(flags & SWP_NOZORDER)) {
                if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
                    setState(window, insertAfter == HWND_TOPMOST, "_NET_WM_STATE_ABOVE");
                else if (insertAfter == LONG(HWND_TOP))
                    XRaiseWindow(display, window);
                else if (insertAfter == LONG(HWND_BOTTOM))
                    XLowerWindow(display, window);
                else if (restack)
                    clientMessage(window, "_NET_RESTACK_WINDOW", 2, long(DWORD(insertAfter)), Below);
            }
            if (flags & SWP_SHOWWINDOW) XMapWindow(display, window);
            if (flags & SWP_HIDEWINDOW) XUnmapWindow(display, window);
            // Follows the mapping, so that the window manager meets the map request first, and is
            // skipped for a window being hidden.
            if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) activate(window);
            // Catches errors from all the requests above, including the case of a window destroyed
            // meanwhile.
            if (!synced()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        },
        FALSE);
}

BOOL FlashWindow(HWND window, BOOL invert) {
    return withDisplay(
        [&] {
            if (!alive(window)) return FALSE;
            const BOOL wasActive = activeWindow() == window;
            // The existing hints are changed and written back whole, so the window's other hints
            // survive. Null means it has none, and then the zeroed fresh takes their place.
            XWMHints* hints = XGetWMHints(display, window);
            XWMHints fresh{};
            XWMHints* h = hints ? hints : &fresh;
            if (invert)
                h->flags |= XUrgencyHint;
            else
                h->flags &= ~XUrgencyHint;
            XSetWMHints(display, window, h);
            // Only a structure from Xlib is freed; fresh lives on the stack.
            if (hints) XFree(hints);
            // Urgency is expressed twice, as the older WM_HINTS flag and as the EWMH state, since
            // a desktop may heed just one of them.
            setState(window, invert != 0, "_NET_WM_STATE_DEMANDS_ATTENTION");
            XFlush(display);
            SetLastError(ERROR_SUCCESS);
            return wasActive;
        },
        FALSE);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    return withDisplay(
        [&] {
            // A dead window gives 0, also in *processId, with the error set by alive(). Without a
            // display the body does not run and *processId keeps its old value.
            const DWORD pid = alive(window) ? ownerPid(window) : 0;
            if (processId) *processId = pid;
            return pid;
        },
        DWORD(0));
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL) {
    // Input queues are not per thread here: attaching is accepted and changes nothing.
    if (!attach || !attachTo || attach == attachTo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HDC GetWindowDC(HWND window) {
    // IsWindow takes and releases displayMutex itself, so the lock is not held while the handle
    // table is used. It also sets the last error for a bad window.
    const bool ok = window == 0 || IsWindow(window);
    if (!ok) return 0;
    const HDC dc = HandleTable::instance().add(HandleKind::DeviceContext,
                                               std::make_shared<DeviceContext>(DeviceContext{window}));
    SetLastError(dc ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return dc;
}

int ReleaseDC(HWND, HDC dc) { return HandleTable::instance().close(dc, HandleKind::DeviceContext) ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    // The handle only has to exist: the figures below describe the default screen, whichever
    // window the context names.
    if (!HandleTable::instance().find(dc, HandleKind::DeviceContext)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return withDisplay(
        [&] {
            const int screen = DefaultScreen(display);
            SetLastError(ERROR_SUCCESS);
            switch (index) {
                case HORZRES: return DisplayWidth(display, screen);
                case VERTRES: return DisplayHeight(display, screen);
                case HORZSIZE: return DisplayWidthMM(display, screen);
                case VERTSIZE: return DisplayHeightMM(display, screen);
                case PLANES: return 1;
                case NUMCOLORS:
                    // A depth of 8 gives 1 << 8 = 256 colours; a depth of 24 gives -1.
                    return DefaultDepth(display, screen) > 8 ? -1 : 1 << DefaultDepth(display, screen);
                case LOGPIXELSX:
                case LOGPIXELSY: return 96;  // the desktop's logical resolution, as Windows reports it
                case BITSPIXEL: {
                    // Depth counts the meaningful bits, while the pixmap format tells how many a
                    // pixel occupies: depth 24 is commonly stored in 32. Depth itself is the
                    // answer when no format matches.
                    int n = 0, bpp = DefaultDepth(display, screen);
                    XPixmapFormatValues* formats = XListPixmapFormats(display, &n);
                    for (int i = 0; i < n; ++i)
                        if (formats[i].depth == DefaultDepth(display, screen))
                            bpp = formats[i].bits_per_pixel;
                    if (formats) XFree(formats);
                    return bpp;
                }
                // An unknown index gives 0 with ERROR_SUCCESS, unlike in GetWindowLongA.
                default: return 0;
            }
        },
        0);
}

BOOL SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb) {
    return withDisplay(
        [&] {
            if (!alive(window) || width <= 0 || height <= 0) return FALSE;
            // Xlib takes format-32 data as an array of long, even where long has 64 bits, so the
            // pixels are widened one by one. The layout is width, height, then the rows: a 2 by 2
            // icon makes 6 items.
            std::vector<unsigned long> data;
            data.reserve(2 + std::size_t(width) * height);
            data.push_back(unsigned(width));
            data.push_back(unsigned(height));
            data.insert(data.end(), argb, argb + std::size_t(width) * height);
            XChangeProperty(display, window, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
            if (!synced()) return FALSE;
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        },
        FALSE);
}

}  // namespace win
