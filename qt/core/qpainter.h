// Qt 3 semantics of the paint device, pixmap and painter classes over their
// natives, for the generated wrappers. The helpers run with the interpreter
// lock released unless they say otherwise; a refused call throws sipError,
// which the wrapper raises once it has the lock.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3paintdevice.h"
#include "compat/core/q3paintdevicemetrics.h"
#include "compat/core/q3painter.h"
#include "compat/core/q3printer.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPixmap>

namespace qtc {

// Qt 6 ends the process when a pixmap (or a font database, for rich text) is
// needed before the application; Qt 3 programs that do so get an exception
// instead.
inline void needApplication(const char* message = "QPaintDevice: Must construct a QApplication before a QPaintDevice") {
  if (!QGuiApplication::instance()) throw sipError{PyExc_RuntimeError, message};
}

inline constexpr const char* kMovieNeedsApp = "QMovie: Must construct a QApplication before a QMovie";
inline constexpr const char* kRichTextNeedsApp =
    "QSimpleRichText: Must construct a QApplication before a QSimpleRichText";

// Qt 3's colour modes as Qt 6 conversion flags: Auto 0, Color 1, Mono 2.
inline Qt::ImageConversionFlags colorMode(int mode) {
  switch (mode) {
    case 1: return Qt::ColorOnly;
    case 2: return Qt::MonoOnly;
    default: return Qt::AutoColor;
  }
}

// Qt 3's pen styles are Qt 6's (NoPen 0 ... DashDotDotLine 5).
inline Qt::PenStyle penStyle(long style) {
  if (style < Qt::NoPen || style > Qt::DashDotDotLine) throw sipError{PyExc_ValueError, "unknown pen style"};
  return Qt::PenStyle(style);
}

// The painter's current font, pen and brush, handed to Python in place:
// the painter then detaches their wrappers as it goes.
inline const QFont& heldFont(const q3::QPainter* p) {
  p->shareState();
  return p->font();
}
inline const QPen& heldPen(const q3::QPainter* p) {
  p->shareState();
  return p->pen();
}
inline const QBrush& heldBrush(const q3::QPainter* p) {
  p->shareState();
  return p->brush();
}

inline bool loadFromData(QPixmap& pm, const char* data, Py_ssize_t len, const char* format, int mode) {
  if (!data || len <= 0 || len > INT32_MAX) return false;
  return pm.loadFromData(reinterpret_cast<const uchar*>(data), uint(len), format, colorMode(mode));
}

/// The contents of a window (0: the whole screen) from (x, y); a width or
/// height of -1 reaches the window's edge.
QPixmap grabWindow(void* window, int x, int y, int w, int h);
/// The same for a widget, painted into the pixmap.
QPixmap grabWidget(::QWidget* widget, int x, int y, int w, int h);

/// A device is about to be destroyed: the painters still active on it end,
/// and the metrics made on it lose it.
inline void deviceGoing(const QPaintDevice* device) {
  q3::QPainter::endPaintersOn(device);
  q3::QPaintDeviceMetrics::deviceGoing(device);
}

/// A metric of the device, which must still exist.
inline int metric(const q3::QPaintDeviceMetrics& m, bool height) {
  if (!m.isValid()) throw sipError{PyExc_RuntimeError, "Underlying C/C++ object has been deleted"};
  return height ? m.height() : m.width();
}

/// The release of objects the binding never destroys (Qt's own rich-text
/// internals).
inline void leaveNative(void*, int) {}

}  // namespace qtc

// The releases of the paint devices Python owns: each tells the painters and
// metrics on the device first (qtc::deviceGoing).
void sipReleaseQPixmap(void* ptr, int flags);
void sipReleaseQPaintDevice(void* ptr, int flags);
void sipReleaseQPrinter(void* ptr, int flags);

/// QPixmap's constructors: each makes a sipQPixmap.
PyObject* sipNewQPixmap(PyObject* self, PyObject* args);

/// The native pixmap of a reimplemented virtual's Python result (None: null).
QPixmap* sipForceConvertToQPixmap(PyObject* obj, int* iserr);
