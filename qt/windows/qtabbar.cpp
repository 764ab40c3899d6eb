// The life of tab wrappers: a tab the bar deletes (removeTab, removePage,
// the bar's end) detaches every wrapper of it first, so a kept QTab reports
// the deleted object and an owning wrapper lets its instance go.
#include "qt/windows/qtabbar.h"

#include "qt/core/qpaintvalues.h"

#include "sipclassbase.h"

namespace {

void detachTab(const q3::QTab* tab) {
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(sipAddr(tab));
  PyGILState_Release(gs);
}

const bool hookInstalled = (q3::QTab::setDestroyHook(detachTab), true);

}  // namespace

namespace qtc {

int addTab(q3::QTabBar* bar, q3::QTab* tab) { return bar->q3::QTabBar::addTab(tab); }

int insertTab(q3::QTabBar* bar, q3::QTab* tab, int index) { return bar->q3::QTabBar::insertTab(tab, index); }

q3::QTab* copyTab(const q3::QTab& tab) {
  if (tab.iconSet()) needApplication("QIconSet needs a QApplication");
  return new q3::QTab(tab);
}

}  // namespace qtc
