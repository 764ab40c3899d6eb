// The C++ half of bench/textedit: a 1 MB plain text and a 1 MB rich text
// loaded into a compat text edit; 10 000 and 100 000 lines appended one by
// one to a compat text edit and to a Qt 6 QTextEdit. Each figure is in
// microseconds, best of 3, all on one line:
//   plain rich compat-10^4 compat-10^5 qt6-10^4 qt6-10^5 qt6-laid-out-10^4 qt6-laid-out-10^5
// The compat figures include the layout (contentsHeight asks for it). A
// hidden Qt 6 editor lays nothing out until it is shown, so its appends are
// given twice: alone, and with the document then laid out to the width the
// editor would show it at, which is the work the compat figures include.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "compat/views/q3textedit.h"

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
    s += QStringLiteral("<p>Paragraph %1 with <b>bold</b>, <i>italic</i> and <a href=\"x%1.html\">a link</a>.</p>\n")
             .arg(i);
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

/// The same appends on Qt 6's own editor, laid out at the end or not.
double bestQt6(int lines, bool layout) {
  double b = 1e300;
  for (int r = 0; r < 3; ++r) {
    ::QTextEdit te;
    te.resize(600, 400);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < lines; ++i) te.append(QStringLiteral("appended line %1").arg(i));
    if (layout) {
      // The viewport beside a vertical scroll bar, as the editor shows it.
      te.document()->setTextWidth(te.maximumViewportSize().width() -
                                  te.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &te));
    }
    te.document()->documentLayout()->documentSize();
    b = std::min(b, t.nsecsElapsed() / 1e3);
  }
  return b;
}

double appendCompat(int lines) {
  return best([&](q3::QTextEdit& te) {
    te.setTextFormat(q3::QTextEdit::PlainText);
    for (int i = 0; i < lines; ++i) te.append(QStringLiteral("appended line %1").arg(i));
  });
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
  const double a4 = appendCompat(10000), a5 = appendCompat(100000);
  const double q4 = bestQt6(10000, false), q5 = bestQt6(100000, false);
  const double l4 = bestQt6(10000, true), l5 = bestQt6(100000, true);
  std::printf("%.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", p, r, a4, a5, q4, q5, l4, l5);
  return 0;
}
