// QFileDialog's file getters (see the header).
#include "qt/windows/qfiledialog.h"

#include <QCoreApplication>

#include "compat/core/q3application.h"
#include "qt/core/qstring.h"
#include "qt/core/qstringlist.h"
#include "qt/windows/qstandarddialogs.h"
#include "sipclassbase.h"
#include "sipclass_QString.h"
#include "sipclass_QStringList.h"
#include "sipclass_QWidget.h"

namespace {

PyObject* getFiles(qtc::FileMode mode, const char* fname, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QString* startWith = nullptr;
  QString* filter = nullptr;
  ::QWidget* parent = nullptr;
  const char* name = nullptr;
  QString* caption = nullptr;
  PyObject* selected = nullptr;
  long resolve = 1;
  const auto conv = reinterpret_cast<sipConvertFunc>(sipConvertToQString);
  if (!sipParseArgs(&rec, nullptr, args, nargs, "|M1M1J0sM1Ol", conv, &startWith, sipDeleteAs<QString>, conv, &filter,
                    sipDeleteAs<QString>, sipClass_QWidget, &parent, &name, conv, &caption, sipDeleteAs<QString>,
                    &selected, &resolve))
    return sipNoMethod(&rec, "QFileDialog", fname);
  if (!QCoreApplication::instance() || q3::QApplication::closingDown()) {
    PyErr_Format(PyExc_RuntimeError, "QFileDialog.%s() needs a QApplication", fname);
    return nullptr;
  }
  // The filter goes in as a copy; it comes back only into a string Python owns.
  QString filterIn;
  QString* writeBack = nullptr;
  if (selected) {
    if (PyObject_TypeCheck(selected, sipClass_QString)) {
      sipThisType* w = sipGetWrapper(selected);
      auto* s = static_cast<QString*>(w ? sipGetCppPtr(w, sipClass_QString) : nullptr);
      if (!s) return nullptr;
      filterIn = *s;
      if (w->flags & sipPythonOwned) writeBack = s;
    } else if (selected != Py_None) {
      QString* tmp = nullptr;
      int err = 0;
      if (!sipConvertToQString(selected, nullptr, nullptr)) {
        PyErr_Format(PyExc_TypeError, "Argument 6 of QFileDialog.%s() has an invalid type", fname);
        return nullptr;
      }
      const int made = sipConvertToQString(selected, &tmp, &err);
      if (err || !tmp) return nullptr;
      filterIn = *tmp;
      if (made) delete tmp;
    }
  }
  const QString none;
  QStringList files;
  SIP_NATIVE(files = qtc::getFileNames(mode, startWith ? *startWith : none, filter ? *filter : none, parent, name,
                                       caption ? *caption : none, selected ? &filterIn : nullptr, resolve != 0));
  if (writeBack) *writeBack = filterIn;
  if (mode == qtc::FileMode::OpenMany) return sipWrapNew(new qtc::StringList(files), sipClass_QStringList);
  return sipWrapNew(new QString(files.isEmpty() ? QString() : files.first()), sipClass_QString);
}

}  // namespace

PyObject* sipQFileDialog_getOpenFileName(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return getFiles(qtc::FileMode::Open, "getOpenFileName", args, nargs);
}

PyObject* sipQFileDialog_getSaveFileName(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return getFiles(qtc::FileMode::Save, "getSaveFileName", args, nargs);
}

PyObject* sipQFileDialog_getOpenFileNames(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  return getFiles(qtc::FileMode::OpenMany, "getOpenFileNames", args, nargs);
}
