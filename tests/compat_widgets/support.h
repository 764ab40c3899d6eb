// Shared fixture of the compat tests: one application with a fixed style and
// palette, so pixels can be checked, and a place for screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace compat_test {

inline const QColor kWindow(255, 255, 255);
inline const QColor kText(0, 0, 0);
inline const QColor kLight(0, 255, 0);
inline const QColor kDark(0, 0, 255);
inline const QColor kMid(255, 0, 255);

class App : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "compat_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, kWindow);
    pal.setColor(QPalette::WindowText, kText);
    pal.setColor(QPalette::Light, kLight);
    pal.setColor(QPalette::Dark, kDark);
    pal.setColor(QPalette::Mid, kMid);
    QApplication::setPalette(pal);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new App);

/// The widget as it paints itself (through its own paintEvent).
inline QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

/// Saves a screenshot next to the build's other test artifacts.
inline void saveShot(const QImage& img, const QString& name) {
#ifdef QTHOST_ARTIFACTS
  QDir().mkpath(QTHOST_ARTIFACTS);
  img.save(QString(QTHOST_ARTIFACTS) + "/" + name + ".png");
#else
  (void)img;
  (void)name;
#endif
}

/// Pixels of a rectangle that differ from a colour.
inline int countOther(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(img.pixel(x, y)) != c) ++n;
  return n;
}

}  // namespace compat_test
