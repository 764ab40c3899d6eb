// q3::QTranslator and q3::QTranslatorMessage (see the header).
#include "compat/core/q3translator.h"

#include <QCoreApplication>

namespace q3 {

namespace {
thread_local int lookups = 0;                           // translate() calls running on this thread
thread_local const ::QTranslator* answering = nullptr;  // the translator whose findMessage runs

QByteArray bytes(const char* s) { return s ? QByteArray(s) : QByteArray(); }
}  // namespace

QTranslatorMessage::QTranslatorMessage(const char* context, const char* sourceText, const char* comment,
                                       const QString& translation)
    : context_(bytes(context)), source_(bytes(sourceText)), comment_(bytes(comment)), translation_(translation) {}

QTranslator::~QTranslator() {
  // Out of the list before this object goes, so no other thread's lookup
  // reaches it half destroyed (removal waits for the lookups running).
  if (QCoreApplication::instance()) QCoreApplication::removeTranslator(this);
}

QTranslatorMessage QTranslator::findMessage(const char* context, const char* sourceText, const char* comment) const {
  return QTranslatorMessage(context, sourceText, comment, ::QTranslator::translate(context, sourceText, comment, -1));
}

bool QTranslator::contains(const char* context, const char* sourceText, const char* comment) const {
  return !findMessage(context, sourceText, comment).translation().isNull();
}

bool QTranslator::load(const QString& fileName, const QString& directory, const QString& searchDelimiters,
                       const QString& suffix) {
  return ::QTranslator::load(fileName, directory, searchDelimiters, suffix);
}

QString QTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const {
  if (answering == this) return ::QTranslator::translate(context, sourceText, disambiguation, n);
  const ::QTranslator* outer = answering;
  answering = this;
  ++lookups;
  QString result = findMessage(context, sourceText, disambiguation).translation();
  --lookups;
  answering = outer;
  return result;
}

bool QTranslator::inLookup() { return lookups > 0; }

}  // namespace q3
#include "moc_q3translator.cpp"
