// qthost with one more built-in module, `_paintbench`, for bench/paint: the
// C++ side of the comparison, a widget whose paintEvent draws the same lines
// as the Python one, repainted in the same process and on the same display.
#include <Python.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>

#include "compat/core/q3painter.h"
#include "launcher/launcher.h"

namespace {

class Lines : public QWidget {
 public:
  int lines = 1000;
  int painted = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++painted;
    q3::QPainter p(this);
    for (int i = 0; i < lines; ++i) p.drawLine(0, i % 100, 99, 99 - i % 100);
    p.end();
  }
};

// repaint_native(repaints, lines) -> nanoseconds per repaint (best of 7).
PyObject* repaintNative(PyObject*, PyObject* args) {
  int repaints, lines;
  if (!PyArg_ParseTuple(args, "ii", &repaints, &lines)) return nullptr;
  double best = 1e300;
  bool ok = false;
  Py_BEGIN_ALLOW_THREADS Lines w;
  w.lines = lines;
  w.resize(100, 100);
  w.show();
  // Until the window is on the screen, repaint() paints nothing.
  for (int i = 0; i < 500 && !w.painted; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  ok = w.painted > 0;
  for (int round = 0; ok && round < 7; ++round) {
    const int before = w.painted;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repaints; ++i) w.repaint();
    best = std::min(best, double(t.nsecsElapsed()) / repaints);
    ok = w.painted - before == repaints;
  }
  Py_END_ALLOW_THREADS if (!ok) {
    PyErr_SetString(PyExc_RuntimeError, "the C++ widget was not repainted: is there a display?");
    return nullptr;
  }
  return PyFloat_FromDouble(best);
}

// line_calls_native(calls) -> nanoseconds per drawLine with no pen (Qt
// returns at once), on a pixmap: the call alone (best of 7).
PyObject* lineCallsNative(PyObject*, PyObject* args) {
  int calls;
  if (!PyArg_ParseTuple(args, "i", &calls)) return nullptr;
  double best = 1e300;
  Py_BEGIN_ALLOW_THREADS QPixmap pm(100, 100);
  q3::QPainter p(&pm);
  p.setPen(Qt::NoPen);
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i) p.drawLine(0, i % 100, 99, 99 - i % 100);
    best = std::min(best, double(t.nsecsElapsed()) / calls);
  }
  p.end();
  Py_END_ALLOW_THREADS return PyFloat_FromDouble(best);
}

PyMethodDef methods[] = {
    {"repaint_native", repaintNative, METH_VARARGS, nullptr},
    {"line_calls_native", lineCallsNative, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "_paintbench", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

PyObject* initModule() { return PyModule_Create(&module); }

}  // namespace

int main(int argc, char** argv) {
  PyImport_AppendInittab("_paintbench", initModule);
  return qthost::launcher(argc, argv);
}
