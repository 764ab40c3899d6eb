// TrayIcon (see the header).
#include "qt/core/trayicon.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "compat/core/q3application.h"
#include "compat/windows/q3popupmenu.h"
#include "compat/q3widgetops.h"

namespace {

/// Runs a function when the platform reports that the notification area
/// changed (it restarted, or came up after the icon was shown).
class ShellWatch : public QObject {
  Q_OBJECT

 public:
  ShellWatch(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {
    // The platform's native interface is a QObject (its only base), whose
    // header Qt keeps private.
    QObject* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
      connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(trayChanged()), Qt::QueuedConnection);
  }

 public slots:
  void trayChanged() { changed_(); }

 private:
  std::function<void()> changed_;
};

/// The icons shown now: the application hides them before it goes, while
/// their windows can still be deleted.
std::vector<TrayIcon*>& shownIcons() {
  static std::vector<TrayIcon*> icons;
  return icons;
}

void hideAllIcons() {
  while (!shownIcons().empty()) shownIcons().back()->hide();
}

/// The shell's mouse message for a mouse event of the tray window, 0 for none.
int messageFor(const QEvent* e) {
  const auto* m = static_cast<const QMouseEvent*>(e);
  const int column = m->button() == Qt::LeftButton     ? 0
                     : m->button() == Qt::RightButton  ? 1
                     : m->button() == Qt::MiddleButton ? 2
                                                       : -1;
  switch (e->type()) {
    case QEvent::MouseMove: return TrayIcon::MouseMove;
    case QEvent::MouseButtonPress: return column < 0 ? 0 : TrayIcon::LeftDown + 3 * column;
    case QEvent::MouseButtonRelease: return column < 0 ? 0 : TrayIcon::LeftUp + 3 * column;
    case QEvent::MouseButtonDblClick: return column < 0 ? 0 : TrayIcon::LeftDoubleClick + 3 * column;
    default: return 0;
  }
}

}  // namespace

TrayIcon::TrayIcon(const QPixmap& icon, const QString& toolTip, QMenu* popup, QObject* parent, const char* name)
    : QObject(parent), popup_(popup), icon_(icon), toolTip_(toolTip) {
  if (name) setObjectName(QString::fromUtf8(name));
}

TrayIcon::~TrayIcon() { hide(); }

QString TrayIcon::shellTip(const QString& text) {
  QString tip = text.left(63);
  const qsizetype nul = tip.indexOf(QChar(0));
  if (nul >= 0) tip.truncate(nul);
  return QString::fromLatin1(tip.toLatin1());
}

QPixmap TrayIcon::shellPixmap(const QPixmap& pixmap) {
  if (pixmap.isNull()) {
    // The shell still shows an icon without an image: an empty one.
    QPixmap empty(22, 22);
    empty.fill(Qt::transparent);
    return empty;
  }
  if (!pixmap.hasAlpha()) return pixmap;
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qAlpha(row[x]) >= 128 ? row[x] | 0xff000000u : 0u;
  }
  return QPixmap::fromImage(image);
}

void TrayIcon::show() {
  if (tray_) return;
  // Without the application there is no desktop to show the icon on.
  if (!qobject_cast<::QApplication*>(QCoreApplication::instance()) || QCoreApplication::closingDown()) return;
  static const bool cleanup = (qAddPostRoutine(hideAllIcons), true);
  (void)cleanup;
  tray_ = std::make_unique<QSystemTrayIcon>(QIcon(shellPixmap(icon_)));
  tray_->setToolTip(shellTip(toolTip_));
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { activated(int(r)); });
  new ShellWatch(tray_.get(), [this] { watchShellWindow(); });
  tray_->show();
  shownIcons().push_back(this);
  watchShellWindow();
}

void TrayIcon::hide() {
  if (!tray_) return;
  auto& icons = shownIcons();
  icons.erase(std::remove(icons.begin(), icons.end(), this), icons.end());
  if (window_) window_->removeEventFilter(this);
  window_ = nullptr;
  tray_.reset();  // Qt takes the icon out of the notification area and deletes its window
}

void TrayIcon::setIcon(const QPixmap& icon) {
  icon_ = icon;
  if (tray_) tray_->setIcon(QIcon(shellPixmap(icon_)));
}

void TrayIcon::setToolTip(const QString& text) {
  toolTip_ = text;
  if (tray_) tray_->setToolTip(shellTip(toolTip_));
}

void TrayIcon::watchShellWindow(int tries) {
  if (!tray_ || window_) return;
  // Qt 6 makes one window per icon in the tray; ours is the one at this
  // icon's place, or the only one nobody watches yet. Windows the tray has
  // not placed yet all sit at one place: asked again a little later.
  const QRect place = tray_->geometry();
  QWidget* found = nullptr;
  int free = 0, atPlace = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->inherits("QSystemTrayIconSys") || w->property(q3::ownedWindowProperty).toBool()) continue;
    ++free;
    if (place.isValid() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) == place) {
      if (!atPlace++) found = w;
    } else if (!atPlace) {
      found = w;
    }
  }
  if (atPlace != 1 && free != 1) {
    if (free > 1 && tries > 0) QTimer::singleShot(100, tray_.get(), [this, tries] { watchShellWindow(tries - 1); });
    return;
  }
  window_ = found;
  found->setProperty(q3::ownedWindowProperty, true);  // deleted with the icon, never with the application
  found->installEventFilter(this);
}

