// The splitter's size functions and the resize mode of a plain Qt 6 splitter.
#pragma once

#include "sip/sip.h"

#include <QList>
#include <QSplitter>

namespace qtc {

/// Qt 3's resize mode on a splitter Qt made: a stretch factor (Stretch 1,
/// the others 0). A widget that is not in the splitter is left alone.
inline void setPlainResizeMode(::QSplitter* s, ::QWidget* w, int mode) {
  const int i = s->indexOf(w);
  if (i >= 0) s->setStretchFactor(i, mode == 0 ? 1 : 0);
}

inline void setSplitterSizes(::QSplitter* s, int first, int second) { s->setSizes(QList<int>{first, second}); }

/// The first size for index 0, the second for any other; IndexError when the
/// splitter has no such entry (it holds fewer widgets).
inline int splitterSize(::QSplitter* s, int index) {
  const QList<int> sizes = s->sizes();
  const qsizetype i = index == 0 ? 0 : 1;
  if (i >= sizes.size()) throw sipError{PyExc_IndexError, "the splitter has no size of that index"};
  return sizes[i];
}

}  // namespace qtc
