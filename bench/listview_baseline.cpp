// The C++ half of bench/listview, in microseconds (best of 3):
//   listview_baseline N        N items inserted through the compat classes and sorted
//   listview_baseline N show   N items of 3 columns filled into a compat list view and into
//                              a Qt 6 QTreeWidget, then each shown until its first paint:
//                              compat-fill compat-show qt6-fill qt6-show
//   listview_baseline N memory compat|tree
//                              resident memory grown per item by one such fill into a
//                              fresh process's compat list view or Qt 6 QTreeWidget, and
//                              by the fill and the first show: fill-bytes show-bytes
//   listview_baseline N round wait|nowait [unsorted]
//                              one round of bench/listview --table: N items of 3 columns
//                              filled into a Qt 6 QTreeWidget, then sorted (unless
//                              unsorted) and shown until its first paint (wait) or
//                              through one pass of the event loop (nowait): fill show
//   listview_baseline N callgrind
//                              under callgrind: dumps named `tree-insert-C-N` and
//                              `compat-insert-C-N` for N items of C = 1 and 3 columns made
//                              from labels already at hand, then `tree-show-N` and
//                              `compat-show-N` for the first show (with the sort) of the
//                              3-column views, `tree-drop-C-N` and `compat-drop-C-N` for
//                              deleting the views (the 1-column ones never shown), and
//                              `-unsorted-show-N` and `-unsorted-drop-N` for 3-column
//                              views that do not sort
// A list view sorts by its first column before it shows (Qt 3's default); the
// tree widget's show includes the same sort (sortItems), so both show the
// same rows.
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/views/q3listview.h"
#include "compat/views/q3listviewitem.h"

namespace {

/// Notes the first paint of a widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(o, e);
  }
};

/// Shows `w` and runs the event loop until `viewport` has painted once.
/// The tree widget every round fills: three labelled columns, 400 by 400.
void setUpTree(QTreeWidget& tree) {
  tree.setColumnCount(3);
  tree.setHeaderLabels({QStringLiteral("column 0"), QStringLiteral("column 1"), QStringLiteral("column 2")});
  tree.resize(400, 400);
}

void showUntilPainted(::QWidget& w, ::QWidget* viewport) {
  PaintWatch watch;
  viewport->installEventFilter(&watch);
  w.show();
  QElapsedTimer limit;
  limit.start();
  while (!watch.painted && limit.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  viewport->removeEventFilter(&watch);
}

QString cell(int i, int column) {
  switch (column) {
    case 0: return QStringLiteral("item %1").arg(i);
    case 1: return QString::number((i * 7919) % 100003);
    default: return QStringLiteral("row %1, the third column").arg(i);
  }
}

void insertAndSort(int n) {
  double best = 1e300;
  for (int r = 0; r < 3; ++r) {
    q3::QListView view;
    view.addColumn(QStringLiteral("name"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) new q3::QListViewItem(&view, QString::number((i * 7919) % n));
    view.firstChild();  // sorts
    best = std::min(best, t.nsecsElapsed() / 1e3);
  }
  std::printf("%.0f\n", best);
}

void fillAndShow(int n) {
  double fill = 1e300, show = 1e300, qfill = 1e300, qshow = 1e300;
  for (int r = 0; r < 3; ++r) {
    q3::QListView view;
    for (int c = 0; c < 3; ++c) view.addColumn(QStringLiteral("column %1").arg(c));
    view.resize(400, 400);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) new q3::QListViewItem(&view, cell(i, 0), cell(i, 1), cell(i, 2));
    fill = std::min(fill, t.nsecsElapsed() / 1e3);
    t.restart();
    showUntilPainted(view, view.viewport());
    show = std::min(show, t.nsecsElapsed() / 1e3);
  }
  for (int r = 0; r < 3; ++r) {
    QTreeWidget tree;
    setUpTree(tree);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) new QTreeWidgetItem(&tree, QStringList{cell(i, 0), cell(i, 1), cell(i, 2)});
    qfill = std::min(qfill, t.nsecsElapsed() / 1e3);
    t.restart();
    tree.sortItems(0, Qt::AscendingOrder);
    showUntilPainted(tree, tree.viewport());
    qshow = std::min(qshow, t.nsecsElapsed() / 1e3);
  }
  std::printf("%.0f %.0f %.0f %.0f\n", fill, show, qfill, qshow);
}