void TrayIcon::activated(int reason) {
  // The shell window reports every message itself when it is watched.
  if (window_) return;
  watchShellWindow();
  std::vector<int> messages;
  switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::Trigger: messages = {LeftDown, LeftUp}; break;
    case QSystemTrayIcon::DoubleClick: messages = {LeftDoubleClick, LeftUp}; break;
    case QSystemTrayIcon::Context: messages = {RightDown, RightUp}; break;
    case QSystemTrayIcon::MiddleClick: messages = {MiddleDown, MiddleUp}; break;
    default: return;
  }
  // A window found just now reports the rest of this click itself.
  if (window_) messages.resize(1);
  for (int m : messages) post(m);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_ && dynamic_cast<QMouseEvent*>(e)) {
    // Handled later, as the shell posts its messages: a handler may hide or
    // delete the icon, and with it the window Qt is delivering to now.
    if (const int m = messageFor(e)) post(m);
  }
  return QObject::eventFilter(watched, e);
}

void TrayIcon::post(int message) {
  // Messages still pending when the icon is hidden go with its window.
  QMetaObject::invokeMethod(
      this,
      [this, message, shown = QPointer<QSystemTrayIcon>(tray_.get())] {
        if (shown && shown == tray_.get()) shellMessage(message);
      },
      Qt::QueuedConnection);
}

bool TrayIcon::shellMessage(int message) {
  QEvent::Type type;
  Qt::MouseButton button;
  switch (message) {
    case MouseMove: type = QEvent::MouseMove, button = Qt::NoButton; break;
    case LeftDown: type = QEvent::MouseButtonPress, button = Qt::LeftButton; break;
    case LeftUp: type = QEvent::MouseButtonRelease, button = Qt::LeftButton; break;
    case LeftDoubleClick: type = QEvent::MouseButtonDblClick, button = Qt::LeftButton; break;
    case RightDown: type = QEvent::MouseButtonPress, button = Qt::RightButton; break;
    case RightUp:
    case ContextMenu: type = QEvent::MouseButtonRelease, button = Qt::RightButton; break;
    case RightDoubleClick: type = QEvent::MouseButtonDblClick, button = Qt::RightButton; break;
    case MiddleDown: type = QEvent::MouseButtonPress, button = Qt::MiddleButton; break;
    case MiddleUp: type = QEvent::MouseButtonRelease, button = Qt::MiddleButton; break;
    case MiddleDoubleClick: type = QEvent::MouseButtonDblClick, button = Qt::MiddleButton; break;
    default: return false;
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QPoint global = QCursor::pos();
  const QPoint local = window_ ? window_->mapFromGlobal(global) : global;
  const Qt::MouseButtons after =
      type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(local), QPointF(global), button, after, Qt::NoModifier);
  return QCoreApplication::sendEvent(this, &event);
}

bool TrayIcon::event(QEvent* e) {
  auto* m = dynamic_cast<QMouseEvent*>(e);
  if (!m) return QObject::event(e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: mousePressEvent(m); return true;
    case QEvent::MouseButtonRelease: mouseReleaseEvent(m); return true;
    case QEvent::MouseButtonDblClick: mouseDoubleClickEvent(m); return true;
    case QEvent::MouseMove: mouseMoveEvent(m); return true;
    default: return QObject::event(e);
  }
}

void TrayIcon::mouseMoveEvent(QMouseEvent* e) { e->ignore(); }

void TrayIcon::mousePressEvent(QMouseEvent* e) { e->ignore(); }

void TrayIcon::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint global = e->globalPosition().toPoint();
  const Qt::MouseButton button = e->button();
  e->ignore();
  if (button == Qt::LeftButton) {
    emit clicked(global);
  } else if (button == Qt::RightButton) {
    // Each step may run Python code that deletes the menu.
    QPointer<QMenu> menu = popup_;
    auto activate = [&menu] {
      if (!menu) return;
      if (q3::WidgetOps* ops = q3::widgetOps(menu))
        ops->setActiveWindow();
      else
        menu->activateWindow();
    };
    activate();
    if (!menu) return;
    if (auto* pm = dynamic_cast<q3::QPopupMenu*>(menu.data()))
      pm->popup(global, -1);
    else
      menu->popup(global);
    activate();
  }
}

void TrayIcon::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint global = e->globalPosition().toPoint();
  const Qt::MouseButton button = e->button();
  e->ignore();
  if (button == Qt::LeftButton) emit doubleClicked(global);
}

#include "trayicon.moc"
#include "moc_trayicon.cpp"
