// The C++ half of bench/combo: text items inserted into a compat combo box,
// in nanoseconds per item (best of 7 rounds), with the texts made beforehand
// and made as it goes.
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compat/widgets/q3combobox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  QStringList texts;
  for (int i = 0; i < n; ++i) texts << QString("item %1").arg(i);
  double prepared = 1e300, made = 1e300;
  for (int r = 0; r < 7; ++r) {
    q3::QComboBox combo;
    QElapsedTimer t;
    t.start();
    for (const QString& text : texts) combo.insertItem(text);
    prepared = std::min(prepared, double(t.nsecsElapsed()) / n);
  }
  for (int r = 0; r < 7; ++r) {
    q3::QComboBox combo;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) combo.insertItem(QString("item %1").arg(i));
    made = std::min(made, double(t.nsecsElapsed()) / n);
  }
  std::printf("%.1f %.1f\n", prepared, made);
  return 0;
}
