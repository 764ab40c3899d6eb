// QPopupMenu.exec_loop: the menu's modal loop between the event-loop hooks.
#pragma once

#include <Python.h>

PyObject* sipQPopupMenu_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
