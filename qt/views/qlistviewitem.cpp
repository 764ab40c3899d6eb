// Item ownership and the life of item wrappers (see qlistviewitem.h).
#include "sip/sip.h"

#include "qt/views/qlistviewitem.h"
#include "sipclassbase.h"
#include "sipclass_QListViewItem.h"

#include "compat/qt3constants.h"

namespace {

void detachItem(const q3::QListViewItem* item) {
  if (sipLockRunHolds()) {
    sipDetachAddress(sipAddr(item));
    return;
  }
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(sipAddr(item));
  PyGILState_Release(gs);
}

// A view's teardown (its deletion, clear(), an item's children) takes the
// lock once for all its items, whose destructors then find it held.
const bool hookInstalled = (q3::QListViewItem::setDestroyHook(detachItem),
                            q3::QListViewItem::setTeardownHooks(sipLockRunBegin, sipLockRunEnd), true);

/// Hands every wrapper of `item` to Qt or back to Python.
void transfer(q3::QListViewItem* item, bool toQt) {
  if (sipThisType* w = sipFindWrapper(sipAddr(item), sipClass_QListViewItem)) sipTransfer(w->sipSelf, toQt);
}

[[noreturn]] void refuse(const char* what) { throw sipError{PyExc_ValueError, what}; }

/// An item Python let go of during a change of the tree: deleted once
/// Python is back at its own level, unless a tree or a wrapper took it on.
void deleteWhenFree(void* p) {
  auto* item = static_cast<q3::QListViewItem*>(p);
  if (item->holder()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipThisType* w = sipFindWrapper(sipAddr(item), sipClass_QListViewItem);
  const bool owned = w && (w->flags & sipPythonOwned);
  PyGILState_Release(gs);
  if (!owned) delete item;
}

/// Deletes an item Python owned. An override that lets go of it in the
/// middle of a change of the tree (the old parent, or the item holding the
/// whole tree, dropped from a takeItem) would delete what the change is
/// still working on, so the item then waits until the change is done.
void release(q3::QListViewItem* item) {
  if (!q3::QListViewItem::changingTree()) {
    delete item;
    return;
  }
  PyGILState_STATE gs = sipEnsureLock();
  sipDeferToOutermost(deleteWhenFree, item);
  PyGILState_Release(gs);
}

/// Has the deletions a change put off run once the call is over.
void afterChange() {
  if (sipOutermostWorkPending) sipScheduleOutermostWork();
}

}  // namespace

namespace qtc {

void releaseListViewItem(void* p, int) { release(static_cast<q3::QListViewItem*>(p)); }
void releaseCheckListItem(void* p, int) { release(static_cast<q3::QCheckListItem*>(p)); }

void insertChild(q3::QListViewItem* parent, q3::QListViewItem* child) {
  if (!child) return;
  if (!parent->canHold(child)) refuse("an item cannot hold itself or an item that holds it");
  parent->q3::QListViewItem::insertItem(child);
  if (child->holder() == parent) transfer(child, true);
  afterChange();
}

void insertChild(q3::QListView* view, q3::QListViewItem* child) {
  if (!child) return;
  view->q3::QListView::insertItem(child);
  if (child->listView() == view) transfer(child, true);
  afterChange();
}

void takeChild(q3::QListViewItem* parent, q3::QListViewItem* child) {
  if (!child || child->holder() != parent) return;
  parent->q3::QListViewItem::takeItem(child);
  if (!child->holder()) transfer(child, false);
}

void takeChild(q3::QListView* view, q3::QListViewItem* child) {
  if (!child || child->listView() != view || !child->holder()) return;
  view->q3::QListView::takeItem(child);
  if (!child->holder()) transfer(child, false);
}

void moveItem(q3::QListViewItem* item, q3::QListViewItem* after) {
  if (!after) return;
  if (after == item || !item->holder() || after->holder() != item->holder())
    refuse("an item moves only after one of its siblings");
  item->moveItem(after);
}

int cellAlignment(int a) { return a & (q3::qt3::AlignHorizontal_Mask | q3::qt3::AlignVertical_Mask); }

void paintListViewCell(q3::QListViewItem* item, q3::QPainter* p, const q3::QColorGroup& cg, int column, int width,
                       int alignment, const QColor& text, const QFont* font) {
  if (!p->isActive()) return;
  q3::QColorGroup copy(cg);
  copy.setColor(q3::QColorGroup::Text, text);
  const QFont before = p->font();
  if (font) p->setFont(*font);
  item->q3::QListViewItem::paintCell(p, copy, column, width, cellAlignment(alignment));
  p->setFont(before);
}

}  // namespace qtc
