// The C++ half of bench/textedit: a 1 MB plain text and a 1 MB rich text
// loaded into a compat text edit, and 10 000 lines appended one by one, in
// microseconds (best of 3 each, laid out), on one line: plain rich append.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "compat/q3textedit.h"

namespace {

QString plainText() {
  QString s;
  for (int i = 0; s.size() < 1024 * 1024; ++i)
    s += QStringLiteral("Line %1 of the plain text, with a few words to wrap.\n").arg(i);
  return s;
}

QString richText() {
  QString s = QStringLiteral("<html><body>");
  for (int i = 0; s.size() < 1024 * 1024; ++i)
    s += QStringLiteral("<p>Paragraph %1 with <b>bold</b>, <i>italic</i> and <a href=\"x%1.html\">a link</a>.</p>\n").arg(i);
  return s + QStringLiteral("</body></html>");
}

double best(const std::function<void(q3::QTextEdit&)>& run) {
  double b = 1e300;
  for (int r = 0; r < 3; ++r) {
    q3::QTextEdit te;
    te.resize(600, 400);
    QElapsedTimer t;
    t.start();
    run(te);
    te.contentsHeight();  // the layout a change leaves for later
    b = std::min(b, t.nsecsElapsed() / 1e3);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString plain = plainText(), rich = richText();
  const double p = best([&](q3::QTextEdit& te) {
    te.setTextFormat(q3::QTextEdit::PlainText);
    te.setText(plain);
  });
  const double r = best([&](q3::QTextEdit& te) {
    te.setTextFormat(q3::QTextEdit::RichText);
    te.setText(rich);
  });
  const double a = best([&](q3::QTextEdit& te) {
    te.setTextFormat(q3::QTextEdit::PlainText);
    for (int i = 0; i < 10000; ++i) te.append(QStringLiteral("appended line %1").arg(i));
  });
  std::printf("%.0f %.0f %.0f\n", p, r, a);
  return 0;
}
