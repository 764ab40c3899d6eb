// QClipboard's Qt 3 selection mode and the application's desktop widget.
#pragma once

#include "sip/sip.h"

#include <QClipboard>
#include <QGuiApplication>

#include "compat/core/q3desktopwidget.h"

namespace qtc {

/// Qt 3's selection mode, one flag of the application's one clipboard: the
/// X11 selection when it is on and the platform has one, else the clipboard.
inline bool& clipboardSelection() {
  static bool on = false;
  return on;
}
inline QClipboard::Mode clipboardMode(const QClipboard* c) {
  return clipboardSelection() && c->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
}

inline QClipboard* clipboard() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw sipError{PyExc_RuntimeError, "QApplication.clipboard() needs a QApplication"};
  return QGuiApplication::clipboard();
}

inline q3::QDesktopWidget* desktop() {
  if (!QCoreApplication::instance()) throw sipError{PyExc_RuntimeError, "QApplication.desktop() needs a QApplication"};
  q3::QDesktopWidget* d = q3::QDesktopWidget::instance();
  if (!d) throw sipError{PyExc_RuntimeError, "QApplication.desktop() is first asked on the GUI thread"};
  return d;
}

}  // namespace qtc
