// The key sequence convertor: accelerator arguments take a QKeySequence, a
// QString (a key name with modifiers) or a Qt 3 key code.
#pragma once

#include "sip/sip.h"

#include <QKeySequence>

int sipConvertToQKeySequence(PyObject* obj, QKeySequence** out, int* iserr);
/// int(QKeySequence): the Qt 3 key code with Qt 3 modifier bits.
PyObject* sipQKeySequence_int(PyObject*, PyObject* const* args, Py_ssize_t nargs);
