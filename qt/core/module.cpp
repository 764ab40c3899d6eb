// Module libqtc: the five driver functions through which the class module
// registers and constructs the binding's classes, and the predefined
// instances (qApp, QString.null, the QChar constants, Qt's standard cursors
// and colours), which wrap objects this module keeps for the process's life.
#include "qt/core/module.h"

#include "qt/core/qevent.h"
#include "qt/core/qobject.h"
#include "sip/proxy.h"
#include "sip/sip.h"
#include "sipclasses.h"
// After Python's headers: the Qt keyword macros would spoil them.
#include "compat/core/q3application.h"
#include "compat/q3widgetslots.h"

#include <QChar>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QString>

#include <new>

QApplication* sipQtcApp = nullptr;

namespace {

sipModuleDef moduleRecord = {sipQtcNrClasses, sipQtcObjectClass, sipClassTable, nullptr, nullptr, nullptr};

// Qt 3's global objects; Qt 6 has only enumeration values for them. They are
// made at registration and never destroyed, since wrappers share them.
struct Globals {
  QString null;
  QChar chars[5] = {QChar(0x00a0), QChar(0xfffe), QChar(0xfeff), QChar(0xfffd), QChar(0)};
  // Qt 6 cursors need the GUI application: their storage is fixed now and
  // filled by sipQtcMakeGuiGlobals once the application exists.
  alignas(QCursor) unsigned char cursors[16][sizeof(QCursor)];
  bool cursorsMade = false;
  // What the cursor wrappers point through: null until the cursors exist,
  // so that using one before the application is a RuntimeError.
  QCursor* cursorRefs[16] = {};
  QColor colors[19] = {QColor(Qt::darkYellow), QColor(Qt::darkMagenta), QColor(Qt::darkCyan), QColor(Qt::darkBlue),
                       QColor(Qt::darkGreen),  QColor(Qt::darkRed),     QColor(Qt::yellow),   QColor(Qt::magenta),
                       QColor(Qt::cyan),       QColor(Qt::blue),        QColor(Qt::green),    QColor(Qt::red),
                       QColor(Qt::lightGray),  QColor(Qt::gray),        QColor(Qt::darkGray), QColor(Qt::white),
                       QColor(Qt::black),      QColor(Qt::color1),      QColor(Qt::color0)};
};

Globals* globals() {
  static Globals* g = new Globals();
  return g;
}

const Qt::CursorShape cursorShapes[16] = {
    Qt::WhatsThisCursor, Qt::ForbiddenCursor, Qt::PointingHandCursor, Qt::SplitHCursor,
    Qt::SplitVCursor,    Qt::BlankCursor,     Qt::SizeAllCursor,      Qt::SizeFDiagCursor,
    Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeVerCursor,      Qt::IBeamCursor,
    Qt::WaitCursor,      Qt::CrossCursor,     Qt::UpArrowCursor,      Qt::ArrowCursor};

const char* const cursorNames[16] = {"whatsThisCursor", "forbiddenCursor", "pointingHandCursor", "splitHCursor",
                                     "splitVCursor",    "blankCursor",     "sizeAllCursor",      "sizeFDiagCursor",
                                     "sizeBDiagCursor", "sizeHorCursor",   "sizeVerCursor",      "ibeamCursor",
                                     "waitCursor",      "crossCursor",     "upArrowCursor",      "arrowCursor"};
const char* const colorNames[19] = {
    "darkYellow", "darkMagenta", "darkCyan",  "darkBlue", "darkGreen", "darkRed", "yellow", "magenta", "cyan",  "blue",
    "green",      "red",         "lightGray", "gray",     "darkGray",  "white",   "black",  "color1",  "color0"};
const char* const charNames[5] = {"nbsp", "byteOrderSwapped", "byteOrderMark", "replacement", "null"};

PyObject* addInstances() {
  Globals* g = globals();
  sipInstanceDef moduleTable[] = {{"qApp", &sipQtcApp, &sipClass_QApplication, sipSimpleWrapper | sipIndirectPointer},
                                  {}};
  sipInstanceDef stringTable[] = {{"null", &g->null, &sipClass_QString, sipSimpleWrapper}, {}};
  sipInstanceDef charTable[6] = {};
  for (int i = 0; i < 5; ++i) charTable[i] = {charNames[i], &g->chars[i], &sipClass_QChar, sipSimpleWrapper};
  sipInstanceDef qtTable[16 + 19 + 1] = {};
  for (int i = 0; i < 16; ++i)
    qtTable[i] = {cursorNames[i], &g->cursorRefs[i], &sipClass_QCursor, sipSimpleWrapper | sipIndirectPointer};
  for (int i = 0; i < 19; ++i) qtTable[16 + i] = {colorNames[i], &g->colors[i], &sipClass_QColor, sipSimpleWrapper};

  PyObject* r = sipAddInstances(moduleRecord.dict, moduleTable);
  if (r) {
    Py_DECREF(r);
    r = sipAddInstances(reinterpret_cast<PyObject*>(sipClass_QString), stringTable);
  }
  if (r) {
    Py_DECREF(r);
    r = sipAddInstances(reinterpret_cast<PyObject*>(sipClass_QChar), charTable);
  }
  if (r) {
    Py_DECREF(r);
    r = sipAddInstances(reinterpret_cast<PyObject*>(sipClass_Qt), qtTable);
  }
  return r;
}

}  // namespace

