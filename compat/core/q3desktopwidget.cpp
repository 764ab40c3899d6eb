// q3::QDesktopWidget (see the header).
#include "compat/core/q3desktopwidget.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>

namespace q3 {

QDesktopWidget::QDesktopWidget() : WidgetBase<::QWidget>(nullptr) {
  initQt3("desktop", 0);
  followScreens();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::screenAdded, this, &QDesktopWidget::followScreens);
    connect(app, &QGuiApplication::screenRemoved, this, &QDesktopWidget::followScreens);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QDesktopWidget::followScreens);
  }
}

void QDesktopWidget::followScreens() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return;
  connect(primary, &QScreen::virtualGeometryChanged, this, &QDesktopWidget::followScreens, Qt::UniqueConnection);
  const QRect g = primary->virtualGeometry();
  if (g == ::QWidget::geometry()) return;
  ::QWidget::setGeometry(g);
  emit resized(0);  // the one screen the desktop answers for
}

::QWidget* QDesktopWidget::screen(int) { return this; }

QDesktopWidget* QDesktopWidget::instance() {
  static QPointer<QDesktopWidget> desktop;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  // A top-level widget: the application deletes it with the others.
  if (!desktop && QThread::currentThread() == app->thread()) desktop = new QDesktopWidget;
  return desktop;
}

}  // namespace q3
#include "moc_q3desktopwidget.cpp"
