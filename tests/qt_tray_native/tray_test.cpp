// The tray icon's native side: the tip and icon the shell is given, and the
// shell's mouse messages turned into events, handlers and signals.
#include "qt/core/trayicon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QSystemTrayIcon>

#include <vector>

#include "compat/windows/q3popupmenu.h"

namespace {

int argc = 1;
char arg0[] = "qt_tray_native";
char* argv[] = {arg0, nullptr};

class Env : public ::testing::Environment {
 public:
  void SetUp() override { app = new QApplication(argc, argv); }
  void TearDown() override { delete app; }
  QApplication* app = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new Env);

/// Records what reaches the four handlers, then runs the defaults.
class Recording : public TrayIcon {
 public:
  using TrayIcon::TrayIcon;
  std::vector<std::pair<QEvent::Type, Qt::MouseButton>> seen;
  std::vector<Qt::MouseButtons> buttons;
  void note(QMouseEvent* e) {
    seen.emplace_back(e->type(), e->button());
    buttons.push_back(e->buttons());
  }
  void mouseMoveEvent(QMouseEvent* e) override { note(e), TrayIcon::mouseMoveEvent(e); }
  void mousePressEvent(QMouseEvent* e) override { note(e), TrayIcon::mousePressEvent(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { note(e), TrayIcon::mouseReleaseEvent(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { note(e), TrayIcon::mouseDoubleClickEvent(e); }
};

TEST(TrayIconTest, TipIsTheFirst63CharactersInLatin1) {
  const struct {
    QString text, shown;
  } cases[] = {
      {QString(100, QChar('a')), QString(63, QChar('a'))},
      {QString(63, QChar('b')), QString(63, QChar('b'))},
      {"", ""},
      {QString::fromUtf8("caf\u00e9 \u20ac"), QString::fromUtf8("caf\u00e9 ?")},
      {QString("ab") + QChar(0) + "cd", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayIcon::shellTip(c.text), c.shown) << c.text.toStdString();
}

TEST(TrayIconTest, TheShownIconFollowsTipAndIconChanges) {
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  TrayIcon icon(pm, QString(100, QChar('x')));
  EXPECT_EQ(icon.shellIcon(), nullptr);
  icon.show();
  QSystemTrayIcon* shown = icon.shellIcon();
  ASSERT_NE(shown, nullptr);
  icon.show();
  EXPECT_EQ(icon.shellIcon(), shown);  // shown once
  EXPECT_EQ(shown->toolTip(), QString(63, QChar('x')));
  EXPECT_EQ(icon.toolTip(), QString(100, QChar('x')));
  icon.setToolTip("");  // an empty tip clears the shown one
  EXPECT_EQ(shown->toolTip(), "");
  QPixmap blue(8, 8);
  blue.fill(Qt::blue);
  icon.setIcon(blue);
  EXPECT_EQ(shown->icon().pixmap(8, 8).toImage().pixel(4, 4), QColor(Qt::blue).rgb());
  EXPECT_TRUE(icon.setProperty("toolTip", QString("by property")));
  EXPECT_EQ(shown->toolTip(), "by property");
  EXPECT_EQ(icon.property("icon").value<QPixmap>().width(), 8);
  icon.hide();
  icon.hide();
  EXPECT_EQ(icon.shellIcon(), nullptr);
}

TEST(TrayIconTest, TheShellIconHasAOneBitMask) {
  QPixmap opaque(4, 4);
  opaque.fill(QColor(10, 20, 30));
  const QImage o = TrayIcon::shellPixmap(opaque).toImage();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(qAlpha(o.pixel(x, 0)), 255);
  QImage img(3, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(200, 0, 0, 255));
  img.setPixel(1, 0, qRgba(0, 200, 0, 160));
  img.setPixel(2, 0, qRgba(0, 0, 200, 60));
  const QImage m = TrayIcon::shellPixmap(QPixmap::fromImage(img)).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(m.pixel(0, 0), qRgba(200, 0, 0, 255));
  EXPECT_EQ(qAlpha(m.pixel(1, 0)), 255);  // mostly opaque: opaque, its colour kept
  EXPECT_NEAR(qGreen(m.pixel(1, 0)), 200, 2);
  EXPECT_EQ(qAlpha(m.pixel(2, 0)), 0);  // mostly clear: clear
  EXPECT_FALSE(TrayIcon::shellPixmap(QPixmap()).isNull());
}

TEST(TrayIconTest, ShellMessagesBecomeEventsAndSignals) {
  Recording icon(QPixmap(), "t");
  std::vector<QPoint> clicked, doubled;
  QObject::connect(&icon, &TrayIcon::clicked, [&](const QPoint& p) { clicked.push_back(p); });
  QObject::connect(&icon, &TrayIcon::doubleClicked, [&](const QPoint& p) { doubled.push_back(p); });
  const struct {
    int message;
    QEvent::Type type;
    Qt::MouseButton button;
  } cases[] = {
      {TrayIcon::MouseMove, QEvent::MouseMove, Qt::NoButton},
      {TrayIcon::LeftDown, QEvent::MouseButtonPress, Qt::LeftButton},
      {TrayIcon::LeftUp, QEvent::MouseButtonRelease, Qt::LeftButton},
      {TrayIcon::LeftDoubleClick, QEvent::MouseButtonDblClick, Qt::LeftButton},
      {TrayIcon::RightDown, QEvent::MouseButtonPress, Qt::RightButton},
      {TrayIcon::RightUp, QEvent::MouseButtonRelease, Qt::RightButton},
      {TrayIcon::RightDoubleClick, QEvent::MouseButtonDblClick, Qt::RightButton},
      {TrayIcon::MiddleDown, QEvent::MouseButtonPress, Qt::MiddleButton},
      {TrayIcon::MiddleUp, QEvent::MouseButtonRelease, Qt::MiddleButton},
      {TrayIcon::MiddleDoubleClick, QEvent::MouseButtonDblClick, Qt::MiddleButton},
      {TrayIcon::ContextMenu, QEvent::MouseButtonRelease, Qt::RightButton},
  };
  for (const auto& c : cases) {
    icon.seen.clear();
    EXPECT_TRUE(icon.shellMessage(c.message)) << c.message;
    ASSERT_EQ(icon.seen.size(), 1u) << c.message;
    EXPECT_EQ(icon.seen[0].first, c.type) << c.message;
    EXPECT_EQ(icon.seen[0].second, c.button) << c.message;
  }
  icon.seen.clear();
  EXPECT_FALSE(icon.shellMessage(0x20A));  // a message that is no mouse message
  EXPECT_FALSE(icon.shellMessage(-1));
  EXPECT_TRUE(icon.seen.empty());
  ASSERT_EQ(clicked.size(), 1u);  // the left release
  EXPECT_EQ(clicked[0], QCursor::pos());
  EXPECT_EQ(doubled.size(), 1u);  // the left double click
  icon.blockSignals(true);
  icon.shellMessage(TrayIcon::LeftUp);
  EXPECT_EQ(clicked.size(), 1u);
}

TEST(TrayIconTest, ARightReleasePopsTheMenuUpUnlessItWent) {
  auto* menu = new q3::QPopupMenu();
  menu->insertItem("one");
  TrayIcon icon(QPixmap(), "t", menu);
  icon.shellMessage(TrayIcon::RightUp);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  delete menu;
  EXPECT_EQ(icon.popup(), nullptr);
  icon.shellMessage(TrayIcon::RightUp);  // nothing to pop up: nothing happens
}

TEST(TrayIconTest, ActivationsStandForTheClicksOfAHostWithoutTrayWindows) {
  // Without a tray window to watch (a StatusNotifier host), Qt reports only
  // what a click was; each activation stands for the messages of that click.
  auto* menu = new q3::QPopupMenu();
  menu->insertItem("one");
  Recording icon(QPixmap(), "t", menu);
  std::vector<QPoint> clicked, doubled;
  QObject::connect(&icon, &TrayIcon::clicked, [&](const QPoint& p) { clicked.push_back(p); });
  QObject::connect(&icon, &TrayIcon::doubleClicked, [&](const QPoint& p) { doubled.push_back(p); });
  icon.show();
  ASSERT_NE(icon.shellIcon(), nullptr);
  emit icon.shellIcon()->activated(QSystemTrayIcon::Trigger);
  emit icon.shellIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(icon.seen.empty());  // delivered later, as the shell posts them
  QCoreApplication::processEvents();
  using E = QEvent;
  const std::vector<std::pair<QEvent::Type, Qt::MouseButton>> left = {{E::MouseButtonPress, Qt::LeftButton},
                                                                      {E::MouseButtonRelease, Qt::LeftButton},
                                                                      {E::MouseButtonDblClick, Qt::LeftButton},
                                                                      {E::MouseButtonRelease, Qt::LeftButton}};
  EXPECT_EQ(icon.seen, left);
  EXPECT_EQ(clicked.size(), 2u);
  EXPECT_EQ(doubled.size(), 1u);
  emit icon.shellIcon()->activated(QSystemTrayIcon::Context);
  QCoreApplication::processEvents();
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  // Messages still pending when the icon is hidden go with it.
  icon.seen.clear();
  emit icon.shellIcon()->activated(QSystemTrayIcon::Trigger);
  icon.hide();
  QCoreApplication::processEvents();
  EXPECT_TRUE(icon.seen.empty());
  delete menu;
}

TEST(TrayIconTest, EventsThatAreNoMouseEventsGoToQObject) {
  Recording icon(QPixmap(), "t");
  QEvent bare(QEvent::MouseButtonPress);
  QCoreApplication::sendEvent(&icon, &bare);
  EXPECT_TRUE(icon.seen.empty());
}

}  // namespace