void sipQtcMakeGuiGlobals() {
  Globals* g = globals();
  if (g->cursorsMade) return;
  for (int i = 0; i < 16; ++i) g->cursorRefs[i] = new (g->cursors[i]) QCursor(cursorShapes[i]);
  g->cursorsMade = true;
}

namespace {

PyObject* callCtor(PyObject*, PyObject* args) { return sipRuntimeCallCtor(&moduleRecord, args); }
PyObject* callGetVar(PyObject*, PyObject* args) { return sipRuntimeCallGetVar(&moduleRecord, args); }
PyObject* callSetVar(PyObject*, PyObject* args) { return sipRuntimeCallSetVar(&moduleRecord, args); }

PyObject* initModule(PyObject*, PyObject* args) {
  PyObject* r = sipRegisterModule(&moduleRecord, args);
  if (!r) return nullptr;
  Py_DECREF(r);
  qtc::installConnectionMessages();
  PyObject* d = moduleRecord.dict;
  // The descriptions' module-level functions.
  for (PyMethodDef* def = sipQtcModuleFunctions; def->ml_name; ++def) {
    PyObject* f = PyCFunction_NewEx(def, nullptr, nullptr);
    int rc = f ? PyDict_SetItemString(d, def->ml_name, f) : -1;
    Py_XDECREF(f);
    if (rc < 0) return nullptr;
  }
  PyObject* version = PyUnicode_FromString("3.0.5");
  int versionRc = version ? PyDict_SetItemString(d, "QT_VERSION_STR", version) : -1;
  Py_XDECREF(version);
  if (versionRc < 0) return nullptr;
  PyObject* values[] = {PyLong_FromLong(2147483647), PyLong_FromLong(-2147483647L - 1), PyLong_FromLong(0x30005)};
  const char* names[] = {"QCOORD_MAX", "QCOORD_MIN", "QT_VERSION"};
  for (int i = 0; i < 3; ++i) {
    int rc = values[i] ? PyDict_SetItemString(d, names[i], values[i]) : -1;
    Py_XDECREF(values[i]);
    if (rc < 0) return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* registerClasses(PyObject*, PyObject*) {
  PyObject* r = sipRuntimeRegisterClasses(&moduleRecord);
  if (!r) return nullptr;
  Py_DECREF(r);
  sipRegisterSubClassConvertor(sipClass_QEvent, sipQEventSubClassConvertor);
  // Qt 3's widget slots that a compat widget's Qt 6 class lacks.
  sipSetSlotHolder(&q3::WidgetSlots::holderFor);
  // A widget whose signal reaches a Python slot is still inside the call
  // that emitted it (a setValue, a toggle, an animated click): a deletion the
  // slot asks for (close(True), deleteLater and an event loop, its last
  // reference dropped) waits until the slot returns, as during its events.
  sipSetSenderHook([](QObject* sender, bool begin) {
    if (!q3::applicationObject) return false;
    if (!begin) {
      // Only a widget was marked, and the end compares its address only: the
      // slot may have deleted it, so nothing reads it (a widget's QObject is
      // its first base, at the same address).
      q3::applicationObject->endWorking(reinterpret_cast<const ::QWidget*>(sender));
      return false;
    }
    if (sipOffGuiThread() || !sender->isWidgetType()) return false;
    q3::applicationObject->beginWorking(static_cast<::QWidget*>(sender));
    return true;
  });
  // Relays that nest too deep from an event's delivery are reported as it ends.
  q3::QApplication::deliveryBegins = &sipEventDeliveryBegin;
  q3::QApplication::deliveryEnds = &sipEventDeliveryEnd;
  return addInstances();
}

PyMethodDef functions[] = {
    {"sipCallCtor", callCtor, METH_VARARGS, nullptr},
    {"sipCallGetVar", callGetVar, METH_VARARGS, nullptr},
    {"sipCallSetVar", callSetVar, METH_VARARGS, nullptr},
    {"sipInitModule", initModule, METH_VARARGS, nullptr},
    {"sipRegisterClasses", registerClasses, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "libqtc", nullptr, -1, functions, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" PyObject* PyInit_libqtc() { return PyModule_Create(&moduleDef); }
