// The widget wrapper's calls into Qt.
//
// A QWidget wrapper can hold a compat widget (one Python made, or one made by
// compat code) or a plain Qt 6 widget that Qt made itself. Only the first has
// the Qt 3 mixin, so each Qt 3 function asks q3::widgetOps() and runs the Qt 3
// default non-virtually (never a Python override: the wrapper is the default),
// falling back to the Qt 6 equivalent for a plain widget.
#pragma once

#include "sip/sip.h"

#include "compat/q3widgetops.h"
#include "compat/qt3constants.h"

#include <QWidget>

/// For virtual handlers whose result is a widget.
::QWidget* sipForceConvertToQWidget(PyObject* obj, int* iserr);

namespace qtc {

// Runs q3(ops) on a compat widget, else qt6().
template <class Q3, class Q6>
inline auto viaOps(::QWidget* w, Q3 q3, Q6 qt6) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return q3(o);
  return qt6();
}

#define QTC_OPS(w, q3call, qt6call) \
  ::qtc::viaOps((w), [&](q3::WidgetOps* o) { return o->q3::WidgetOps::q3call; }, [&] { return (w)->qt6call; })

inline QString caption(::QWidget* w) { return w->windowTitle(); }

inline void setFocusPolicy(::QWidget* w, long policy) {
  QTC_OPS(w, setFocusPolicy(int(policy)), setFocusPolicy(q3::focusPolicyToQt6(int(policy))));
}

inline void setBackgroundMode(::QWidget* w, long mode) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->q3::WidgetOps::setBackgroundMode(int(mode));
}

inline void setBackgroundMode(::QWidget* w, long mode, long visual) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->q3::WidgetOps::setBackgroundMode(int(mode), int(visual));
}

inline void drawText(::QWidget* w, int x, int y, const QString& s) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->drawText(x, y, s);
}

// Qt 3's close(alsoDelete): a plain Qt 6 widget is closed, and deleted later when asked.
inline bool close(::QWidget* w, bool alsoDelete) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->q3::WidgetOps::close(alsoDelete);
  const bool closed = w->close();
  if (closed && alsoDelete) w->deleteLater();
  return closed;
}

// close() and resize(QSize) reach the virtual Qt 3 function, and so a Python override.
inline bool closeVirtual(::QWidget* w) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->close(false);
  return w->close();
}

inline void resizeVirtual(::QWidget* w, const QSize& s) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) o->resize(s.width(), s.height());
  else w->resize(s);
}

inline void* winId(::QWidget* w) { return reinterpret_cast<void*>(static_cast<quintptr>(w->winId())); }

}  // namespace qtc
