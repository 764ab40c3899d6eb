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

/// Whether a grid row or column number is one Qt can hold: a negative one
/// or one past any real grid would make Qt 6 size its arrays from it.
inline bool gridIndex(int i) { return i >= 0 && i < (1 << 16); }

/// Where an insertion at `index` goes: a negative index or one past the end
/// appends, as in Qt 3 (Qt 6 reads one past the end out of bounds).
inline int insertIndex(const ::QLayout* l, int index) {
  const int n = l->count();
  return index < 0 || index > n ? n : index;
}

}  // namespace qtc
