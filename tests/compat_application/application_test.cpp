// The Qt 3 application object: its options, main widget, nested loops and
// the top-level widgets it takes with it. One application per process, so
// one test walks through its life.
#include <gtest/gtest.h>

#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "compat/core/q3application.h"
#include "compat/widgets/q3widget.h"

namespace {

TEST(Application, Qt3LifeCycle) {
  std::vector<std::string> args = {"prog", "-style", "Fusion", "a", "-reverse", "-session=s1", "b", "-platform", "x"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = int(args.size());
  auto* app = new q3::QApplication(argc, argv.data());
  ASSERT_EQ(q3::applicationObject, app);

  // Qt 3's options are consumed; everything else is the application's, in order.
  std::vector<std::string> left(argv.begin(), argv.begin() + argc);
  EXPECT_EQ(left, (std::vector<std::string>{"prog", "a", "b", "-platform", "x"}));
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_TRUE(q3::QApplication::reverseLayout());
  EXPECT_EQ(QApplication::style()->name(), "fusion");
  EXPECT_STREQ(app->name(), "unnamed");
  app->setName("theApp");
  EXPECT_STREQ(app->name(), "theApp");

  // A nested loop runs until exit_loop.
  QTimer::singleShot(0, app, [&] {
    EXPECT_EQ(app->loopLevel(), 1);
    app->exit_loop();
  });
  EXPECT_EQ(app->enter_loop(), 0);
  EXPECT_EQ(app->loopLevel(), 0);

  // Closing another window does not end the program; closing the main widget does.
  auto* mainWidget = new q3::QWidget;
  auto* other = new q3::QWidget;
  app->setMainWidget(mainWidget);
  EXPECT_EQ(app->mainWidget(), mainWidget);
  mainWidget->show();
  other->show();
  bool otherClosedFirst = false;
  QTimer::singleShot(0, app, [&] { other->::QWidget::close(); });
  QTimer::singleShot(50, app, [&] {
    otherClosedFirst = true;
    mainWidget->::QWidget::close();
  });
  QTimer::singleShot(5000, app, [] { QCoreApplication::exit(99); });  // watchdog
  EXPECT_EQ(app->exec(), 0);
  EXPECT_TRUE(otherClosedFirst) << "the last-window rule of Qt 6 did not end the loop early";

  // The application takes its top-level widgets with it.
  QPointer<q3::QWidget> a = mainWidget, b = other;
  QPointer<q3::QWidget> child = new q3::QWidget(other);
  delete app;
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(child.isNull());
  EXPECT_EQ(q3::applicationObject, nullptr);
}

}  // namespace
