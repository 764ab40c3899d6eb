// QWizard.addPage and insertPage: the wizard takes the page, as in Qt 3,
// once the page is known to be one it can hold.
#pragma once

#include <Python.h>

/// QWizard.addPage(page, title).
PyObject* sipQWizard_addPage(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
/// QWizard.insertPage(page, title, index): the index is required.
PyObject* sipQWizard_insertPage(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
