// Pages given to the widgets that hold pages (tab widgets, tab dialogs,
// widget stacks).
#pragma once

#include "sip/sip.h"

#include <QWidget>

#include "compat/q3parents.h"

namespace qtc {

/// A page for `container`, refused with ValueError when it is the container
/// or holds it, even through a window between them: Qt would make the page a
/// child of its own descendant and look for the top of that cycle for ever.
/// A refused page without a parent goes back to Python, which gave it to Qt,
/// and so does its tab (`pyTab`, when given). Called with the interpreter
/// lock released.
inline ::QWidget* pageFor(::QWidget* container, ::QWidget* page, PyObject* pyPage, PyObject* pyTab = nullptr) {
  if (!q3::holdsWidget(page, container)) return page;
  PyGILState_STATE gs = PyGILState_Ensure();
  if (!page->parentWidget()) sipTransfer(pyPage, false);
  if (pyTab && pyTab != Py_None) sipTransfer(pyTab, false);
  PyGILState_Release(gs);
  throw sipError{PyExc_ValueError, "a widget cannot be a page of itself or of a widget inside it"};
}

}  // namespace qtc
