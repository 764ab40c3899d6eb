// The tool button's tool-bar constructors: clicked() to a receiver's Qt
// member natively, or to a Python callable or Python signal through a slot
// proxy.
#pragma once

#include "sip/sip.h"

#include <QObject>

namespace qtc {

/// A member Qt can connect to itself: a slot ("1...") or a signal ("2...").
inline bool nativeMember(const char* member) { return member && (member[0] == '1' || member[0] == '2'); }

/// Connects the new button `button` (its Python instance) to a Python
/// callable (`member` null) or to the Python signal `member` of `receiver`,
/// through a slot proxy for an empty argument list. Called with the lock
/// released; a connection that fails is reported and leaves the button as it is.
void connectClicked(PyObject* button, PyObject* callable);
void connectClicked(PyObject* button, QObject* receiver, const char* member);

}  // namespace qtc
