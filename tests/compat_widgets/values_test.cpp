// The value and painting classes compat adds: colour groups, icon sets,
// point arrays with their drawing helpers, device metrics, rich text and
// custom events.
#include <QFile>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include "compat/core/q3colorgroup.h"
#include "compat/core/q3customevent.h"
#include "compat/core/q3iconset.h"
#include "compat/core/q3paintdevicemetrics.h"
#include "compat/core/q3pointarray.h"
#include "compat/core/q3printer.h"
#include "compat/core/q3simplerichtext.h"
#include "compat/widgets/q3widget.h"
#include "compat/qt3constants.h"
#include "support.h"

namespace {

using namespace compat_test;

TEST(ColorGroup, ReadsAndWritesOnePaletteGroup) {
  QPalette pal;
  pal.setColor(QPalette::Disabled, QPalette::Text, Qt::red);
  pal.setColor(QPalette::Active, QPalette::Text, Qt::green);
  const q3::QColorGroup disabled(pal, q3::paletteGroupToQt6(0));
  EXPECT_EQ(disabled.text(), QColor(Qt::red));
  EXPECT_EQ(q3::QColorGroup(pal, q3::paletteGroupToQt6(1)).text(), QColor(Qt::green));
  EXPECT_EQ(q3::paletteGroupFromQt6(QPalette::Inactive), 2);

  q3::QColorGroup cg;
  EXPECT_EQ(cg.background(), QColor(Qt::black));
  cg.setColor(q3::QColorGroup::Background, Qt::blue);
  cg.setColor(99, Qt::white);  // unknown role: nothing
  EXPECT_EQ(cg.color(99), QColor(Qt::black));
  QPalette out;
  cg.applyTo(out, QPalette::Active);
  EXPECT_EQ(out.color(QPalette::Active, QPalette::Window), QColor(Qt::blue));
  EXPECT_EQ(q3::QColorGroup(out, QPalette::Active), cg);
}

TEST(IconSet, SlotsAndGeneratedPixmaps) {
  QPixmap small(16, 16);
  small.fill(Qt::red);
  q3::QIconSet set(small, q3::QIconSet::Small);
  EXPECT_FALSE(set.isGenerated(q3::QIconSet::Small, q3::QIconSet::Normal));
  EXPECT_TRUE(set.isGenerated(q3::QIconSet::Large, q3::QIconSet::Normal));
  EXPECT_EQ(set.pixmap(q3::QIconSet::Small, q3::QIconSet::Normal).size(), QSize(16, 16));
  EXPECT_EQ(set.pixmap(q3::QIconSet::Large, q3::QIconSet::Normal).size(), QSize(32, 32));
  const QImage disabled = set.pixmap(q3::QIconSet::Small, q3::QIconSet::Disabled).toImage();
  EXPECT_NE(QColor(disabled.pixel(8, 8)), QColor(Qt::red)) << "a disabled pixmap is generated";
  QPixmap on(16, 16);
  on.fill(Qt::green);
  set.setPixmap(on, q3::QIconSet::Small, q3::QIconSet::Normal, q3::QIconSet::On);
  EXPECT_EQ(QColor(set.pixmap(q3::QIconSet::Small, q3::QIconSet::Normal, q3::QIconSet::On).toImage().pixel(1, 1)),
            QColor(Qt::green));
  EXPECT_EQ(set.pixmap().size(), QSize(16, 16)) << "the base pixmap stays";
  EXPECT_FALSE(set.icon().isNull());
  EXPECT_TRUE(q3::QIconSet().pixmap(q3::QIconSet::Small, q3::QIconSet::Normal).isNull());
}

TEST(PointArray, CopiesShareThePoints) {
  q3::QPointArray a(3);
  q3::QPointArray b = a;
  EXPECT_TRUE(a.setPoint(1, 5, 6));
  EXPECT_EQ(b.point(1), QPoint(5, 6));
  q3::QPointArray c = a.copy();
  a.setPoint(1, 7, 8);
  EXPECT_EQ(c.point(1), QPoint(5, 6));
  EXPECT_FALSE(a.setPoint(3, 1, 1)) << "outside the array";
  EXPECT_FALSE(a.setPoint(-1, 1, 1));
  EXPECT_EQ(a.point(10), QPoint());
  EXPECT_FALSE(a.resize(-2));
  EXPECT_EQ(a.size(), 3);
}

TEST(PointArray, DrawPolygonClampsItsRange) {
  q3::QPointArray square(4);
  square.setPoint(0, 2, 2);
  square.setPoint(1, 17, 2);
  square.setPoint(2, 17, 17);
  square.setPoint(3, 2, 17);
  struct Row {
    const char* name;
    int index;
    int count;
    bool drawn;
  };
  const Row rows[] = {{"all", 0, -1, true},
                      {"clamped", 2, 10, true},
                      {"negative start", -1, 3, false},
                      {"one point", 3, 1, false},
                      {"past the end", 4, 2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    q3::drawPolygon(p, square, false, r.index, r.count);
    q3::drawPolyline(p, square, r.index, r.count);
    p.end();
    EXPECT_EQ(countOther(img, img.rect(), Qt::white) > 0, r.drawn);
  }
}

TEST(PaintDeviceMetrics, AsksTheDeviceAndSurvivesItsDeletion) {
  QPixmap pm(16, 8);
  const q3::QPaintDeviceMetrics m(&pm);
  EXPECT_EQ(m.width(), 16);
  EXPECT_EQ(m.height(), 8);
  auto* w = new q3::QWidget;
  w->resize(30, 20);
  const q3::QPaintDeviceMetrics wm(w);
  EXPECT_EQ(wm.width(), 30);
  delete w;
  EXPECT_FALSE(wm.isValid());
  EXPECT_EQ(wm.width(), 0);
  EXPECT_EQ(q3::QPaintDeviceMetrics(nullptr).height(), 0);
}

TEST(SimpleRichText, WidthHeightAndDrawing) {
  q3::QSimpleRichText rt("<b>Several</b> words of rich text to wrap", QFont());
  rt.setWidth(nullptr, 400);
  EXPECT_EQ(rt.width(), 400);
  const int wide = rt.height();
  rt.setWidth(nullptr, 60);
  EXPECT_GT(rt.height(), wide) << "narrower is taller";
  QImage img(rt.width(), rt.height(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  q3::QColorGroup cg(QApplication::palette(), QPalette::Active);
  rt.draw(&p, 0, 0, img.rect(), cg);
  rt.draw(nullptr, 0, 0, img.rect(), cg);  // no painter: nothing, no crash
  p.end();
  EXPECT_GT(countOther(img, img.rect(), Qt::white), 0);
}

TEST(Printer, WithoutAPrinterPagesGoToANewPdfFile) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  QString first;
  {
    q3::QPrinter printer;
    ASSERT_TRUE(printer.printsToFile());
    first = printer.outputFileName();
    EXPECT_TRUE(first.startsWith(home.path())) << first.toStdString();
    QPainter p(&printer);
    p.drawText(100, 100, "page 1");
    EXPECT_TRUE(printer.newPage());
    p.drawText(100, 100, "page 2");
  }
  QFile pdf(first);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  q3::QPrinter second(q3::QPrinter::HighResolution);
  EXPECT_NE(second.outputFileName(), first) << "an earlier print is never overwritten";
  qputenv("HOME", oldHome);
}

int releases = 0;
void countRelease(void*) { ++releases; }

TEST(CustomEvent, DataAndItsRelease) {
  int payload = 0;
  {
    q3::QCustomEvent e(1001, &payload, countRelease);
    EXPECT_EQ(e.type(), QEvent::Type(1001));
    EXPECT_EQ(e.qt3Type(), 1001);
    EXPECT_EQ(e.data(), &payload);
    {
      q3::QCustomEvent copy(e);
      EXPECT_EQ(copy.data(), &payload);
    }
    EXPECT_EQ(releases, 0) << "a copy does not release";
    std::unique_ptr<QEvent> clone(e.clone());
    EXPECT_EQ(static_cast<q3::QCustomEvent*>(clone.get())->data(), &payload);
  }
  EXPECT_EQ(releases, 1);
  q3::QCustomEvent plain(1000);
  EXPECT_EQ(plain.data(), nullptr);
}

}  // namespace
