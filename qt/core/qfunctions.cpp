// Helpers of the module functions (see qfunctions.h).
#include "qt/core/qfunctions.h"

#include <QCoreApplication>
#include <QImageReader>

namespace qtc {

uint32_t word(PyObject* v) {
  if (PyUnicode_Check(v) || PyBytes_Check(v) || !PyIndex_Check(v))
    throw sipError{PyExc_TypeError, "a colour value must be an int"};
  PyObject* n = PyNumber_Index(v);
  if (!n) {
    PyErr_Clear();
    throw sipError{PyExc_TypeError, "a colour value must be an int"};
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(n, &overflow);
  Py_DECREF(n);
  if (overflow || value < INT32_MIN || value > UINT32_MAX)
    throw sipError{PyExc_OverflowError, "colour value out of 32-bit range"};
  return static_cast<uint32_t>(value);
}

QStringList imageInputFormats() {
  QStringList names;
  for (const QByteArray& f : QImageReader::supportedImageFormats()) {
    QString name = QString::fromLatin1(f).toUpper();
    // Qt 3 named each format once: JPEG, not its alias JPG.
    if (name == QLatin1String("JPG") || names.contains(name)) continue;
    names.append(name);
  }
  return names;
}

QByteArray appName() {
  if (!QCoreApplication::instance()) return QByteArray();
  QByteArray name = QCoreApplication::applicationName().toUtf8();
  return name.isEmpty() ? QByteArray() : name;
}

}  // namespace qtc
