// q3::QWidget: Qt 3's plain widget, a Qt 6 QWidget with the Qt 3 widget part.
#pragma once

#include "compat/q3widgetops.h"

namespace q3 {

class QWidget : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  /// Qt 3's constructor: parent, object name and Qt 3 widget flags.
  explicit QWidget(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

  using WidgetBase<::QWidget>::close;

 public slots:
  // Qt 3's slots of a widget. Each is the Qt 3 virtual function (or reaches
  // it), so a connection also reaches a derived class's version.
  void setEnabled(bool enable) override { WidgetOps::setEnabled(enable); }
  void setDisabled(bool disable) { setEnabled(!disable); }
  void setCaption(const QString& caption) override { WidgetOps::setCaption(caption); }
  void setIcon(const QPixmap& icon) override { WidgetOps::setIcon(icon); }
  void setMouseTracking(bool enable) override { WidgetOps::setMouseTracking(enable); }
  void setFocus() override { WidgetOps::setFocus(); }
  void clearFocus() { ::QWidget::clearFocus(); }
  void setUpdatesEnabled(bool enable) override { WidgetOps::setUpdatesEnabled(enable); }
  void show() override { WidgetOps::show(); }
  void hide() override { WidgetOps::hide(); }
  void showMinimized() override { WidgetOps::showMinimized(); }
  void showMaximized() override { WidgetOps::showMaximized(); }
  void showNormal() override { WidgetOps::showNormal(); }
  void polish() override { WidgetOps::polish(); }
  bool close() { return close(false); }
  void move(int x, int y) override { WidgetOps::move(x, y); }
  void move(const QPoint& p) { move(p.x(), p.y()); }
  void resize(int w, int h) override { WidgetOps::resize(w, h); }
  void resize(const QSize& s) { resize(s.width(), s.height()); }
  void setGeometry(int x, int y, int w, int h) override { WidgetOps::setGeometry(x, y, w, h); }
  void setGeometry(const QRect& r) { WidgetOps::setGeometry(r); }
  void adjustSize() override { WidgetOps::adjustSize(); }
};

}  // namespace q3
