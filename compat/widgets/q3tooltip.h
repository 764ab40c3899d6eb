// q3::QToolTip, q3::QToolTipGroup: Qt 3's tool tips for widgets and for
// rectangles within them, dynamic tips decided by maybeTip, and groups that
// carry a longer text elsewhere (a status bar) and switch their tips off
// together.
//
// Overview: QToolTip::add registers a text for a whole widget or one of its
// rectangles, optionally with a group and a group text; a QToolTip object is
// the dynamic tip of its widget: when the cursor rests where no registered
// rectangle is, its virtual maybeTip(pos) is asked and answers with tip().
// A group emits showTip(groupText) when one of its tips shows and removeTip()
// when that tip goes; a disabled group's tips are not shown.
// Implementation: one tip manager (a QObject, child of the application)
// filters the QEvent::ToolTip of every widget that has tips and shows them
// with Qt 6's ::QToolTip; it keeps per widget the registered rectangles
// (newest first) and the dynamic tip objects. While a group tip is shown the
// manager polls whether Qt 6 still shows it, to emit removeTip.
// Life cycle: a widget's registrations go when the widget is destroyed; a
// QToolTip unregisters itself in its destructor and holds its widget and
// group through QPointer, so either may die first. A copy of a QToolTip
// refers to the same widget and group but registers nothing of its own.
// Concurrency: GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "compat/core/q3objectops.h"

namespace q3 {

class QToolTipGroup : public ObjectBase<::QObject> {
  Q_OBJECT

 public:
  explicit QToolTipGroup(::QObject* parent, const char* name = nullptr);

  bool enabled() const { return enabled_; }

 public slots:
  void setEnabled(bool on);

 signals:
  void showTip(const QString& longText);
  void removeTip();

 private:
  bool enabled_ = true;
};

class QToolTip {
 public:
  /// The dynamic tip of `widget` (null: a tip that covers nothing).
  explicit QToolTip(::QWidget* widget, QToolTipGroup* group = nullptr);
  /// The same widget and group; the copy is no dynamic tip of its own.
  QToolTip(const QToolTip& other);
  QToolTip& operator=(const QToolTip&) = delete;
  virtual ~QToolTip();

  static void add(::QWidget* widget, const QString& text);
  static void add(::QWidget* widget, const QString& text, QToolTipGroup* group, const QString& groupText);
  static void add(::QWidget* widget, const QRect& rect, const QString& text);
  static void add(::QWidget* widget, const QRect& rect, const QString& text, QToolTipGroup* group,
                  const QString& groupText);
  /// Hides the tip that is shown.
  static void hide();

  /// The widget the tip covers; null once it is gone.
  ::QWidget* parentWidget() const { return widget_; }
  QToolTipGroup* group() const { return group_; }

  /// Asks for the tip at `pos` (widget coordinates) by calling tip().
  virtual void maybeTip(const QPoint& pos) = 0;

  // Protected in Qt 3: meant for maybeTip (the binding keeps them so).
  /// Shows `text` while the cursor stays in `rect` (widget coordinates).
  void tip(const QRect& rect, const QString& text);
  /// Hides the tip this object shows.
  void clear();

 private:
  QPointer<::QWidget> widget_;
  QPointer<QToolTipGroup> group_;
  bool registered_ = false;
};

}  // namespace q3
