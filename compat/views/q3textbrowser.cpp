// q3::QTextBrowser (see the header).
#include "compat/views/q3textbrowser.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStringDecoder>

#include "compat/core/q3mime.h"

namespace q3 {

namespace {

bool isHtmlName(const QString& path) {
  const QString p = path.toLower();
  return p.endsWith(QLatin1String(".html")) || p.endsWith(QLatin1String(".htm")) || p.endsWith(QLatin1String(".qml"));
}

QString decode(const QByteArray& bytes, bool html) {
  if (html) {
    QStringDecoder d = QStringDecoder::decoderForHtml(bytes);
    if (d.isValid()) return d.decode(bytes);
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString s = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

}  // namespace

QTextBrowser::QTextBrowser(::QWidget* parent, const char* name) : QTextEdit(parent, name) {
  QTextEdit::setReadOnly(true);
}

QString QTextBrowser::source() const {
  if (main_.isEmpty() && mark_.isEmpty()) return QString();
  return mark_.isEmpty() ? main_ : main_ + QLatin1Char('#') + mark_;
}

void QTextBrowser::setSource(const QString& name) {
  QString file = name, mark;
  const int hash = name.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    file = name.left(hash);
    mark = name.mid(hash + 1);
  }
  QPointer<QTextBrowser> self(this);
  if (!file.isEmpty()) {
    const QString path = QMimeSourceFactory::makeAbsolute(file, main_.isEmpty() ? context() : main_);
    if (path != main_ || path.isEmpty()) {
      QByteArray bytes;
      if (!QMimeSourceFactory::readFile(path, &bytes)) return;  // nothing to show: the old document stays
      const bool html = isHtmlName(path);
      const int format = textFormat();
      if (!html && format == AutoText) QTextEdit::setTextFormat(PlainText);
      QTextBrowser::setText(decode(bytes, html), path);
      if (!self) return;
      QTextEdit::setTextFormat(TextFormat(format));
      main_ = path;
    }
  }
  mark_ = mark;
  if (!mark_.isEmpty())
    scrollToAnchor(mark_);
  else
    QScrollView::setContentsPos(0, 0);
  if (!self) return;
  const QString shown = source();
  if (home_.isEmpty()) home_ = shown;
  if (stack_.isEmpty() || stack_.last() != shown) {
    stack_.append(shown);
    forwardStack_.clear();
  }
  emit backwardAvailable(stack_.size() > 1);
  if (!self) return;
  emit forwardAvailable(!forwardStack_.isEmpty());
  if (!self) return;
  emit sourceChanged(shown);
}

void QTextBrowser::reload() {
  const QString s = source();
  main_.clear();
  setSource(s);
}

void QTextBrowser::setText(const QString& text, const QString& context) {
  main_.clear();
  mark_.clear();
  QTextEdit::setText(text, context);
}

void QTextBrowser::backward() {
  if (stack_.size() <= 1) return;
  forwardStack_.append(stack_.takeLast());
  const QString to = stack_.takeLast();
  const QStringList keep = forwardStack_;
  QPointer<QTextBrowser> self(this);
  setSource(to);
  if (!self) return;     // a Python setSource may end the browser
  forwardStack_ = keep;  // going back keeps the way forward
  emit forwardAvailable(!forwardStack_.isEmpty());
}

void QTextBrowser::forward() {
  if (forwardStack_.isEmpty()) return;
  const QString to = forwardStack_.takeLast();
  const QStringList keep = forwardStack_;
  QPointer<QTextBrowser> self(this);
  setSource(to);
  if (!self) return;
  forwardStack_ = keep;
  emit forwardAvailable(!forwardStack_.isEmpty());
}

void QTextBrowser::home() {
  if (!home_.isEmpty()) setSource(home_);
}

void QTextBrowser::keyPressEvent(QKeyEvent* e) {
  if (!e) return;
  if (e->modifiers() & Qt::AltModifier) {
    switch (e->key()) {
      case Qt::Key_Left:
        backward();
        e->accept();
        return;
      case Qt::Key_Right:
        forward();
        e->accept();
        return;
      case Qt::Key_Up:
        home();
        e->accept();
        return;
      default: break;
    }
  }
  QTextEdit::keyPressEvent(e);
}

void QTextBrowser::followLink(const QString& href) {
  QPointer<QTextBrowser> self(this);
  emit linkClicked(href);
  if (self) setSource(href);
}

void QTextBrowser::hoverLink(const QString& href) { emit highlighted(href); }

}  // namespace q3
#include "moc_q3textbrowser.cpp"
