// Hand-written parts of QObject's wrapper: the signal and slot interface and
// Qt 3's object names.
#pragma once

#include "sip/proxy.h"

#include <QObject>

#include "compat/core/q3objectops.h"

PyObject* sipQObject_connect(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQObject_disconnect(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQObject_emit(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

namespace qtc {

/// Makes Qt's connection warnings name classes as the application wrote them
/// (once per process, ahead of any handler installed before).
void installConnectionMessages();

/// Gives a new object its Qt 3 name, virtually (as Qt 3's constructors did not).
template <class T>
T* named(T* o, const char* name) {
  if (name) o->setObjectName(QString::fromUtf8(name));
  return o;
}

/// Qt 3's setName, without reaching a Python override.
inline void setName(QObject* o, const char* name) {
  if (q3::ObjectOps* ops = q3::objectOps(o))
    ops->q3::ObjectOps::setName(name);
  else
    o->setObjectName(QString::fromUtf8(name ? name : ""));
}

}  // namespace qtc
