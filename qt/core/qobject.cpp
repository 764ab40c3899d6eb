// QObject's connect, disconnect and emit: argument forms as the class
// declares them, the work in the runtime's proxy code (sip/proxy.h).
#include "qt/core/qobject.h"

#include "sipclassbase.h"
#include "sipclass_QObject.h"

#include <QMessageLogContext>

#include <cstdio>
#include <cstring>

namespace {

QtMessageHandler nextHandler = nullptr;

/// Qt's connection warnings name a compat object's class with its namespace
/// ("No such slot q3::QListView::clearr()"); the application wrote the Qt 3
/// name, so they give that one. Every other message passes unchanged.
void connectionMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QString text = message;
  if (context.category && std::strcmp(context.category, "qt.core.qobject.connect") == 0)
    text.remove(QStringLiteral("q3::"));
  if (nextHandler)
    nextHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

void qtc::installConnectionMessages() {
  static const bool installed = [] {
    nextHandler = qInstallMessageHandler(connectionMessages);
    return true;
  }();
  (void)installed;
}

PyObject* sipQObject_connect(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  PyObject *tx, *rx;
  const char *sig, *member;
  if (sipParseArgs(&rec, self, args, nargs, "RGRS", &tx, &sig, &rx, &member)) return sipConnectRx(tx, sig, rx, member);
  if (sipParseArgs(&rec, self, args, nargs, "RGF", &tx, &sig, &rx)) return sipConnectRx(tx, sig, rx, nullptr);
  sipThisType* w;
  if (sipParseArgs(&rec, self, args, nargs, "tRGS", sipClass_QObject, &w, &tx, &sig, &member)) {
    // The receiver is the object the method was called on. Its wrapper has
    // no instance once the object was deleted (a parent took it along), or
    // when only a bound method outlived the instance: neither can receive.
    if (!w->sipSelf) {
      if (sipGetCppPtr(w, sipClass_QObject))
        PyErr_SetString(PyExc_RuntimeError, "the receiver's Python object has gone");
      return nullptr;
    }
    return sipConnectRx(tx, sig, w->sipSelf, member);
  }
  return sipNoMethod(&rec, "QObject", "connect");
}

PyObject* sipQObject_disconnect(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  PyObject *tx, *rx;
  const char *sig, *member;
  if (sipParseArgs(&rec, self, args, nargs, "RGRS", &tx, &sig, &rx, &member))
    return sipDisconnectRx(tx, sig, rx, member);
  if (sipParseArgs(&rec, self, args, nargs, "RGF", &tx, &sig, &rx)) return sipDisconnectRx(tx, sig, rx, nullptr);
  return sipNoMethod(&rec, "QObject", "disconnect");
}

PyObject* sipQObject_emit(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  // The usual call, o.emit("2sig(...)", (...)) with an ASCII signal string,
  // takes no parse: anything else goes through the parser and its errors.
  if (self && nargs == 2 && PyUnicode_Check(args[0]) && PyUnicode_IS_COMPACT_ASCII(args[0]) &&
      PyTuple_CheckExact(args[1])) {
    const char* sig = static_cast<const char*>(PyUnicode_DATA(args[0]));
    if (sig[0] == '2' || sig[0] == '9') {
      // A GUI object's signal runs its slots where it is emitted.
      if (sipRefuseOffGuiThread(reinterpret_cast<sipThisType*>(self), "QObject", "emit")) return nullptr;
      if (sipEmitSignal(reinterpret_cast<sipThisType*>(self), sig, args[1]) < 0) return nullptr;
      Py_RETURN_NONE;
    }
  }
  sipParseRec rec;
  sipThisType* w;
  const char* sig;
  PyObject* tuple;
  if (sipParseArgs(&rec, self, args, nargs, "tGT", sipClass_QObject, &w, &sig, &PyTuple_Type, &tuple)) {
    if (sipRefuseOffGuiThread(w, "QObject", "emit") || sipEmitSignal(w, sig, tuple) < 0) return nullptr;
    Py_RETURN_NONE;
  }
  return sipNoMethod(&rec, "QObject", "emit");
}
