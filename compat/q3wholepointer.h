// A guarded pointer to a part of a widget (its list box, its editor) that
// lets go of the part as soon as the part's own destructor begins.
//
// Qt 6 goes on sending a widget events from ~QWidget (hide, leave, the
// deletion of its children), when the object is no longer of its class: an
// event filter that reads a QPointer<T> to it then casts a half destroyed
// object to T and may call T's functions on it. This one keeps a QObject
// and answers through qobject_cast, which fails once the object's class
// destructor has run.
#pragma once

#include <QObject>
#include <QPointer>

namespace q3 {

template <class T>
class WholePointer {
 public:
  WholePointer(T* p = nullptr) : p_(p) {}  // NOLINT: used as a T*
  WholePointer& operator=(T* p) {
    p_ = p;
    return *this;
  }
  T* data() const { return qobject_cast<T*>(p_.data()); }
  operator T*() const { return data(); }  // NOLINT: used as a T*
  T* operator->() const { return data(); }
  void clear() { p_.clear(); }

 private:
  QPointer<QObject> p_;
};

}  // namespace q3
