// What the layout descriptions need beyond their declarations.
#pragma once

#include "sip/sip.h"

#include <QLayout>
#include <QLayoutItem>

namespace qtc {

/// `item` for `into`, refused when it is `into` or a layout that holds
/// `into`: Qt would lay the cycle out without end. None stays None.
template <class T>
T* itemFor(::QLayout* into, T* item) {
  ::QLayout* l = item ? static_cast<QLayoutItem*>(item)->layout() : nullptr;
  for (QObject* o = into; l && o; o = o->parent()) {
    if (o == l) throw sipError{PyExc_ValueError, "a layout cannot hold itself or a layout that holds it"};
    if (!qobject_cast<::QLayout*>(o)) break;
  }
  return item;
}

/// Where an insertion at `index` goes: a negative index or one past the end
/// appends, as in Qt 3 (Qt 6 reads one past the end out of bounds).
inline int insertIndex(const ::QLayout* l, int index) {
  const int n = l->count();
  return index < 0 || index > n ? n : index;
}

}  // namespace qtc
