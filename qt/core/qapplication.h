// Hand-written parts of QApplication's wrapper: construction from a Python
// list, the event loop between its hooks, and release of the application.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3application.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "compat/widgets/q3widget.h"
#include "sip/proxy.h"

PyObject* sipNewQApplication(PyObject* self, PyObject* args);
void sipReleaseQApplication(void* ptr, int flags);
PyObject* sipQApplication_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQApplication_sendEvent(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

// Qt 6 only warns about an override cursor without an application object;
// these do nothing then, quietly.
inline void setOverrideCursor(const QCursor& cursor, bool replace) {
  if (QCoreApplication::instance()) q3::QApplication::setOverrideCursor(cursor, replace);
}

inline void restoreOverrideCursor() {
  if (QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace qtc
