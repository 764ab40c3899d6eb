// q3::QLabel: Qt 3's label over Qt 6's QLabel.
//
// Overview: text (plain or rich), pixmap or movie, alignment with Qt 3's
// flags, indent, and a buddy whose accelerator the label carries. Qt 6's
// QLabel keeps the content for size hints, the buddy shortcut and movie
// updates; compat paints it itself through drawContents, inside the Qt 3
// frame, so that a derived class's drawContents replaces exactly the
// contents.
// Implementation: the label's own copy of its pixmap (Qt 6 hands out
// copies only) and a shared handle on its movie.
// Life cycle: the buddy is held through a QPointer.
// Concurrency: GUI thread.
#pragma once

#include <QLabel>
#include <QPointer>

#include <optional>

#include "compat/widgets/q3frameops.h"
#include "compat/core/q3movie.h"

namespace q3 {

class QLabel : public FrameBase<::QLabel> {
  Q_OBJECT

 public:
  explicit QLabel(::QWidget* parent, const char* name = nullptr, unsigned flags = 0);
  QLabel(const QString& text, ::QWidget* parent, const char* name = nullptr, unsigned flags = 0);
  QLabel(::QWidget* buddy, const QString& text, ::QWidget* parent, const char* name = nullptr, unsigned flags = 0);

  QString text() const { return ::QLabel::text(); }
  /// The label's own pixmap, or null when it shows none.
  const QPixmap* pixmap() const { return pixmap_ ? &*pixmap_ : nullptr; }
  /// The label's movie, or null.
  const QMovie* movie() const { return movie_ ? &*movie_ : nullptr; }
  /// Qt 3 alignment and text flags.
  int alignment() const { return alignment_; }
  int indent() const { return indent_; }
  void setIndent(int indent);
  int textFormat() const { return ::QLabel::textFormat(); }
  /// Qt 3's PlainText, RichText and AutoText; any other value is AutoText.
  void setTextFormat(int format);
  ::QWidget* buddy() const { return buddy_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void drawContents(QPainter* p) override;

 public slots:
  // Qt 3's virtual slots of the label.
  virtual void setText(const QString& text);
  virtual void setPixmap(const QPixmap& pixmap);
  virtual void setMovie(const QMovie& movie);
  virtual void setBuddy(::QWidget* buddy);
  virtual void setAlignment(int alignment);
  void setNum(int n) { setText(QString::number(n)); }
  void setNum(double n) { setText(QString::number(n, 'g', 6)); }
  void clear();

 private:
  void init(const char* name, unsigned flags);
  int effectiveIndent() const;
  QRect indentedContents() const;
  bool isRichText() const;

  std::optional<QPixmap> pixmap_;
  std::optional<QMovie> movie_;
  QPointer<::QWidget> buddy_;
  int alignment_;
  int indent_ = -1;
};

}  // namespace q3
