// QMenuData.insertItem and the life of menu item records.
//
// Overview: insertItem tries its seventeen forms in the documented order;
// the receiver and callable forms insert a text, icon or pixmap item and then
// connect the item's own signal, which carries the item's parameter.
// Implementation: forms are parsed first and nothing is made while parsing,
// so an attempt that fails leaves no proxy behind; a slot proxy is made only
// for the form taken. The proxy names the menu as its transmitter, so a slot
// sees the menu as the current sender, and it goes when the item's signal
// goes (removeItem, clear, the menu's death).
// Life cycle: records Qt deletes detach their Python wrappers (the destroy
// hook below), so a kept QMenuItem reports the deleted object.
// Concurrency: GUI thread; the parse and the proxy with the lock held.
#include "qt/windows/qmenudata.h"

#include "compat/q3parents.h"
#include "qt/core/proxyqt.h"
#include "qt/core/qkeysequence.h"
#include "qt/core/qstring.h"
#include "sipclassbase.h"
#include "sipclass_QIconSet.h"
#include "sipclass_QKeySequence.h"
#include "sipclass_QMenuData.h"
#include "sipclass_QObject.h"
#include "sipclass_QPixmap.h"
#include "sipclass_QPopupMenu.h"
#include "sipclass_QString.h"
#include "sipclass_QWidget.h"

namespace {

void detachRecord(const q3::QMenuItem* item) {
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(sipAddr(item));
  PyGILState_Release(gs);
}

const bool hookInstalled = (q3::QMenuItem::setDestroyHook(detachRecord), true);

/// The index of the proxy's `slot` (a SLOT() string), -1 when it has none.
/// A menu of many items connects the same slot each time: the last answer
/// is kept (the interpreter lock serialises the callers).
int proxySlotIndex(QObject* proxy, const char* slot) {
  static const QMetaObject* lastMeta = nullptr;
  static const char* lastSlot = nullptr;
  static int lastIndex = -1;
  const QMetaObject* meta = proxy->metaObject();
  if (meta != lastMeta || slot != lastSlot) {
    lastIndex = slot && slot[0] ? meta->indexOfSlot(slot + 1) : -1;
    lastMeta = meta, lastSlot = slot;
  }
  return lastIndex;
}

/// The item signal's activated(int) to the proxy's slot: the connection a
/// string connect makes, without looking both names up again.
bool connectByIndex(QObject* signal, QObject* proxy, const char* slot, int slotIndex) {
  static const int signalIndex = q3::QMenuItemSignal::staticMetaObject.indexOfSignal("activated(int)");
  if (signalIndex < 0 || slotIndex < 0)
    return bool(QObject::connect(signal, SIGNAL(activated(int)), proxy, slot, Qt::DirectConnection));
  return bool(QMetaObject::connect(signal, signalIndex, proxy, slotIndex, Qt::DirectConnection));
}

/// Connects item `id` to a receiver and member ("1": a slot, "2": a signal,
/// "9": a Python signal) or, with no member, to a callable. False with an
/// exception set when it cannot.
bool connectItem(QObject* menu, q3::QMenuData* md, int id, PyObject* rx, const char* member) {
  q3::QMenuItem* item = md->findItem(id);
  if (!item) return true;
  if (member && (member[0] == '1' || member[0] == '2')) {
    int err = 0;
    auto* target = static_cast<QObject*>(sipConvertToCpp(rx, sipClass_QObject, &err));
    if (err || !target) return false;
    bool ok = false;
    if (!sipNative([&] { ok = md->connectItem(id, target, member); })) return false;
    return true;
  }
  auto* proxy = static_cast<sipProxy*>(sipCreateProxyqt());
  if (!proxy) {
    PyErr_NoMemory();
    return false;
  }
  if (!(member ? proxy->slot.setSignal(rx, member) : proxy->slot.setCallable(rx))) {
    delete proxy;
    return false;
  }
  // Every proxy here is libqtc's, so the slot matching the item signal is
  // the same for all of them: looked up once.
  static const char* const chosen = proxy->getProxySlot("activated(int)");
  if (!chosen) {
    delete proxy;
    return false;
  }
  QObject* signal = item->signal();
  proxy->transmitter = menu ? menu : signal;
  const int slotIndex = proxySlotIndex(proxy, chosen);
  bool ok = false;
  PyThreadState* released = PyEval_SaveThread();
  ok = connectByIndex(signal, proxy, chosen, slotIndex);
  if (ok)
    QObject::connect(
        signal, &QObject::destroyed, proxy, [proxy] { proxy->transmitterDestroyed(); }, Qt::DirectConnection);
  sipTakeLock(released);
  if (!ok) delete proxy;
  return true;
}

q3::QMenuData* menuOf(void* p) { return q3::menuData(static_cast<QObject*>(p)); }

PyObject* inserted(QObject* menu, q3::QMenuData* md, int id, PyObject* rx, const char* member) {
  if (rx && !connectItem(menu, md, id, rx, member)) return nullptr;
  return PyLong_FromLong(id);
}

auto* const toQString = reinterpret_cast<sipConvertFunc>(sipConvertToQString);
auto* const toKeys = reinterpret_cast<sipConvertFunc>(sipConvertToQKeySequence);

}  // namespace

