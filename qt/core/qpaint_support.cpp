// The paint classes' helpers that are more than a line (see the header).
#include "qt/core/qpaint_support.h"

#include "sipclasses.h"

#include <QScreen>
#include <QWidget>

namespace qtc {

QPixmap grabWindow(void* window, int x, int y, int w, int h) {
  needApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QPixmap();
  return screen->grabWindow(WId(reinterpret_cast<quintptr>(window)), x, y, w, h);
}

QPixmap grabWidget(::QWidget* widget, int x, int y, int w, int h) {
  return widget->grab(QRect(x, y, w, h));
}

}  // namespace qtc

QPixmap* sipForceConvertToQPixmap(PyObject* obj, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (PyObject_TypeCheck(obj, sipClass_QPixmap))
    return static_cast<QPixmap*>(sipConvertToCpp(obj, sipClass_QPixmap, iserr));
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QPixmap");
  *iserr = 1;
  return nullptr;
}
