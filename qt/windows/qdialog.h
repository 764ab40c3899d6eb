// What the dialog descriptions need beyond their declarations: QDialog's
// own code for the protected methods of every dialog class, and exec_loop.
//
// Overview: the protected done, accept, reject, showExtension and QDialog's
// event handlers run Qt's dialog code non-virtually on any dialog Python
// made, whatever its class (QDialog.accept called on a message box). Each
// dialog class's derived native class is built over DialogCalls<compat
// class>, which implements DialogAccess; the wrappers find it by a
// cross-cast, so an object Python did not make gets the protected-access
// error and no object is cast to a class it lacks.
//
// Life cycle: stateless. Concurrency: the calls run with the interpreter
// lock released, on the GUI thread; exec_loop takes it for the hooks.
#pragma once

#include <Python.h>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QResizeEvent>

#include <utility>

#include "compat/windows/q3dialogops.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

class DialogAccess {
 public:
  virtual void qtcDialogDone(int r) = 0;
  virtual void qtcDialogAccept() = 0;
  virtual void qtcDialogReject() = 0;
  virtual void qtcDialogKeyPressEvent(QKeyEvent* e) = 0;
  virtual void qtcDialogCloseEvent(QCloseEvent* e) = 0;
  virtual void qtcDialogResizeEvent(QResizeEvent* e) = 0;
  virtual void qtcDialogContextMenuEvent(QContextMenuEvent* e) = 0;
  virtual bool qtcDialogEventFilter(QObject* o, QEvent* e) = 0;

 protected:
  ~DialogAccess() = default;
};

/// The base of a dialog class's derived native class: B is its compat
/// class (a q3::DialogBase). Over WidgetCalls, so QWidget's protected
/// methods reach a dialog too.
template <class B>
class DialogCalls : public WidgetCalls<B>, public DialogAccess {
 public:
  template <class... A>
  explicit DialogCalls(A&&... args) : WidgetCalls<B>(std::forward<A>(args)...) {}

  void qtcDialogDone(int r) override { this->::QDialog::done(r); }
  void qtcDialogAccept() override { this->::QDialog::accept(); }
  void qtcDialogReject() override { this->::QDialog::reject(); }
  void qtcDialogKeyPressEvent(QKeyEvent* e) override { this->::QDialog::keyPressEvent(e); }
  void qtcDialogCloseEvent(QCloseEvent* e) override { this->::QDialog::closeEvent(e); }
  void qtcDialogResizeEvent(QResizeEvent* e) override { this->::QDialog::resizeEvent(e); }
  void qtcDialogContextMenuEvent(QContextMenuEvent* e) override { this->::QDialog::contextMenuEvent(e); }
  bool qtcDialogEventFilter(QObject* o, QEvent* e) override { return this->::QDialog::eventFilter(o, e); }
};

/// The dialog part of a dialog Python made; throws the protected-access
/// error for any other object.
inline DialogAccess& dialogAccess(::QWidget* w) {
  auto* a = dynamic_cast<DialogAccess*>(w);
  if (!a) refuseProtected();
  return *a;
}

/// The Qt 3 dialog part of a dialog Python made, for showExtension.
inline q3::DialogOps& protectedDialogOps(::QWidget* w) {
  dialogAccess(w);
  q3::DialogOps* o = q3::dialogOps(w);
  if (!o) refuseProtected();
  return *o;
}

/// Qt 3's extension() of any dialog: the compat part's, none for a plain Qt 6 dialog.
inline ::QWidget* extension(::QDialog* d) {
  q3::DialogOps* o = q3::dialogOps(d);
  return o ? o->extension() : nullptr;
}

/// QDialog's own size hints: Qt 6's, with room for a Qt 3 extension.
inline QSize dialogHint(::QDialog* d, bool minimum) {
  const QSize s = minimum ? d->::QDialog::minimumSizeHint() : d->::QDialog::sizeHint();
  q3::DialogOps* o = q3::dialogOps(d);
  return o ? o->withExtension(s, minimum) : s;
}

/// Qt 3's setOrientation: a plain Qt 6 dialog has no extension to place.
inline void setOrientation(::QDialog* d, int orientation) {
  if (q3::DialogOps* o = q3::dialogOps(d)) o->setOrientation(orientation);
}

/// Qt 3's state word; a plain Qt 6 widget has none of its bits set.
inline int testWState(::QWidget* w, int mask) {
  q3::WidgetOps* o = q3::widgetOps(w);
  return o ? int(o->testWState(unsigned(mask))) : 0;
}

/// The protected setResult: stores the code on a dialog Python made.
inline void setResult(::QDialog* d, int r) {
  dialogAccess(d);
  d->setResult(r);
}

}  // namespace qtc

/// QDialog.exec_loop: the modal loop between the event-loop hooks.
PyObject* sipQDialog_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
/// QDialog.setExtension: the dialog takes the widget, as in Qt 3.
PyObject* sipQDialog_setExtension(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