void treeRound(int n, bool wait, bool sorted) {
  QTreeWidget tree;
  setUpTree(tree);
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) new QTreeWidgetItem(&tree, QStringList{cell(i, 0), cell(i, 1), cell(i, 2)});
  const double fill = t.nsecsElapsed() / 1e3;
  t.restart();
  if (sorted) tree.sortItems(0, Qt::AscendingOrder);
  if (wait) {
    showUntilPainted(tree, tree.viewport());
  } else {
    tree.show();
    QApplication::processEvents();
  }
  std::printf("%.0f %.0f\n", fill, t.nsecsElapsed() / 1e3);
}

/// The process's resident memory in bytes.
double resident() {
  long pages = 0, rss = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return double(rss) * double(sysconf(_SC_PAGESIZE));
}

void fillMemory(int n, bool tree) {
  double before, filled, shown;
  if (tree) {
    QTreeWidget view;
    setUpTree(view);
    before = resident();
    for (int i = 0; i < n; ++i) new QTreeWidgetItem(&view, QStringList{cell(i, 0), cell(i, 1), cell(i, 2)});
    filled = resident();
    view.sortItems(0, Qt::AscendingOrder);
    showUntilPainted(view, view.viewport());
    shown = resident();
  } else {
    q3::QListView view;
    for (int c = 0; c < 3; ++c) view.addColumn(QStringLiteral("column %1").arg(c));
    view.resize(400, 400);
    before = resident();
    for (int i = 0; i < n; ++i) new q3::QListViewItem(&view, cell(i, 0), cell(i, 1), cell(i, 2));
    filled = resident();
    showUntilPainted(view, view.viewport());
    shown = resident();
  }
  std::printf("%.0f %.0f\n", (filled - before) / n, (shown - before) / n);
}

/// Ends the stretch counted since the last mark as the dump `label`.
void counted(const QByteArray& label) {
#ifdef HAVE_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(label.constData());
#else
  (void)label;
#endif
}

void zero() {
#ifdef HAVE_CALLGRIND
  CALLGRIND_ZERO_STATS;
#endif
}

/// The instruction-count stretches bench/listview --callgrind compares with
/// the Python side's: insertion from labels at hand, the first show, and the
/// deletion of the view.
void callgrindRows(int n) {
  const QByteArray count = QByteArray::number(n);
  // 1 and 3 columns in Qt 3's default order, then 3 columns unsorted.
  for (int pass = 0; pass < 3; ++pass) {
    const int columns = pass ? 3 : 1;
    const bool sorted = pass < 2;
    QVector<QStringList> labels(n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < columns; ++c) labels[i].append(cell(i, c));
    const QByteArray tag = QByteArray::number(columns) + "-" + count;
    const QByteArray shown = sorted ? "show-" + count : "unsorted-show-" + count;
    const QByteArray dropped = sorted ? "drop-" + tag : "unsorted-drop-" + count;
    {
      auto* tree = new QTreeWidget;
      tree->setColumnCount(columns);
      tree->resize(400, 400);
      zero();
      for (int i = 0; i < n; ++i) new QTreeWidgetItem(tree, labels[i]);
      if (sorted) counted("tree-insert-" + tag);
      if (columns == 3) {
        zero();
        if (sorted) tree->sortItems(0, Qt::AscendingOrder);
        showUntilPainted(*tree, tree->viewport());
        counted("tree-" + shown);
      }
      zero();
      delete tree;
      counted("tree-" + dropped);
    }
    {
      auto* view = new q3::QListView;
      for (int c = 0; c < columns; ++c) view->addColumn(QStringLiteral("column %1").arg(c));
      if (!sorted) view->setSorting(-1);
      view->resize(400, 400);
      zero();
      for (int i = 0; i < n; ++i) {
        const QStringList& l = labels[i];
        if (columns == 1)
          new q3::QListViewItem(view, l[0]);
        else
          new q3::QListViewItem(view, l[0], l[1], l[2]);
      }
      if (sorted) counted("compat-insert-" + tag);
      if (columns == 3) {
        zero();
        showUntilPainted(*view, view->viewport());
        counted("compat-" + shown);
      }
      zero();
      delete view;
      counted("compat-" + dropped);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (argc > 3 && std::strcmp(argv[2], "memory") == 0)
    fillMemory(n, std::strcmp(argv[3], "tree") == 0);
  else if (argc > 3 && std::strcmp(argv[2], "round") == 0)
    treeRound(n, std::strcmp(argv[3], "wait") == 0, !(argc > 4 && std::strcmp(argv[4], "unsorted") == 0));
  else if (argc > 2 && std::strcmp(argv[2], "callgrind") == 0)
    callgrindRows(n);
  else if (argc > 2 && std::strcmp(argv[2], "show") == 0)
    fillAndShow(n);
  else
    insertAndSort(n);
  return 0;
}
