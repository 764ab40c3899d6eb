// The baseline of bench/widgets: plain Qt 6 widgets made and deleted in C++,
// per second, best of 7 repeats. Prints one "name per-second" line per class.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

template <class Make>
double perSecond(int n, Make make) {
  double best = 0;
  for (int r = 0; r < 7; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) delete make();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    best = std::max(best, n / dt.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::printf("QPushButton %.0f\n", perSecond(n, [] { return new QPushButton(nullptr); }));
  std::printf("QLabel %.0f\n", perSecond(n, [] { return new QLabel(nullptr); }));
  std::printf("QWidget %.0f\n", perSecond(n, [] { return new QWidget(nullptr); }));
  return 0;
}
