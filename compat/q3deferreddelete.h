// How the deletion that close(TRUE) or a destructive close asks for is
// carried out.
//
// Qt 3 deleted the widget at once. Qt 6's deleteLater() asked for outside
// any event loop runs in the first nested loop or processEvents, which may
// come while Qt is still inside the widget (a show or resize event handler
// entering a loop). The toolkit's user may set a way that knows better when
// nothing is inside the widget; by default it is deleteLater().
#pragma once

#include <QObject>

namespace q3 {

using DeferredDelete = void (*)(::QObject* o);

inline DeferredDelete& deferredDeleteWay() {
  static DeferredDelete way = nullptr;
  return way;
}

inline void setDeferredDelete(DeferredDelete how) { deferredDeleteWay() = how; }

inline void deleteDeferred(::QObject* o) {
  if (DeferredDelete how = deferredDeleteWay())
    how(o);
  else
    o->deleteLater();
}

}  // namespace q3
