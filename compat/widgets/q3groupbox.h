// q3::QGroupBox: Qt 3's framed, titled container over Qt 6's QGroupBox.
//
// Overview: a Qt 3 frame (Box | Sunken) whose top edge carries the title,
// and Qt 3's column layout: with a number of strips and an orientation the
// box lays out its child widgets itself, in creation order, filling a
// strip of `strips` cells (a row for Horizontal, a column for Vertical)
// before it starts the next.
// Implementation: the frame is FrameOps' own (its rectangle starts half a
// title line down); the title is drawn by compat in paintEvent, so Qt 6's
// group-box painting never runs. The column layout is a Qt 6 grid inside a
// box layout whose first item makes room for the title. A child is added to
// the grid when its ChildAdded event arrives, after a posted step, because
// the child's own constructor has not finished then (Qt 3 waited for its
// posted ChildInserted the same way); anything that reads the layout first
// adds the pending children.
// Life cycle: the layouts belong to the box; pending children are held
// through QPointer.
// Concurrency: GUI thread.
#pragma once

#include "compat/q3childqueue.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QGroupBox : public FrameBase<::QGroupBox> {
  Q_OBJECT

 public:
  explicit QGroupBox(::QWidget* parent = nullptr, const char* name = nullptr);
  QGroupBox(const QString& title, ::QWidget* parent = nullptr, const char* name = nullptr);
  QGroupBox(int strips, int orientation, ::QWidget* parent = nullptr, const char* name = nullptr);
  QGroupBox(int strips, int orientation, const QString& title, ::QWidget* parent = nullptr, const char* name = nullptr);

  // Qt 3 virtual functions.
  virtual void setAlignment(int alignment);
  virtual void setTitle(const QString& title);
  /// Qt 3 orientation (Horizontal 0, Vertical 1); 0 strips: no layout.
  virtual void setColumnLayout(int strips, int orientation);

  QString title() const { return ::QGroupBox::title(); }
  /// Qt 3 alignment of the title.
  int alignment() const { return alignment_; }
  int columns() const { return strips_; }
  void setColumns(int strips) { setColumnLayout(strips, orientation_); }
  int orientation() const { return orientation_; }
  void setOrientation(int orientation) { setColumnLayout(strips_, orientation); }
  int insideMargin() const { return insideMargin_; }
  int insideSpacing() const { return insideSpacing_; }
  void setInsideMargin(int m);
  void setInsideSpacing(int s);
  /// An empty cell `size` pixels long in the column layout.
  void addSpace(int size);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The box's own handlers (public: the binding's protected methods reach them).
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 protected:
  void childEvent(QChildEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

  /// Adds the children whose ChildAdded has been seen to the layout.
  void addPendingChildren();

 private:
  void init(const char* name);
  void placeFrame();
  void addToGrid(::QWidget* w);
  int titleHeight() const;

  int alignment_ = 0;
  int strips_ = 0;
  int orientation_ = 0;  // Qt 3's Horizontal
  int insideMargin_ = 11;
  int insideSpacing_ = 5;
  int cells_ = 0;
  QVBoxLayout* box_ = nullptr;
  QGridLayout* grid_ = nullptr;
  ChildQueue children_;  // children waiting to join the layout
};

}  // namespace q3
