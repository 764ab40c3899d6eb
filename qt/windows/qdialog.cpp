// QDialog.exec_loop and setExtension.
//
// exec_loop runs the dialog's modal loop with the interpreter lock
// released, between "__qtcPreEventLoopHook__" and "__qtcPostEventLoopHook__"
// (a hook that raises is printed and cleared, and the loop runs on). A
// dialog deleted while its loop runs (by its parent going, by a close that
// deletes it) ends the loop with Rejected and is never touched after it.
#include "qt/windows/qdialog.h"

#include <QPointer>

#include "sipclassbase.h"
#include "sipclass_QDialog.h"
#include "sipclass_QWidget.h"

PyObject* sipQDialog_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  if (!sipParseSelf(&rec, self, args, nargs, sipClass_QDialog, &p)) return sipNoMethod(&rec, "QDialog", "exec_loop");
  auto* dialog = static_cast<::QDialog*>(p);
  sipCallHook("__qtcPreEventLoopHook__");
  int result = 0;
  if (!sipNative([&] {
        QPointer<::QDialog> guard(dialog);
        result = dialog->exec();
        if (!guard) result = ::QDialog::Rejected;
      }))
    return nullptr;
  sipCallHook("__qtcPostEventLoopHook__");
  return PyLong_FromLong(result);
}

PyObject* sipQDialog_setExtension(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  ::QWidget* ext = nullptr;
  if (!sipParseArgs(&rec, self, args, nargs, "mJ0", sipClass_QDialog, &p, sipClass_QWidget, &ext))
    return sipNoMethod(&rec, "QDialog", "setExtension");
  auto* dialog = static_cast<::QDialog*>(p);
  for (::QWidget* w = dialog; w && ext; w = w->parentWidget()) {
    if (w == ext) {
      PyErr_SetString(PyExc_ValueError, "a dialog cannot take itself or a widget holding it as its extension");
      return nullptr;
    }
  }
  // The dialog owns its extension from now on, as in Qt 3.
  sipTransfer(args[nargs - 1], true);
  SIP_NATIVE({
    if (q3::DialogOps* o = q3::dialogOps(dialog)) {
      o->setExtension(ext);
    } else if (ext) {
      ext->setParent(dialog);
      ext->hide();
    }
  });
  Py_RETURN_NONE;
}
