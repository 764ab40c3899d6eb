// The key sequence convertor: accelerator arguments take a QKeySequence, a
// QString (a key name with modifiers) or a Qt 3 key code.
#pragma once

#include "sip/sip.h"

#include <QKeySequence>

int sipConvertToQKeySequence(PyObject* obj, QKeySequence** out, int* iserr);

namespace qtc {
/// The Python constructors: a sequence keeps the Qt 3 value it was made
/// from (a key code as given, the value of a key text), which Qt 6's
/// sequence cannot hold (the UNICODE_ACCEL bit, a text that names no key).
QKeySequence* newKeySequence(int qt3Accel);
QKeySequence* copyKeySequence(const QKeySequence& k);
void releaseKeySequence(void* p, int flags);
}  // namespace qtc
/// int(QKeySequence): the Qt 3 key code with Qt 3 modifier bits.
PyObject* sipQKeySequence_int(PyObject*, PyObject* const* args, Py_ssize_t nargs);
