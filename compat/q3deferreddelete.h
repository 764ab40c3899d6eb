// How the deletion that close(TRUE) or a destructive close asks for is
// carried out, and whether the toolkit's user is running code Qt called.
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

// Code of the toolkit's user that Qt called (a reimplemented virtual, a
// slot) may run while Qt is inside any widget, in a call that goes on using
// the widget's window once that code returns (a state change asking the
// size hint). The toolkit's user may set a way that tells; by default no such
// code is known.
using InsideCallback = bool (*)();

inline InsideCallback& insideCallbackWay() {
  static InsideCallback way = nullptr;
  return way;
}

inline void setInsideCallback(InsideCallback how) { insideCallbackWay() = how; }

inline bool insideCallback() {
  InsideCallback how = insideCallbackWay();
  return how && how();
}

}  // namespace q3
