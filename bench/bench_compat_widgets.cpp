// Compat widgets against plain Qt 6 widgets, measured in the same run:
// creation + deletion and painting, printed as ratios (compat / Qt 6).
//
// usage: build/bench/compat_widgets [ROUNDS]   (offscreen unless a platform is set)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "compat/widgets/q3frame.h"
#include "compat/widgets/q3label.h"
#include "compat/widgets/q3pushbutton.h"

#include "median.h"

namespace {

void report(const char* what, double compat, double qt6) {
  std::printf("%-44s compat %9.0f ns  qt6 %9.0f ns  ratio %.2f\n", what, compat, qt6, compat / qt6);
}

class Lines : public q3::QFrame {
 public:
  void drawContents(q3::QPainter* p) override {
    for (int i = 0; i < 1000; ++i) p->drawLine(0, i % 100, 200, (i * 7) % 100);
  }
};

class QtLines : public ::QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());  // as the frame clips its contents
    for (int i = 0; i < 1000; ++i) p.drawLine(0, i % 100, 200, (i * 7) % 100);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  QApplication app(argc, argv);
  ::QWidget parent;

  report("create+delete push button", median(rounds, 2000, [&] { delete new q3::QPushButton("push", &parent); }),
         median(rounds, 2000, [&] { delete new ::QPushButton("push", &parent); }));
  report("create+delete label", median(rounds, 2000, [&] { delete new q3::QLabel("label", &parent); }),
         median(rounds, 2000, [&] { delete new ::QLabel("label", &parent); }));

  QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
  auto paintInto = [&](::QWidget& w) { w.render(&target); };

  q3::QPushButton cButton("push", nullptr);
  ::QPushButton qButton("push");
  cButton.resize(100, 30);
  qButton.resize(100, 30);
  report("paint push button", median(rounds, 2000, [&] { paintInto(cButton); }),
         median(rounds, 2000, [&] { paintInto(qButton); }));

  q3::QLabel cLabel("a label with some text", nullptr);
  ::QLabel qLabel("a label with some text");
  cLabel.setFrameStyle(q3::QFrame::Box | q3::QFrame::Plain);
  qLabel.setFrameStyle(::QFrame::Box | ::QFrame::Plain);
  cLabel.resize(200, 30);
  qLabel.resize(200, 30);
  report("paint framed label", median(rounds, 2000, [&] { paintInto(cLabel); }),
         median(rounds, 2000, [&] { paintInto(qLabel); }));

  Lines cLines;
  QtLines qLines;
  cLines.resize(200, 100);
  qLines.resize(200, 100);
  report("paint 1000 lines (drawContents vs paintEvent)", median(rounds, 50, [&] { paintInto(cLines); }),
         median(rounds, 50, [&] { paintInto(qLines); }));
  return 0;
}
