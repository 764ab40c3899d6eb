// What the widget descriptions need beyond their declarations: the Qt 6
// side of Qt 3 functions that a plain Qt 6 widget (one Qt made itself) has
// no single call for.
//
// Overview: a QWidget wrapper can hold a compat widget (one Python made, or
// one made by compat code) or a plain Qt 6 widget. The descriptions' [q3]
// methods run the Qt 3 default of the first non-virtually (never a Python
// override: the wrapper is the default) and Qt 6's equivalent on the second.
// Protected methods are called through the derived class of the object
// Python made, which the generator writes.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3colorgroup.h"
#include "compat/q3widgetops.h"
#include "compat/q3windowtext.h"
#include "compat/qt3constants.h"
#include "qt/core/qgeometry.h"

#include <type_traits>

#include <QCloseEvent>
#include <QColor>
#include <QIcon>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <utility>

/// For virtual handlers whose result is a widget.
::QWidget* sipForceConvertToQWidget(PyObject* obj, int* iserr);

namespace qtc {

/// A new copy of `*p`, or null: results that Qt 3 handed out as the widget's
/// own objects are copies, since Qt replaces or frees those when they change.
template <class T>
inline T* copyOf(const T* p) {
  return p ? new T(*p) : nullptr;
}
/// A new copy of a pixmap, or null for a null pixmap.
inline QPixmap* copyOf(const QPixmap& pm) { return pm.isNull() ? nullptr : new QPixmap(pm); }

// Qt 3's close(alsoDelete): a plain Qt 6 widget is closed, and deleted later when asked.
inline bool close(::QWidget* w, bool alsoDelete) {
  if (q3::WidgetOps* o = q3::widgetOps(w)) return o->q3::WidgetOps::close(alsoDelete);
  const bool closed = w->close();
  if (closed && alsoDelete) w->deleteLater();
  return closed;
}

// The Qt 6 side of Qt 3 functions a plain widget has no counterpart of.

/// The window system gets a plain widget's caption cut, as a compat widget's.
inline void setCaption(::QWidget* w, const QString& caption) { q3::setWindowCaption(w, caption); }

/// The colour group of the state the widget is in (disabled, active or inactive window).
inline q3::QColorGroup colorGroup(const ::QWidget* w) {
  const QPalette::ColorGroup g = !w->isEnabled()       ? QPalette::Disabled
                                 : w->isActiveWindow() ? QPalette::Active
                                                       : QPalette::Inactive;
  return q3::QColorGroup(w->palette(), g);
}

/// A copy of the window icon set on the widget itself, or null: Qt 6's
/// windowIcon() falls back to the application's icon, which Qt 3's icon() did not.
QPixmap* windowIcon(::QWidget* w);
/// Qt 3's background colour: the background role's colour, filled.
void fillBackground(::QWidget* w, const QColor& color);
void setForeground(::QWidget* w, const QColor& color);

/// `part` (an object inside `w`, as its geometry rectangle) for a wrapper
/// that shows the widget's later changes; every wrapper of it is detached
/// when the widget is destroyed, so none is used after that.
void watchPart(::QObject* holder, const void* part);
template <class T>
const T& liveView(::QWidget* w, const T& part) {
  watchPart(w, &part);
  if constexpr (std::is_same_v<T, QRect>) watchWidgetRect(&part);
  return part;
}

}  // namespace qtc
