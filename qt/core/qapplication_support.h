// Hand-written parts of QApplication's wrapper: construction from a Python
// list, the event loop between its hooks, and release of the application.
#pragma once

#include "sip/sip.h"

#include "compat/q3application.h"

#include <QAbstractEventDispatcher>
#include <QWidget>

#include "compat/q3widget.h"
#include "sip/proxy.h"

PyObject* sipNewQApplication(PyObject* self, PyObject* args);
void sipReleaseQApplication(void* ptr, int flags);
PyObject* sipQApplication_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQApplication_allWidgets(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQApplication_topLevelWidgets(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQApplication_sendEvent(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
