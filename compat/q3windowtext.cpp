// Window titles and icon texts (see the header).
#include "compat/q3windowtext.h"

#include <QVariant>
#include <QWidget>

namespace q3 {

namespace {
constexpr const char* kWholeCaption = "q3WholeCaption";
}  // namespace

QString windowSystemText(const QString& text) {
  if (text.size() <= kWindowTextMax) return text;
  qsizetype n = kWindowTextMax;
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

void setWindowCaption(::QWidget* w, const QString& caption) {
  if (caption.size() <= kWindowTextMax) {
    if (w->property(kWholeCaption).isValid()) w->setProperty(kWholeCaption, QVariant());
    w->setWindowTitle(caption);
    return;
  }
  w->setProperty(kWholeCaption, caption);
  w->setWindowTitle(windowSystemText(caption));
}

QString windowCaption(const ::QWidget* w) {
  QString shown = w->windowTitle();
  if (shown.size() < kWindowTextMax - 1) return shown;
  const QVariant whole = w->property(kWholeCaption);
  if (whole.isValid()) {
    QString s = whole.toString();
    if (windowSystemText(s) == shown) return s;
  }
  return shown;
}

void setWindowIconCaption(::QWidget* w, const QString& text) { w->setWindowIconText(windowSystemText(text)); }

}  // namespace q3
