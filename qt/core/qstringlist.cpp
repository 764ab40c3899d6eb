// QStringList's element wrappers and special methods (see qstringlist.h).
#include "qt/core/qstringlist.h"

#include "qt/core/qstring.h"
#include "sipclassbase.h"
#include "sipclass_QString.h"
#include "sipclass_QStringList.h"

#include <algorithm>

namespace qtc {

QString* StringList::element(qsizetype i) {
  if (!isDetached()) {
    forget();
    detach();
  }
  QString* e = &(*this)[i];
  if (std::find(handed_.begin(), handed_.end(), e) == handed_.end()) handed_.push_back(e);
  return e;
}

void StringList::forget() {
  if (handed_.empty()) return;
  if (sipCallbacksAllowed()) {
    PyGILState_STATE gs = sipEnsureLock();
    for (const void* p : handed_) sipDetachAddress(const_cast<void*>(p));
    PyGILState_Release(gs);
  }
  handed_.clear();
}

}  // namespace qtc

namespace {

qtc::StringList* selfList(PyObject* self) {
  int err = 0;
  auto* l = static_cast<qtc::StringList*>(sipConvertToCpp(self, sipClass_QStringList, &err));
  return err ? nullptr : l;
}

[[gnu::noinline]] PyObject* wrongCount() {
  PyErr_SetString(PyExc_TypeError, "wrong number of arguments");
  return nullptr;
}

}  // namespace

PyObject* sipQStringList_len(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 1) return wrongCount();
  qtc::StringList* l = selfList(args[0]);
  if (!l) return nullptr;
  return PyLong_FromSsize_t(l->size());
}

PyObject* sipQStringList_getitem(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) return wrongCount();
  qtc::StringList* l = selfList(args[0]);
  if (!l) return nullptr;
  sipParseRec rec;
  int i;
  if (!sipParseArgs(&rec, nullptr, args + 1, 1, "i", &i)) return sipNoMethod(&rec, "QStringList", "__getitem__");
  if (i < 0 || i >= l->size()) {
    PyErr_SetString(PyExc_IndexError, "QStringList index out of range");
    return nullptr;
  }
  return sipMapCppToSelf(l->element(i), sipClass_QString);
}

PyObject* sipQStringList_contains(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) return wrongCount();
  qtc::StringList* l = selfList(args[0]);
  if (!l) return nullptr;
  if (!sipConvertToQString(args[1], nullptr, nullptr) && args[1] != Py_None) {
    PyErr_SetString(PyExc_TypeError, "QStringList.__contains__(): argument 1 has an invalid type");
    return nullptr;
  }
  int err = 0;
  QString* s = nullptr;
  const int made = sipConvertToQString(args[1], &s, &err);
  if (err) return nullptr;
  bool found = false;
  PyThreadState* released = PyEval_SaveThread();
  found = s && l->contains(*s);
  sipTakeLock(released);
  if (made) delete s;
  return PyBool_FromLong(found);
}
