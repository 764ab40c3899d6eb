/*
 * MessageBox: a modal message box with the MB_* button sets and ID* results.
 *
 * Overview
 *   The box is a Qt Widgets dialog on the application's display, transient
 *   for its owner window, with the buttons, icon and default button the type
 *   flags ask for. Escape answers IDCANCEL where there is a Cancel button
 *   (IDOK for MB_OK) and does nothing otherwise, as on Windows.
 *
 * Implementation
 *   With a QApplication running, the box runs its modal loop on that
 *   application's thread (a blocking call from another thread); the loop
 *   keeps dispatching the application's events, as Windows' box dispatches the
 *   thread's messages. Without one, a temporary QApplication serves the box.
 *
 * Concurrency
 *   The caller must hold no lock that the application's event handlers take:
 *   the Python modules release the interpreter lock around this call.
 */
#pragma once

#include "winapi/window.h"

namespace win {

constexpr UINT MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
               MB_RETRYCANCEL = 5, MB_CANCELTRYCONTINUE = 6;
constexpr UINT MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
              IDTRYAGAIN = 10, IDCONTINUE = 11;

/// The identifier of the button pressed; 0 on failure (no display, bad type).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace win
