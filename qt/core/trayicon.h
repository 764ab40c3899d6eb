// TrayIcon: an icon in the desktop's notification area, with a tool tip and
// an optional pop-up menu, turning the shell's mouse notifications into
// mouse events and the clicked and doubleClicked signals.
//
// Overview: hidden until show(); shown, it is a Qt 6 QSystemTrayIcon (the
// XEmbed tray of the X11 desktop, or a StatusNotifier host where the
// platform theme offers one). What the shell reports comes in as the
// Windows tray callback messages (WM_LBUTTONDOWN and kin) and goes through
// shellMessage, which builds the mouse event and sends it to this object
// through the application's notify, so application-wide event filters see
// it; event() hands it to the four virtual mouse handlers.
// Implementation: on the XEmbed path Qt 6 reports only presses and double
// clicks, so the icon's own tray window is watched for every mouse event
// (move, press, release, double click per button); on a StatusNotifier
// host only the activations are known, and each one stands for the
// messages a click of that kind sends. The shell shows the first 63
// characters of the tool tip in Latin-1, and the icon with a one-bit mask.
// Life cycle: the tray icon (and its window) is made by show() and
// deleted by hide() and the destructor; Qt 6 makes the window again when
// the notification area restarts, and the icon is watched again. The
// pop-up menu is not owned: a menu that goes reads as none.
// Concurrency: GUI thread.
#pragma once

#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class QSystemTrayIcon;
class QWidget;

class TrayIcon : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
  Q_PROPERTY(QPixmap icon READ icon WRITE setIcon)

 public:
  /// The tray callback messages of the Windows shell that reach the icon.
  enum ShellMessage {
    ContextMenu = 0x7B,
    MouseMove = 0x200,
    LeftDown = 0x201,
    LeftUp = 0x202,
    LeftDoubleClick = 0x203,
    RightDown = 0x204,
    RightUp = 0x205,
    RightDoubleClick = 0x206,
    MiddleDown = 0x207,
    MiddleUp = 0x208,
    MiddleDoubleClick = 0x209,
  };

  TrayIcon(const QPixmap& icon, const QString& toolTip, QMenu* popup = nullptr, QObject* parent = nullptr,
           const char* name = nullptr);
  ~TrayIcon() override;

  QPixmap icon() const { return icon_; }
  QString toolTip() const { return toolTip_; }
  /// The menu a right-button release pops up (not owned; null for none).
  void setPopup(QMenu* popup) { popup_ = popup; }
  QMenu* popup() const { return popup_; }

  /// The notification-area icon while shown, null while hidden.
  QSystemTrayIcon* shellIcon() const { return tray_.get(); }
  /// Delivers one tray callback message as the shell would: a mouse event
  /// at the cursor's position, sent through the application. Returns the
  /// delivery's result; false for a message that is no mouse message and
  /// without an application.
  bool shellMessage(int message);

  /// The tip the shell shows for `text`: its first 63 characters in Latin-1.
  static QString shellTip(const QString& text);
  /// The icon the shell shows for `pixmap`: its colours with a one-bit mask
  /// (fully opaque when the pixmap has no mask).
  static QPixmap shellPixmap(const QPixmap& pixmap);

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  // The default mouse handlers; public so that the binding can run them
  // non-virtually for a Python reimplementation's base call.
  virtual void mouseMoveEvent(QMouseEvent* e);
  virtual void mousePressEvent(QMouseEvent* e);
  virtual void mouseReleaseEvent(QMouseEvent* e);
  virtual void mouseDoubleClickEvent(QMouseEvent* e);

 public slots:
  void setIcon(const QPixmap& icon);
  void setToolTip(const QString& text);
  void show();
  void hide();

 signals:
  void clicked(const QPoint& globalPos);
  void doubleClicked(const QPoint& globalPos);

 private:
  /// Finds the tray window Qt made for this icon and watches it; while that
  /// is ambiguous, tries again up to `tries` times.
  void watchShellWindow(int tries = 30);
  void activated(int reason);
  /// Delivers a message from the tray later, as the shell posts it.
  void post(int message);

  QPointer<QMenu> popup_;
  QPixmap icon_;
  QString toolTip_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QPointer<QWidget> window_;
};
