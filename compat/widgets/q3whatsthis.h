// q3::QWhatsThis: Qt 3's what's-this help: texts for widgets that the user
// calls up in what's-this mode, and dynamic help objects whose virtual
// text(pos) answers for a point of their widget.
//
// Overview: add sets a widget's help text (Qt 6's own whatsThis property,
// which Qt 6 shows); a QWhatsThis object is asked first, and its text shows
// when it is not null. whatsThisButton makes the tool button that starts
// what's-this mode; it stays down while the mode lasts.
// Implementation: one help manager (a QObject, child of the application)
// filters QEvent::QueryWhatsThis and QEvent::WhatsThis of each widget that
// has help objects, newest object first.
// Life cycle: a help object unregisters itself in its destructor and holds
// its widget through QPointer; a widget's registrations go with the widget.
// A copy refers to the same widget but registers nothing of its own.
// Concurrency: GUI thread.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QToolButton;

namespace q3 {

class QWhatsThis {
 public:
  /// The dynamic help of `widget` (null: help for nothing).
  explicit QWhatsThis(::QWidget* widget);
  /// The same widget; the copy is no help object of its own.
  QWhatsThis(const QWhatsThis& other);
  QWhatsThis& operator=(const QWhatsThis&) = delete;
  virtual ~QWhatsThis();

  /// The help text at `pos` (widget coordinates); the null string shows nothing.
  virtual QString text(const QPoint& pos);

  static void add(::QWidget* widget, const QString& text);
  static void enterWhatsThisMode();
  /// A new tool button (a q3::QToolButton child of `parent`) that starts what's-this mode.
  static ::QToolButton* whatsThisButton(::QWidget* parent);

  ::QWidget* widget() const { return widget_; }

 private:
  QPointer<::QWidget> widget_;
  bool registered_ = false;
};

}  // namespace q3
