// What the dialog descriptions need beyond their declarations: the Qt 6
// side of Qt 3's extension and state calls, and exec_loop.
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

#include "compat/windows/q3dialogops.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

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

}  // namespace qtc

/// QDialog.exec_loop: the modal loop between the event-loop hooks.
PyObject* sipQDialog_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
/// QDialog.setExtension: the dialog takes the widget, as in Qt 3.
PyObject* sipQDialog_setExtension(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
