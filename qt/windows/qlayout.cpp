// Widgets added to layouts: the items Qt makes for them, and their wrappers.
//
// A layout's addItem may be Python's, which keeps the item it is given (a
// custom layout holds its items). The item add() makes is a watched widget
// item whose destructor detaches the wrappers Python holds, so a kept item
// that Qt has deleted reports the deleted object instead of being read.
#include "qt/windows/qlayout.h"

#include "sipclassbase.h"
#include "sipclass_QLayout.h"
#include "sipclass_QLayoutItem.h"

namespace {

void detachItem(const ::QLayoutItem* item) {
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(sipAddr(item));
  PyGILState_Release(gs);
}

}  // namespace

namespace qtc {

void addWidget(::QLayout* layout, ::QWidget* w) {
  static const bool hooked = (q3::QWidgetItem::setDestroyHook(detachItem), true);
  (void)hooked;
  q3::addWidget(layout, w);
}

PyObject* keptItem(::QLayoutItem* item) {
  // Decided on the native object: a Python layout() may answer anything.
  if (::QLayout* l = item ? q3::itemLayout(item) : nullptr) return sipMapCppToSelfSubClass(l, sipClass_QLayout);
  return sipMapCppToSelf(item, sipClass_QLayoutItem);
}

}  // namespace qtc
