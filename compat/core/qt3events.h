// What a Qt 3 event handler reads from a Qt 6 event.
//
// Overview: Qt 3's mouse and key events report the button state before the
// event (`state`) and after it (`stateAfter`) as one int of Qt 3 bits, key
// codes in Qt 3's numbering and an ASCII code; Qt 6 keeps buttons, modifiers
// and codes apart and reports the state after the event. These functions
// compose the Qt 3 values; the binding's event classes read through them.
// Implementation: the translations of qt3constants.h plus Qt 3's rules for
// which button or modifier the event itself changes.
// Concurrency: pure functions of the event.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>

namespace q3 {

/// The button that caused a mouse event (none for a move).
int mouseButton(const QMouseEvent* e);
/// Buttons and modifiers just before the event.
int mouseState(const QMouseEvent* e);
/// Buttons and modifiers just after the event.
int mouseStateAfter(const QMouseEvent* e);

/// The key code in Qt 3's numbering.
int keyCode(const QKeyEvent* e);
/// The Latin-1 code of the typed character, 0 when there is none.
int keyAscii(const QKeyEvent* e);
/// Modifiers (and mouse buttons) before the key event: a modifier key's own
/// bit is as it was before the press or release.
int keyState(const QKeyEvent* e);
/// ... and after it.
int keyStateAfter(const QKeyEvent* e);

}  // namespace q3
