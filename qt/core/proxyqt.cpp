// sipProxyqt (see the header): each slot turns its arguments into the tuple
// the receiver gets. Reference arguments are wrapped as copies, since the
// signal's own objects die with the signal; pointers are wrapped as the
// object's existing Python object, else a wrapper detached after the call.
#include "qt/core/proxyqt.h"

#include "sipclassbase.h"
#include "sipclass_QAction.h"
#include "sipclass_QFont.h"
#include "sipclass_QListBoxItem.h"
#include "sipclass_QListViewItem.h"
#include "sipclass_QPoint.h"
#include "sipclass_QString.h"
#include "sipclass_QWidget.h"

namespace {

const char* const proxySlotTable[] = {
    "1proxySlot(QAction *)",
    "1proxySlot(int,QListBoxItem *,const QPoint&)",
    "1proxySlot(QListBoxItem *,const QPoint&)",
    "1proxySlot(QListBoxItem *)",
    "1proxySlot(QListViewItem *,int)",
    "1proxySlot(QListViewItem *,int,const QString&)",
    "1proxySlot(int,QListViewItem *,const QPoint&,int)",
    "1proxySlot(QListViewItem *,const QPoint&,int)",
    "1proxySlot(QListViewItem *)",
    "1proxySlot(const QPoint&)",
    "1proxySlot(QWidget *)",
    "1proxySlot(const QFont&)",
    "1proxySlot(int)",
    "1proxySlot(bool)",
    "1proxySlot(const QString&)",
    "1proxySlot()",
    nullptr,
};

PyObject* obj(void* p, PyTypeObject* cls) { return sipMapCppToSelfTemp(p, cls); }
template <class T>
PyObject* copy(void* p, PyTypeObject* cls) {
  return sipWrapNew(new T(*static_cast<T*>(p)), cls);
}
int num(void* p) { return *static_cast<int*>(p); }

}  // namespace

void* sipCreateProxyqt() { return new (std::nothrow) sipProxyqt(); }

const char* sipProxyqt::getProxySlot(const char* sig) { return searchProxySlotTable(proxySlotTable, sig); }

void sipProxyqt::proxySlot(QAction* a0) {
  void* a[] = {a0};
  deliver([](void* const* a) { return Py_BuildValue("(N)", obj(a[0], sipClass_QAction)); }, a);
}
void sipProxyqt::proxySlot(int a0, QListBoxItem* a1, const QPoint& a2) {
  void* a[] = {&a0, a1, const_cast<QPoint*>(&a2)};
  deliver(
      [](void* const* a) {
        return Py_BuildValue("(iNN)", num(a[0]), obj(a[1], sipClass_QListBoxItem), copy<QPoint>(a[2], sipClass_QPoint));
      },
      a);
}
void sipProxyqt::proxySlot(QListBoxItem* a0, const QPoint& a1) {
  void* a[] = {a0, const_cast<QPoint*>(&a1)};
  deliver(
      [](void* const* a) {
        return Py_BuildValue("(NN)", obj(a[0], sipClass_QListBoxItem), copy<QPoint>(a[1], sipClass_QPoint));
      },
      a);
}
void sipProxyqt::proxySlot(QListBoxItem* a0) {
  void* a[] = {a0};
  deliver([](void* const* a) { return Py_BuildValue("(N)", obj(a[0], sipClass_QListBoxItem)); }, a);
}
void sipProxyqt::proxySlot(QListViewItem* a0, int a1) {
  void* a[] = {a0, &a1};
  deliver([](void* const* a) { return Py_BuildValue("(Ni)", obj(a[0], sipClass_QListViewItem), num(a[1])); }, a);
}
void sipProxyqt::proxySlot(QListViewItem* a0, int a1, const QString& a2) {
  void* a[] = {a0, &a1, const_cast<QString*>(&a2)};
  deliver(
      [](void* const* a) {
        return Py_BuildValue("(NiN)", obj(a[0], sipClass_QListViewItem), num(a[1]),
                             copy<QString>(a[2], sipClass_QString));
      },
      a);
}
void sipProxyqt::proxySlot(int a0, QListViewItem* a1, const QPoint& a2, int a3) {
  void* a[] = {&a0, a1, const_cast<QPoint*>(&a2), &a3};
  deliver(
      [](void* const* a) {
        return Py_BuildValue("(iNNi)", num(a[0]), obj(a[1], sipClass_QListViewItem),
                             copy<QPoint>(a[2], sipClass_QPoint), num(a[3]));
      },
      a);
}
void sipProxyqt::proxySlot(QListViewItem* a0, const QPoint& a1, int a2) {
  void* a[] = {a0, const_cast<QPoint*>(&a1), &a2};
  deliver(
      [](void* const* a) {
        return Py_BuildValue("(NNi)", obj(a[0], sipClass_QListViewItem), copy<QPoint>(a[1], sipClass_QPoint),
                             num(a[2]));
      },
      a);
}
void sipProxyqt::proxySlot(QListViewItem* a0) {
  void* a[] = {a0};
  deliver([](void* const* a) { return Py_BuildValue("(N)", obj(a[0], sipClass_QListViewItem)); }, a);
}
void sipProxyqt::proxySlot(const QPoint& a0) {
  void* a[] = {const_cast<QPoint*>(&a0)};
  deliver([](void* const* a) { return Py_BuildValue("(N)", copy<QPoint>(a[0], sipClass_QPoint)); }, a);
}
void sipProxyqt::proxySlot(QWidget* a0) {
  void* a[] = {a0};
  deliver([](void* const* a) { return Py_BuildValue("(N)", obj(a[0], sipClass_QWidget)); }, a);
}
void sipProxyqt::proxySlot(const QFont& a0) {
  void* a[] = {const_cast<QFont*>(&a0)};
  deliver([](void* const* a) { return Py_BuildValue("(N)", copy<QFont>(a[0], sipClass_QFont)); }, a);
}
void sipProxyqt::proxySlot(int a0) {
  void* a[] = {&a0};
  deliver([](void* const* a) { return Py_BuildValue("(i)", num(a[0])); }, a);
}
void sipProxyqt::proxySlot(bool a0) {
  int v = a0 ? 1 : 0;
  void* a[] = {&v};
  deliver([](void* const* a) { return Py_BuildValue("(i)", num(a[0])); }, a);
}
void sipProxyqt::proxySlot(const QString& a0) {
  void* a[] = {const_cast<QString*>(&a0)};
  deliver([](void* const* a) { return Py_BuildValue("(N)", copy<QString>(a[0], sipClass_QString)); }, a);
}
void sipProxyqt::proxySlot() {
  deliver([](void* const*) { return PyTuple_New(0); }, nullptr);
}
#include "moc_proxyqt.cpp"