PyObject* sipQMenuData_insertItem(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  QString* text = nullptr;
  q3::QIconSet* icon = nullptr;
  QPixmap* pixmap = nullptr;
  QMenu* popup = nullptr;
  QWidget* widget = nullptr;
  QKeySequence* accel = nullptr;
  PyObject* rx = nullptr;
  const char* member = nullptr;
  int id = -1, index = -1;
  auto* mdClass = sipClass_QMenuData;
  auto* del = sipDeleteAs<QString>;
  auto* delKeys = sipDeleteAs<QKeySequence>;
  // One insertion of whatever the form parsed; a menu whose native side has
  // no menu data (a plain Qt 6 menu) gets nothing and reports -1.
  auto insert = [&](PyObject* receiver, const char* slot) -> PyObject* {
    q3::QMenuData* md = menuOf(p);
    if (!md) return PyLong_FromLong(-1);
    int res = -1;
    if (!sipNative([&] {
          res = md->insertAny(text, icon, pixmap, popup, widget, id, index);
          if (accel && !accel->isEmpty()) md->setAccel(*accel, res);
        }))
      return nullptr;
    return inserted(static_cast<QObject*>(p), md, res, receiver, slot);
  };
  auto reset = [&] {
    text = nullptr, icon = nullptr, pixmap = nullptr, popup = nullptr, widget = nullptr, accel = nullptr;
    rx = nullptr, member = nullptr, id = -1, index = -1;
  };
#define QTC_TRY(fmt, ...) if (reset(), sipParseArgs(&rec, self, args, nargs, fmt, mdClass, &p, __VA_ARGS__))
  QTC_TRY("mM1q|M1ii", toQString, &text, del, &rx, &member, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, member);
  QTC_TRY("mM1F|M1ii", toQString, &text, del, &rx, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, nullptr);
  QTC_TRY("mJ1M1q|M1ii", sipClass_QIconSet, &icon, toQString, &text, del, &rx, &member, toKeys, &accel, delKeys, &id,
          &index)
  return insert(rx, member);
  QTC_TRY("mJ1M1F|M1ii", sipClass_QIconSet, &icon, toQString, &text, del, &rx, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, nullptr);
  QTC_TRY("mJ1q|M1ii", sipClass_QPixmap, &pixmap, &rx, &member, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, member);
  QTC_TRY("mJ1F|M1ii", sipClass_QPixmap, &pixmap, &rx, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, nullptr);
  QTC_TRY("mJ1J1q|M1ii", sipClass_QIconSet, &icon, sipClass_QPixmap, &pixmap, &rx, &member, toKeys, &accel, delKeys,
          &id, &index)
  return insert(rx, member);
  QTC_TRY("mJ1J1F|M1ii", sipClass_QIconSet, &icon, sipClass_QPixmap, &pixmap, &rx, toKeys, &accel, delKeys, &id, &index)
  return insert(rx, nullptr);
  QTC_TRY("mM1|ii", toQString, &text, del, &id, &index) return insert(nullptr, nullptr);
  QTC_TRY("mJ1M1|ii", sipClass_QIconSet, &icon, toQString, &text, del, &id, &index) return insert(nullptr, nullptr);
  QTC_TRY("mM1J0|ii", toQString, &text, del, sipClass_QPopupMenu, &popup, &id, &index)
  return insert(nullptr, nullptr);
  QTC_TRY("mJ1M1J0|ii", sipClass_QIconSet, &icon, toQString, &text, del, sipClass_QPopupMenu, &popup, &id, &index)
  return insert(nullptr, nullptr);
  QTC_TRY("mJ1|ii", sipClass_QPixmap, &pixmap, &id, &index) return insert(nullptr, nullptr);
  QTC_TRY("mJ1J1|ii", sipClass_QIconSet, &icon, sipClass_QPixmap, &pixmap, &id, &index)
  return insert(nullptr, nullptr);
  QTC_TRY("mJ1J0|ii", sipClass_QPixmap, &pixmap, sipClass_QPopupMenu, &popup, &id, &index)
  return insert(nullptr, nullptr);
  QTC_TRY("mJ1J1J0|ii", sipClass_QIconSet, &icon, sipClass_QPixmap, &pixmap, sipClass_QPopupMenu, &popup, &id, &index)
  return insert(nullptr, nullptr);
  // The menu owns a widget item, as Qt 3's did: it goes with the item. The
  // menu itself, or a widget holding it, would be a child of its own child.
  QTC_TRY("mJ2|ii", sipClass_QWidget, &widget, &id, &index) {
    if (!q3::holdsWidget(widget, qobject_cast<QWidget*>(static_cast<QObject*>(p)))) return insert(nullptr, nullptr);
    if (!widget->parentWidget()) sipTransfer(args[0], false);
    PyErr_SetString(PyExc_ValueError, "a menu cannot show itself or a widget holding it as an item");
    return nullptr;
  }
#undef QTC_TRY
  return sipNoMethod(&rec, "QMenuData", "insertItem");
}
