// q3::QTextBrowser: Qt 3's read-only rich-text viewer with hypertext
// navigation.
//
// Overview: a read-only text edit that shows documents by name. setSource
// (virtual) loads a name through the MIME source factory, which reads local
// regular files only (see q3mime.h), and scrolls to its "#anchor"; a click on
// a link emits linkClicked and then calls setSource virtually, so a derived
// class decides what following a link does. Nothing is ever handed to
// another program or to the network: a link the factory refuses (http:,
// mailto:, a drive path) is emitted and then shows nothing new.
//
// Implementation: the history is a stack of the names shown, the current one
// on top, and a stack of names to go forward to; backward, forward and home
// call setSource virtually, as Qt 3 did.
//
// Life cycle: Qt 6 ownership. Concurrency: GUI thread only.
#pragma once

#include <QStringList>

#include "compat/views/q3textedit.h"

namespace q3 {

class QTextBrowser : public QTextEdit {
  Q_OBJECT

 public:
  explicit QTextBrowser(::QWidget* parent = nullptr, const char* name = nullptr);

  /// The name shown, made absolute, with its anchor; null after setText.
  QString source() const;
  Q_SLOT virtual void setSource(const QString& name);
  Q_SLOT virtual void reload();
  void setText(const QString& text, const QString& context) override;
  using QTextEdit::setText;
  void keyPressEvent(QKeyEvent* e) override;

 public slots:
  virtual void backward();
  virtual void forward();
  virtual void home();

 signals:
  void highlighted(const QString& href);
  void linkClicked(const QString& href);
  void backwardAvailable(bool yes);
  void forwardAvailable(bool yes);
  void sourceChanged(const QString& name);

 protected:
  bool linksEnabled() const override { return true; }
  void followLink(const QString& href) override;
  void hoverLink(const QString& href) override;

 private:
  QString main_;  // the document shown, absolute
  QString mark_;  // its anchor
  QString home_;
  QStringList stack_;
  QStringList forwardStack_;
};

}  // namespace q3
