// The message box beside a running QApplication: its modal loop keeps the
// application's events flowing, on the application's thread or from another.
#include "winapi/messagebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

/// Presses a key in the window titled `caption` once it shows, with real input.
std::thread answer(const std::string& caption, const std::string& key) {
  return std::thread([=] {
    const std::string command = "for i in $(seq 200); do w=$(xdotool search --name '^" + caption +
                                "$' 2>/dev/null | head -1); [ -n \"$w\" ] && break; sleep 0.05; done; "
                                "xdotool windowactivate --sync \"$w\" >/dev/null 2>&1; sleep 0.3; xdotool key " +
                                key;
    std::system(command.c_str());
  });
}

int argc = 1;
char name[] = "messagebox_test";
char* argv[] = {name, nullptr};

}  // namespace

TEST(MessageBox, ApplicationEventsRunDuringTheBox) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  QApplication app(argc, argv);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);

  std::thread presser = answer("Same Thread", "Return");
  EXPECT_EQ(win::MessageBoxA(0, "On the application's thread", "Same Thread", win::MB_OKCANCEL), win::IDOK);
  presser.join();
  EXPECT_GT(ticks, 5) << "timers ran inside the box's loop";

  // From another thread the box runs on the application's thread.
  int result = 0;
  std::thread caller([&] {
    result = win::MessageBoxA(0, "From a worker", "Other Thread", win::MB_YESNO | win::MB_DEFBUTTON2);
    QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
  });
  presser = answer("Other Thread", "Return");
  app.exec();
  caller.join();
  presser.join();
  EXPECT_EQ(result, win::IDNO);
}
