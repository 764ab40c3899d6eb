// Helpers of the drag-and-drop and MIME classes (see qdragobject.h).
#include "qt/core/qdragobject.h"

#include "compat/core/q3dropevent.h"
#include "qt/core/qbytearray.h"
#include "sipclassbase.h"
#include "sipclass_QByteArray.h"
#include "sipclass_QMimeSource.h"

#include <QDropEvent>

namespace qtc {

bool bytesResult(PyObject* r, QByteArray* out) {
  int err = 0;
  QByteArray* b = sipForceConvertToQByteArray(r, &err);
  if (err || !b) {
    sipReportCallbackError();
    return false;
  }
  *out = *b;
  // A str gives a new array; an instance keeps its own.
  if (!(sipClass_QByteArray && PyObject_TypeCheck(r, sipClass_QByteArray))) delete b;
  return true;
}

bool formatResult(PyObject* r, QByteArray* out) {
  if (r == Py_None) {
    *out = QByteArray();
    return true;
  }
  if (PyBytes_Check(r)) {
    *out = QByteArray(PyBytes_AS_STRING(r), PyBytes_GET_SIZE(r));
    return true;
  }
  if (PyUnicode_Check(r)) {
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(r, &n);
    if (!s) {
      PyErr_Clear();
      return false;
    }
    *out = QByteArray(s, n);
    return true;
  }
  return false;
}

q3::QDragObject::DragMode dragMode(long mode) {
  if (mode < q3::QDragObject::DragDefault || mode > q3::QDragObject::DragCopyOrMove)
    throw sipError{PyExc_ValueError, "not a drag mode"};
  return static_cast<q3::QDragObject::DragMode>(mode);
}

void* mimePart(void* dropEvent, PyTypeObject* cls) {
  if (cls != sipClass_QMimeSource) return nullptr;
  return const_cast<q3::QMimeSource*>(q3::sourceOf(static_cast<QDropEvent*>(dropEvent)));
}

void setStoredData(q3::QStoredDrag* d, PyObject* data) {
  int err = 0;
  QByteArray* b = data == Py_None ? nullptr : sipForceConvertToQByteArray(data, &err);
  if (!b) {
    PyErr_Clear();
    throw sipError{PyExc_TypeError, "setEncodedData() needs a str, bytes or QByteArray"};
  }
  d->q3::QStoredDrag::setEncodedData(*b);
  if (!PyObject_TypeCheck(data, sipClass_QByteArray)) delete b;
}

bool decodeLocalFiles(const q3::QMimeSource* e, StringList* files) {
  QStringList found;
  const bool ok = q3::QUriDrag::decodeLocalFiles(e, found);
  files->clear();  // the list's handed-out elements are detached first
  files->append(found);
  return ok;
}

}  // namespace qtc
