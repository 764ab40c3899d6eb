// Event delivery through the application's notify, measured in the same run:
// an event sent to a widget (whose delivery the application tracks) and to
// a window system window, each as a ratio to the same event sent to a plain
// object (which the application hands straight on).
//
// usage: build/bench/notify [ROUNDS]   (offscreen unless a platform is set)
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "compat/core/q3application.h"

#include "median.h"

namespace {

void report(const char* what, double ns, double base) {
  std::printf("%-36s %7.1f ns  plain object %7.1f ns  ratio %.2f\n", what, ns, base, ns / base);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  q3::QApplication app(argc, argv);
  QObject plain;
  ::QWidget widget;
  widget.resize(50, 50);
  widget.show();
  QWindow* window = widget.windowHandle();
  QEvent ev(QEvent::User);
  auto send = [&ev](QObject* to) { return [&ev, to] { QCoreApplication::sendEvent(to, &ev); }; };
  const int n = 200000;
  const double base = median(rounds, n, send(&plain));
  report("user event to a widget", median(rounds, n, send(&widget)), base);
  if (window) report("user event to its window", median(rounds, n, send(window)), base);
  return 0;
}
