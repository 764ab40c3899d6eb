// QFileDialog's static getters, written by hand for their selected-filter
// argument: a QString Python owns receives the filter chosen; a str, None,
// or a string Python does not own (QString.null, an argument Qt lent to a
// handler) is read only, so no shared string is ever written.
#pragma once

#include <Python.h>

PyObject* sipQFileDialog_getOpenFileName(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQFileDialog_getSaveFileName(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQFileDialog_getOpenFileNames(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
