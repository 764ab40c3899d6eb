// The C++ half of bench/gridlayout: a 20 x 20 grid of compat widgets in a
// compat grid layout, laid out again and again at alternating sizes; with
// "--hint", every cell is a widget item answering sizeHint from an override
// of its own, which each pass asks again.
// Prints the best time of one layout pass, in microseconds.
//
// usage: build/bench/gridlayout_baseline [--hint] [PASSES]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/windows/q3gridlayout.h"
#include "compat/windows/q3layoutitem.h"
#include "compat/widgets/q3widget.h"

namespace {

class HintedItem : public q3::QWidgetItem {
 public:
  using q3::QWidgetItem::QWidgetItem;
  QSize sizeHint() const override { return QSize(30, 20); }
};

}  // namespace

int main(int argc, char** argv) {
  bool hint = false;
  int passes = 200;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--hint"))
      hint = true;
    else
      passes = std::max(1, std::atoi(argv[i]));
  }
  QApplication app(argc, argv);
  q3::QWidget top;
  auto* grid = new q3::QGridLayout(&top, 20, 20, 4, 2);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) {
      auto* w = new q3::QWidget(&top);
      if (hint)
        grid->addItem(new HintedItem(w), r, c);
      else
        grid->addWidget(w, r, c);
    }
  top.resize(800, 600);
  top.show();
  app.processEvents();
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < passes; ++i) {
      grid->invalidate();
      grid->setGeometry(QRect(0, 0, 800 + (i & 1), 600));
    }
    best = std::min(best, double(t.nsecsElapsed()) / passes / 1000.0);
  }
  std::printf("%.1f\n", best);
  return 0;
}
