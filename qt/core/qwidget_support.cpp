// The force conversion of a widget: how a reimplemented virtual's Python
// result becomes the widget Qt receives.
#include "qt/core/qwidget_support.h"

#include "sipclasses.h"

/// The native widget of a QWidget instance (or of any subclass); None gives
/// null without error; anything else is refused and sets the error flag.
::QWidget* sipForceConvertToQWidget(PyObject* obj, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (sipClass_QWidget && PyObject_TypeCheck(obj, sipClass_QWidget))
    return static_cast<::QWidget*>(sipConvertToCpp(obj, sipClass_QWidget, iserr));
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QWidget");
  *iserr = 1;
  return nullptr;
}
