// q3::QStatusBar: Qt 3's status bar over Qt 6's QStatusBar.
//
// Overview: a temporary message (cleared by clear() or after its timeout)
// over normal widgets at the left and permanent widgets at the right;
// addWidget is Qt 3's virtual entry for both kinds. Qt 6 emits
// messageChanged(const QString&) whenever the message changes.
// Implementation: showMessage, clearMessage, addWidget and
// addPermanentWidget of Qt 6, which reparent the widgets into the bar.
// Qt 6 rebuilds the bar's layout for each added widget and size-grip
// switch, and lays it out at once; code reached from inside that pass (a
// Python polish, a size hint) that asks for another rebuild would delete
// the layout under it, so such a change waits until the pass is over, as it
// does while Qt measures or lays the bar out otherwise (whenChangeable).
// The pass counts as a measure of the bar: another container taking one of
// its widgets meanwhile waits as well. Qt 6 also rebuilds the layout for a
// layout request of the bar; one that an event loop run from inside the
// pass delivers (Qt 3 allowed loops in handlers) is handed on once the
// pass is over. A widget the bar already shows stays
// where it is when added again: Qt 6 would keep two entries of it and drop
// only one when the widget leaves the bar, reading the other after it goes.
// Life cycle: a widget; the widgets it holds are its children.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>
#include <QStatusBar>

#include <functional>

#include "compat/q3widgetops.h"

namespace q3 {

/// Whether `w` is one of the widgets `bar` shows (normal or permanent).
bool showsWidget(const ::QStatusBar* bar, const ::QWidget* w);

class QStatusBar : public WidgetBase<::QStatusBar> {
  Q_OBJECT

 public:
  explicit QStatusBar(::QWidget* parent = nullptr, const char* name = nullptr);

  /// A normal widget (after the others, stretched by `stretch`) or a
  /// permanent one at the right; null is ignored.
  virtual void addWidget(::QWidget* widget, int stretch = 0, bool permanent = false);
  /// Qt 6's size grip switch (see the file comment for when it waits).
  void setSizeGripEnabled(bool enabled);

 public slots:
  void message(const QString& text) { showMessage(text); }
  /// A message that clears itself after `ms` milliseconds (none when ms <= 0).
  void message(const QString& text, int ms) { showMessage(text, ms > 0 ? ms : 0); }
  void clear() { clearMessage(); }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  /// Runs a change that rebuilds the layout: now, or once the layout pass
  /// under way is over.
  void relayout(::QWidget* moved, std::function<void()> change);
  /// A pass that rebuilds the layout, while this lives; at its end (if the
  /// bar is still there) a layout request that came meanwhile is posted again.
  class Pass {
   public:
    explicit Pass(QStatusBar* bar) : bar_(bar) { ++bar->layingOut_; }
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    QPointer<QStatusBar> bar_;
  };

  int layingOut_ = 0;
  bool layoutAsked_ = false;  // a layout request came during the pass
};

}  // namespace q3
