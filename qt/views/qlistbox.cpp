// The list box wrappers' calls that move an item's ownership, and the life
// of item wrappers (see the header).
#include "qt/views/qlistbox.h"

#include "sipclassbase.h"
#include "sipclass_QListBoxItem.h"

namespace {

void detachPart(const void* part) {
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(const_cast<void*>(part));
  PyGILState_Release(gs);
}

const bool hookInstalled = (q3::QListBoxItem::setDestroyHook(detachPart), true);

}  // namespace

namespace qtc {

void changeItem(q3::QListBox* lb, q3::QListBoxItem* item, int index) {
  if (!item || lb->changeItem(item, index)) return;
  if (item->listBox()) return;  // still in the list box it was in: owned there
  PyGILState_STATE gs = sipEnsureLock();
  if (PyObject* o = sipMapCppToSelf(item, sipClass_QListBoxItem)) {
    sipTransfer(o, false);
    Py_DECREF(o);
  } else {
    PyErr_Clear();
  }
  PyGILState_Release(gs);
}

void takeItem(q3::QListBoxItem* item) {
  if (item && item->listBox()) item->listBox()->takeItem(item);
}

}  // namespace qtc
