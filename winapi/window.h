/*
 * Windows and device contexts over Xlib and EWMH.
 *
 * Overview
 *   An HWND is an X11 window id on the application's display ($DISPLAY): the
 *   desktop is the root window, top-level windows are the window manager's
 *   client windows (those with WM_STATE) and the unmapped top-levels that
 *   carry a class or a name. Positions are screen coordinates of the outer
 *   frame, as Windows gives them; the frame comes from _NET_FRAME_EXTENTS.
 *   Styles are synthesised from the window's X state.
 *
 * Implementation
 *   One Display connection of the layer's own, opened at first use, with an
 *   error handler that records errors instead of ending the process; every
 *   call that can meet a dead window synchronises and checks that record.
 *   Requests to the window manager are EWMH client messages on the root.
 *
 * Concurrency
 *   One mutex guards the connection; the calls may come from any thread.
 */
#pragma once

#include <string>

#include "winapi/base.h"
#include "winapi/handles.h"

namespace win {

using HWND = DWORD;  // an X11 window id; 0 is no window
using HDC = Handle;  // a handle-table entry naming the window

struct RECT {
    LONG left, top, right, bottom;
};

constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr LONG WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr LONG WS_VISIBLE = 0x10000000;
constexpr LONG WS_MINIMIZE = 0x20000000;
constexpr LONG WS_MAXIMIZE = 0x01000000;
constexpr LONG WS_EX_TOPMOST = 0x00000008;

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1;
constexpr int HWND_TOPMOST = -1, HWND_NOTOPMOST = -2;
constexpr int SW_SHOWNORMAL = 1;

constexpr int HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
              NUMCOLORS = 24, LOGPIXELSX = 88, LOGPIXELSY = 90;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_INDEX = 1413;

/// Whether the layer can reach a display at all.
bool HaveDisplay();

HWND GetDesktopWindow();
HWND GetForegroundWindow();
/// The foreground window when it belongs to this process, else 0.
HWND GetActiveWindow();
/// A top-level window whose class (either WM_CLASS part) or title matches,
/// case-insensitively; a null argument matches anything. Topmost first.
HWND FindWindowA(const char* className, const char* windowName);
BOOL IsWindow(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect);
LONG GetWindowLongA(HWND window, int index);
/// `insertAfter` is an HWND or HWND_TOPMOST / HWND_NOTOPMOST.
BOOL SetWindowPos(HWND window, LONG insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND window, int command);
BOOL SetForegroundWindow(HWND window);
/// Sets or clears the urgency of a window; returns whether it was active.
BOOL FlashWindow(HWND window, BOOL invert);
/// The id of the process that owns the window (the main thread's id on Linux), 0 if unknown.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);

HDC GetWindowDC(HWND window);
int GetDeviceCaps(HDC dc, int index);
int ReleaseDC(HWND window, HDC dc);

/// Sets the window's large icon (_NET_WM_ICON) from ARGB pixels, width*height of them.
BOOL SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb);

}  // namespace win
