// q3::WidgetSlots: Qt 3's widget slots for compat widgets whose Qt 6 class
// lacks them.
//
// Overview: Qt 3 declared its widget slots (setCaption, move, resize,
// adjustSize, ...) once, in QWidget, and every widget had them. Compat
// widgets join the Qt 3 part to a Qt 6 class through a template, which
// cannot carry a meta-object of its own, so a label or a line edit has only
// Qt 6's widget slots, and a wizard only Qt 6's dialog slots. A string
// connection to a Qt 3 widget slot (or a dialog's showExtension) that the
// widget's own meta-object lacks is made to the widget's WidgetSlots
// instead, whose slots call the widget's Qt 3 functions (the virtual ones
// virtually, so an override is reached).
// Implementation: one relay per widget, made on first need and kept in a
// table by widget; it is not the widget's child (children() stays Qt 3's).
// Life cycle: the relay goes (posted) when its widget goes; its slots do
// nothing once the widget is gone.
// Concurrency: GUI thread.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

namespace q3 {

class WidgetOps;

class WidgetSlots : public QObject {
  Q_OBJECT

 public:
  /// The object that holds the Qt 3 widget slot `member` ("1name(args)")
  /// for `rx`: rx itself when its meta-object has the member or it is not
  /// a compat widget, else its relay when the relay has the member.
  static QObject* holderFor(QObject* rx, const char* member);

  // Qt 3's spelling of the plain widget type in slot signatures.
  using QWidget = ::QWidget;

 public slots:
  void setEnabled(bool enable);
  void setDisabled(bool disable);
  void setCaption(const QString& caption);
  void setIcon(const QPixmap& icon);
  void setIconText(const QString& text);
  void setMouseTracking(bool enable);
  void setFocus();
  void clearFocus();
  void setUpdatesEnabled(bool enable);
  void update();
  void update(int x, int y, int w, int h);
  void update(const QRect& r);
  void repaint();
  void repaint(bool erase);
  void repaint(int x, int y, int w, int h, bool erase = true);
  void repaint(const QRect& r, bool erase = true);
  void repaint(const QRegion& r, bool erase = true);
  void show();
  void hide();
  void iconify();
  void showMinimized();
  void showMaximized();
  void showFullScreen();
  void showNormal();
  void polish();
  void constPolish();
  void close();
  void raise();
  void lower();
  void stackUnder(QWidget* w);
  void move(int x, int y);
  void move(const QPoint& p);
  void resize(int w, int h);
  void resize(const QSize& s);
  void setGeometry(int x, int y, int w, int h);
  void setGeometry(const QRect& r);
  void adjustSize();
  /// A dialog's (the relay offers it to dialogs only).
  void showExtension(bool showIt);

 private:
  explicit WidgetSlots(::QWidget* w);
  WidgetOps* ops() const;

  QPointer<::QWidget> w_;
};

}  // namespace q3
