// q3::QDesktopWidget: Qt 3's desktop widget, a widget as large as the whole
// virtual desktop (every screen together), following the screens as they
// are added, removed or resized. Qt 6 has no such widget; it is never shown
// by the toolkit, and it answers for every screen (one virtual desktop).
#pragma once

#include "compat/q3widgetops.h"

namespace q3 {

class QDesktopWidget : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  QDesktopWidget();

  /// The widget of screen `n` (-1: the default screen): the desktop itself,
  /// which covers them all.
  ::QWidget* screen(int n = -1);

  /// The application's own desktop widget, made at its first use (on the
  /// application's thread) and deleted with the application; null without
  /// an application or before its first use from that thread.
  static QDesktopWidget* instance();

 signals:
  /// The desktop (screen 0, the one it answers for) changed its size.
  void resized(int screen);

 private:
  void followScreens();
};

}  // namespace q3
