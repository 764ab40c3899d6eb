// The force conversions of QSize and QRect: how a reimplemented virtual's
// Python result becomes the native value Qt receives.
#include "qt/core/qgeometry.h"

#include "sipclassbase.h"
#include "sipclass_QRect.h"
#include "sipclass_QSize.h"

#include "compat/q3widgetops.h"

#include <climits>
#include <mutex>
#include <unordered_set>

namespace {
/// The native object of an instance of `cls` (or of a Python subclass); None
/// gives null without error; anything else is refused.
void* forceConvert(PyObject* obj, PyTypeObject* cls, const char* name, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (cls && PyObject_TypeCheck(obj, cls)) return sipConvertToCpp(obj, cls, iserr);
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", name);
  *iserr = 1;
  return nullptr;
}
}  // namespace

QSize* sipForceConvertToQSize(PyObject* obj, int* iserr) {
  return static_cast<QSize*>(forceConvert(obj, sipClass_QSize, "QSize", iserr));
}

QRect* sipForceConvertToQRect(PyObject* obj, int* iserr) {
  return static_cast<QRect*>(forceConvert(obj, sipClass_QRect, "QRect", iserr));
}

namespace qtc {
namespace {

std::mutex widgetRectLock;
std::unordered_set<const QRect*>& widgetRects() {
  static auto* set = new std::unordered_set<const QRect*>();
  return *set;
}

// The edges [near, far] of one dimension kept as Qt keeps a widget's: the
// extent far - near + 1 within 0..QWIDGETSIZE_MAX, the near edge within the
// position limit (the extent kept), so the far one is an int too.
void keepExtent(int* nearEdge, int* farEdge) {
  const long long extent = std::clamp<long long>((long long)*farEdge - *nearEdge + 1, 0, QWIDGETSIZE_MAX);
  *nearEdge = q3::widgetPosition(*nearEdge);
  *farEdge = int(*nearEdge + extent - 1);
}

}  // namespace

std::atomic<int> widgetRectCount{0};

void watchWidgetRect(const QRect* r) {
  std::lock_guard<std::mutex> lock(widgetRectLock);
  if (widgetRects().insert(r).second) widgetRectCount.fetch_add(1, std::memory_order_relaxed);
}

void unwatchWidgetRect(const QRect* r) {
  std::lock_guard<std::mutex> lock(widgetRectLock);
  if (widgetRects().erase(r)) widgetRectCount.fetch_sub(1, std::memory_order_relaxed);
}

void keepWidgetRect(QRect* r) {
  {
    std::lock_guard<std::mutex> lock(widgetRectLock);
    if (!widgetRects().count(r)) return;
  }
  int x1, y1, x2, y2;
  r->getCoords(&x1, &y1, &x2, &y2);
  keepExtent(&x1, &x2);
  keepExtent(&y1, &y2);
  r->setCoords(x1, y1, x2, y2);
}

}  // namespace qtc
