// Pages given to the widgets that hold pages (tab widgets, tab dialogs,
// widget stacks).
#pragma once

#include "sip/sip.h"

#include <QWidget>

#include "compat/q3parents.h"

namespace qtc {

/// Whether `page` must be refused by `container`: it is the container or
/// holds it, even through a window between them, and Qt would make it a
/// child of its own descendant and look for the top of that cycle for ever.
/// A refused page without a parent goes back to Python, which gave it to
/// Qt, and so does its tab (`pyTab`, when given). Called with the
/// interpreter lock released.
inline bool refusedPage(::QWidget* container, ::QWidget* page, PyObject* pyPage, PyObject* pyTab = nullptr) {
  if (!q3::holdsWidget(page, container)) return false;
  PyGILState_STATE gs = sipEnsureLock();
  if (!page->parentWidget()) sipTransfer(pyPage, false);
  if (pyTab && pyTab != Py_None) sipTransfer(pyTab, false);
  PyGILState_Release(gs);
  return true;
}

/// A page for a tab widget or tab dialog: a refused one is a ValueError.
inline ::QWidget* pageFor(::QWidget* container, ::QWidget* page, PyObject* pyPage, PyObject* pyTab = nullptr) {
  if (refusedPage(container, page, pyPage, pyTab))
    throw sipError{PyExc_ValueError, "a widget cannot be a page of itself or of a widget inside it"};
  return page;
}

/// A page for a widget stack, which answers a refused one with -1 (as for
/// the stack itself) and takes nothing.
inline ::QWidget* stackPage(::QWidget* stack, ::QWidget* page, PyObject* pyPage) {
  return refusedPage(stack, page, pyPage) ? nullptr : page;
}

}  // namespace qtc
