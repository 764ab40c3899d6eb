// The widget wrapper's calls into Qt that need more than a line: the force
// conversion of a widget (how a reimplemented virtual's Python result
// becomes the widget Qt receives), copies of the widget's own objects, and
// the watch that detaches wrappers of a widget's parts when it is destroyed.
#include "qt/widgets/qwidget.h"

#include "sipclassbase.h"
#include "sipclass_QWidget.h"

#include "compat/q3deferreddelete.h"
#include "sip/safedelete.h"

#include <QIcon>

#include <mutex>
#include <unordered_map>
#include <vector>

/// The native widget of a QWidget instance (or of any subclass); None gives
/// null without error; anything else is refused and sets the error flag.
::QWidget* sipForceConvertToQWidget(PyObject* obj, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (sipClass_QWidget && PyObject_TypeCheck(obj, sipClass_QWidget))
    return static_cast<::QWidget*>(sipConvertToCpp(obj, sipClass_QWidget, iserr));
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QWidget");
  *iserr = 1;
  return nullptr;
}

// close(TRUE) and destructive closes delete as the binding deletes what
// Python releases inside calls from Qt.
const bool deleterInstalled = (q3::setDeferredDelete(sipDeleteWhenSafe), true);
// Python code that Qt called runs with the binding's callback depth up.
const bool callbackWayInstalled = (q3::setInsideCallback([] { return sipCallbackDepth() > 0; }), true);

namespace qtc {

QPixmap* windowIcon(::QWidget* w) {
  if (!w->testAttribute(Qt::WA_SetWindowIcon)) return nullptr;
  const QIcon i = w->windowIcon();
  if (i.isNull()) return nullptr;
  const QList<QSize> sizes = i.availableSizes();
  QSize best = sizes.isEmpty() ? QSize(32, 32) : sizes.first();
  for (const QSize& s : sizes)
    if (s.width() * s.height() > best.width() * best.height()) best = s;
  return new QPixmap(i.pixmap(best));
}

void fillBackground(::QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(w->backgroundRole(), color);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setForeground(::QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(w->foregroundRole(), color);
  w->setPalette(p);
}

namespace {

// Holder -> the parts of it that wrappers may point at. Touched by wrapper
// calls (lock released) and by the holder's destruction, both on the GUI
// thread as a rule; the mutex covers a stray call from another thread.
std::mutex watchedLock;
std::unordered_map<const ::QObject*, std::vector<const void*>>& watched() {
  static auto* map = new std::unordered_map<const ::QObject*, std::vector<const void*>>();
  return *map;
}

void detachParts(const ::QObject* holder) {
  std::vector<const void*> parts;
  {
    std::lock_guard<std::mutex> lock(watchedLock);
    auto it = watched().find(holder);
    if (it == watched().end()) return;
    parts.swap(it->second);
    watched().erase(it);
  }
  for (const void* part : parts) unwatchWidgetRect(static_cast<const QRect*>(part));
  if (!sipCallbacksAllowed()) return;
  const PyGILState_STATE gs = sipEnsureLock();
  for (const void* part : parts) sipDetachAddress(const_cast<void*>(part));
  PyGILState_Release(gs);
}

}  // namespace

void watchPart(::QObject* holder, const void* part) {
  {
    std::lock_guard<std::mutex> lock(watchedLock);
    auto [it, fresh] = watched().try_emplace(holder);
    for (const void* p : it->second)
      if (p == part) return;
    it->second.push_back(part);
    if (!fresh) return;
  }
  ::QObject::connect(holder, &::QObject::destroyed, [holder] { detachParts(holder); });
}

}  // namespace qtc
