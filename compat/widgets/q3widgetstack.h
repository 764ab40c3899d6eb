// q3::QWidgetStack: Qt 3's stack of widgets, one of them visible at a time,
// each known by an id.
//
// Overview: addWidget makes a widget a child of the stack, hidden, under an
// id (once Qt is out of the widget's old holder, see whenChangeable; the id
// is known at once); raiseWidget shows one and hides the others. Nothing is visible until
// the first raiseWidget, or until the stack is shown (it then raises the
// first widget it was given), as in Qt 3. aboutToShow comes before the
// widget is shown, while the old one is still visibleWidget().
// Implementation: the visible widget fills the contents rectangle; ids are
// Qt 3's: a given id >= 0 is taken as it is (a widget that had it gives it
// up), -1 numbers from 0 upwards past every id used, any other negative id
// draws a new negative one from -2 downwards.
// Life cycle: the stack's children belong to it (Qt ownership); the table
// holds QPointers and forgets a child that is removed or deleted.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>

#include <vector>

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QWidgetStack : public FrameBase<::QFrame> {
  Q_OBJECT

 public:
  // Plain Qt widgets, spelt as Qt 3 spelt them in slot signatures.
  using QWidget = ::QWidget;

  explicit QWidgetStack(::QWidget* parent = nullptr, const char* name = nullptr);

  /// The id the widget was added under, or -1 for a null widget.
  int addWidget(::QWidget* w, int id = -1);
  void removeWidget(::QWidget* w);
  ::QWidget* widget(int id) const;
  /// The widget's id, or -1 when it is not in the stack.
  int id(::QWidget* w) const;
  ::QWidget* visibleWidget() const { return top_; }
  Q_SLOT void raiseWidget(int id);
  Q_SLOT void raiseWidget(QWidget* w);

  void show() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  /// Just before a widget is raised: its id (never for -1), then the widget.
  void aboutToShow(int id);
  void aboutToShow(QWidget* w);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  struct Page {
    QPointer<::QWidget> widget;
    int id;
  };
  void forgetGone();
  /// Makes `w` a page under `id` (addWidget's change).
  void place(::QWidget* w, int id);
  void placeTop();

  std::vector<Page> pages_;
  QPointer<::QWidget> top_;
  long long nextId_ = 0;         // for -1
  long long nextNegative_ = -2;  // for other negative ids
};

}  // namespace q3
