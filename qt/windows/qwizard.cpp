// QWizard.addPage and insertPage.
//
// A page passes to the wizard (its wrapper stops owning it and keeps its
// Python instance alive while the page lives). The wizard itself, a widget
// holding it, or the wizard's own page holder is refused with ValueError
// before anything changes hands: Qt would make a cycle of parents of it.
#include "qt/windows/qwizard.h"

#include "compat/windows/q3wizard.h"
#include "qt/core/qstring.h"
#include "sipclassbase.h"
#include "sipclass_QString.h"
#include "sipclass_QWidget.h"
#include "sipclass_QWizard.h"

namespace {

bool refused(q3::QWizard* wizard, ::QWidget* page) {
  if (!page || !wizard->refusesAsPage(page)) return false;
  PyErr_SetString(PyExc_ValueError, "a wizard cannot take itself or a widget holding it as a page");
  return true;
}

}  // namespace

PyObject* sipQWizard_addPage(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  ::QWidget* page = nullptr;
  QString* title = nullptr;
  if (!sipParseArgs(&rec, self, args, nargs, "mJ0M1", sipClass_QWizard, &p, sipClass_QWidget, &page,
                    reinterpret_cast<sipConvertFunc>(sipConvertToQString), &title, sipDeleteAs<QString>))
    return sipNoMethod(&rec, "QWizard", "addPage");
  auto* wizard = static_cast<q3::QWizard*>(p);
  if (refused(wizard, page)) return nullptr;
  if (page) sipTransfer(args[nargs - 2], true);
  SIP_NATIVE(wizard->q3::QWizard::addPage(page, *title));
  Py_RETURN_NONE;
}

PyObject* sipQWizard_insertPage(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  ::QWidget* page = nullptr;
  QString* title = nullptr;
  int index = 0;
  if (!sipParseArgs(&rec, self, args, nargs, "mJ0M1i", sipClass_QWizard, &p, sipClass_QWidget, &page,
                    reinterpret_cast<sipConvertFunc>(sipConvertToQString), &title, sipDeleteAs<QString>, &index))
    return sipNoMethod(&rec, "QWizard", "insertPage");
  auto* wizard = static_cast<q3::QWizard*>(p);
  if (refused(wizard, page)) return nullptr;
  if (page) sipTransfer(args[nargs - 3], true);
  SIP_NATIVE(wizard->q3::QWizard::insertPage(page, *title, index));
  Py_RETURN_NONE;
}
