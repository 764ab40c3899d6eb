// The C++ half of bench/menus: a compat pop-up menu filled with N items
// whose activation reaches a receiver's slot, then opened and closed, timed
// the same way as the Python half (best of 7 rounds).
//
// usage: build/bench/menus_baseline [ITEMS] [OPENS]  (needs a display)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compat/windows/q3popupmenu.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int items = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int opens = argc > 2 ? std::atoi(argv[2]) : 20;
  QTimer receiver;
  double insert = 1e300, open = 1e300;
  for (int round = 0; round < 7; ++round) {
    q3::QPopupMenu menu;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < items; ++i) menu.insertItem(QString("item %1").arg(i), &receiver, "1start()");
    insert = std::min(insert, double(t.nsecsElapsed()) / items);
    t.restart();
    for (int i = 0; i < opens; ++i) {
      menu.popup(QPoint(10, 10));
      QApplication::processEvents();
      menu.hide();
      QApplication::processEvents();
    }
    open = std::min(open, double(t.nsecsElapsed()) / opens);
  }
  std::printf("%.1f %.1f\n", insert, open);
  return 0;
}
