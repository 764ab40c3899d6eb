/*
 * q3::QTranslator and q3::QTranslatorMessage: Qt 3's message translation
 * over Qt 6's translator.
 *
 * Overview
 *   Qt 3 asked an installed translator for a message through the virtual
 *   findMessage(context, source text, comment); Qt 6 asks translate(). Here
 *   translate() calls findMessage virtually, so a subclass that reimplements
 *   it answers every lookup of the application. The default findMessage is
 *   the lookup in the loaded .qm file (Qt 6's own translate()); a message
 *   without a translation (a null one) makes Qt ask the next translator.
 *
 * Concurrency
 *   Qt asks translators on whatever thread translates, under its own read
 *   lock of the translator list; installing or removing one takes that lock
 *   for writing. A lookup that installs or removes a translator would wait
 *   for itself: translate() counts the lookups running on each thread, and
 *   inLookup() lets callers refuse such calls. A lookup that asks for a
 *   translation again (from findMessage, on the same translator) gets the
 *   file's answer instead of recursing without end.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

#include "compat/core/q3objectops.h"

namespace q3 {

/// One message: context, source text and comment (each null or text) and the translation.
class QTranslatorMessage {
 public:
  QTranslatorMessage() = default;
  QTranslatorMessage(const char* context, const char* sourceText, const char* comment,
                     const QString& translation = QString());

  const char* context() const { return text(context_); }
  const char* sourceText() const { return text(source_); }
  const char* comment() const { return text(comment_); }
  QString translation() const { return translation_; }

 private:
  static const char* text(const QByteArray& b) { return b.isNull() ? nullptr : b.constData(); }

  QByteArray context_, source_, comment_;
  QString translation_;
};

class QTranslator : public ObjectBase<::QTranslator> {
  Q_OBJECT

 public:
  explicit QTranslator(::QObject* parent = nullptr) : ObjectBase<::QTranslator>(parent) {}
  ~QTranslator() override;

  /// The message for the text from the loaded file (a null translation when it has none).
  virtual QTranslatorMessage findMessage(const char* context, const char* sourceText, const char* comment) const;
  /// Whether findMessage has a translation for the text (asked virtually, as Qt 3 did).
  bool contains(const char* context, const char* sourceText, const char* comment = nullptr) const;
  bool load(const QString& fileName, const QString& directory = QString(), const QString& searchDelimiters = QString(),
            const QString& suffix = QString());

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;

  /// Whether this thread is inside a translator's lookup.
  static bool inLookup();
};

}  // namespace q3
