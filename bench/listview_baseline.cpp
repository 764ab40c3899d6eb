// The C++ half of bench/listview: 100 000 list view items inserted through
// the compat classes and sorted, in microseconds (best of 3).
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

#include "compat/q3listview.h"
#include "compat/q3listviewitem.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  double best = 1e300;
  for (int r = 0; r < 3; ++r) {
    q3::QListView view;
    view.addColumn(QStringLiteral("name"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
      new q3::QListViewItem(&view, QString::number((i * 7919) % n));
    view.firstChild();  // sorts
    best = std::min(best, t.nsecsElapsed() / 1e3);
  }
  std::printf("%.0f\n", best);
  return 0;
}
