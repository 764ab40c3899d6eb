// q3::QScrollView: Qt 3's scrolling area, the base of every item and text view.
//
// Overview: a frame holding a viewport widget, two scroll bars and a corner.
// The contents are a virtual area of contentsWidth() x contentsHeight()
// pixels, which may be far larger than Qt 6's widget size limit: nothing of
// that size exists as a widget, the contents are drawn by clip rectangle.
// The viewport's events reach the scroll view's eventFilter, which hands
// them to the viewport handlers; those call the Qt 3 virtual functions
// (drawContentsOffset, drawContents, the contents event handlers) with
// contents coordinates, so that a derived class or a Python override sees
// every call Qt 3 made.
//
// Implementation: contentsX/contentsY are the scroll bars' values; a value
// change scrolls the viewport's pixels and child widgets (QWidget::scroll)
// and repaints only the exposed strip. Child widgets in the contents
// (addChild) are children of the viewport placed at contents position minus
// the scroll offset. A subclass that sizes its contents lazily marks them
// stale (setContentsStale); reading the contents or viewport geometry, a
// show and a paint of the viewport bring them up to date first
// (layoutContents), so nothing reads a size that is out of date.
//
// Life cycle: Qt 6 ownership; the viewport, bars and corner are children.
// Concurrency: GUI thread only.
#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "compat/widgets/q3frameops.h"

class QContextMenuEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;
class QWheelEvent;

namespace q3 {

class QScrollView : public FrameBase<::QFrame> {
  Q_OBJECT

 public:
  /// Qt 3's ScrollBarMode (the same numbers as Qt 6's ScrollBarPolicy).
  enum ScrollBarMode { Auto = 0, AlwaysOff = 1, AlwaysOn = 2 };

  explicit QScrollView(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
  ~QScrollView() override;

  /// A mode outside Qt 3's three reads as Auto.
  static ScrollBarMode scrollBarMode(int mode);

  // Qt 3 virtual functions, in Qt 3's order.
  virtual void setVScrollBarMode(int mode);
  virtual void setHScrollBarMode(int mode);
  virtual void setDragAutoScroll(bool on);
  Q_SLOT virtual void resizeContents(int w, int h);
  Q_SLOT virtual void setContentsPos(int x, int y);
  /// Draws the contents rectangle (cx, cy, cw, ch), in contents
  /// coordinates; Qt 3's scroll view draws nothing.
  virtual void drawContents(QPainter* p, int cx, int cy, int cw, int ch);
  /// Moves the painter's origin to the contents origin (ox, oy are the
  /// contents position at the viewport's top left) and draws the contents.
  virtual void drawContentsOffset(QPainter* p, int ox, int oy, int cx, int cy, int cw, int ch);
  // Qt 3's contents handlers ignore the event, so it goes to the parent.
  virtual void contentsMousePressEvent(QMouseEvent* e);
  virtual void contentsMouseReleaseEvent(QMouseEvent* e);
  virtual void contentsMouseDoubleClickEvent(QMouseEvent* e);
  virtual void contentsMouseMoveEvent(QMouseEvent* e);
  virtual void contentsDragEnterEvent(QDragEnterEvent* e);
  virtual void contentsDragMoveEvent(QDragMoveEvent* e);
  virtual void contentsDragLeaveEvent(QDragLeaveEvent* e);
  virtual void contentsDropEvent(QDropEvent* e);
  virtual void contentsContextMenuEvent(QContextMenuEvent* e);
  virtual void contentsWheelEvent(QWheelEvent* e);
  virtual void addChild(::QWidget* child, int x = 0, int y = 0);
  virtual void moveChild(::QWidget* child, int x, int y);
  virtual void setCornerWidget(::QWidget* corner);

  // The frame's one-argument drawContents stays reachable beside the above.
  using FrameOps::drawContents;

  // Qt 3 QWidget virtuals the scroll view reimplements.
  void show() override;
  void resize(int w, int h) override;
  using WidgetOps::resize;
  Q_SLOT void setEnabled(bool enable) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  int vScrollBarMode() const { return vMode_; }
  int hScrollBarMode() const { return hMode_; }
  bool dragAutoScroll() const { return dragAutoScroll_; }
  ::QWidget* viewport() const { return viewport_; }
  ::QWidget* cornerWidget() const { return corner_; }
  QScrollBar* horizontalScrollBar() const { return hbar_; }
  QScrollBar* verticalScrollBar() const { return vbar_; }
  int visibleWidth() const;
  int visibleHeight() const;
  int contentsWidth() const { return settled().contentsW_; }
  int contentsHeight() const { return settled().contentsH_; }
  int contentsX() const { return settled().hbar_->value(); }
  int contentsY() const { return settled().vbar_->value(); }
  Q_SLOT void scrollBy(int dx, int dy);
  /// Scrolls the least that shows (x, y) with the given margins around it.
  Q_SLOT void ensureVisible(int x, int y, int xmargin = 50, int ymargin = 50);
  Q_SLOT void center(int x, int y);
  /// Brings (x, y) into view with margins that are fractions (0 to 1) of the
  /// visible width and height.
  Q_SLOT void center(int x, int y, float xmargin, float ymargin);
  QPoint contentsToViewport(const QPoint& p) const;
  QPoint viewportToContents(const QPoint& p) const;
  /// The viewport's size if the scroll view were w x h.
  QSize viewportSize(int w, int h) const;
  int childX(::QWidget* child) const;
  int childY(::QWidget* child) const;
  void removeChild(::QWidget* child);
  /// Repaints the contents rectangle (x, y, w, h) where it is visible.
  void updateContents(int x, int y, int w, int h);
  void updateContents(const QRect& r);
  void updateContents();
  void repaintContents(int x, int y, int w, int h);
  void repaintContents();
  Q_SLOT void updateScrollBars();

  // Qt 3's own handlers of the scroll view widget (the frame around the
  // viewport): a mouse event there is ignored and goes to the parent.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  /// A keyboard request becomes a contents context-menu event at the
  /// viewport's centre; a mouse request is handled on the viewport.
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  /// Hands the viewport's events to the viewport handlers.
  bool eventFilter(QObject* o, QEvent* e) override;

 signals:
  /// The contents move to (x, y) (the view has taken the new position).
  void contentsMoving(int x, int y);

 protected:
  // The viewport handlers, reached from eventFilter (Qt 3 called them
  // virtually; here they are the scroll view's own code).
  void viewportPaintEvent(QPaintEvent* e);
  void viewportMouseEvent(QMouseEvent* e);
  void viewportDragEvent(QEvent* e);
  void viewportContextMenuEvent(QContextMenuEvent* e);
  void viewportWheelEvent(QWheelEvent* e);
  void showEvent(QShowEvent* e) override;
  /// Space kept free around the viewport inside the frame (a list view's
  /// header sits in the top margin).
  void setMargins(int left, int top, int right, int bottom);
  /// Marks the contents size as out of date: layoutContents runs before
  /// anything reads it.
  void setContentsStale(bool stale) { contentsStale_ = stale; }
  bool contentsStale() const { return contentsStale_; }
  /// Brings stale contents up to date (resizeContents and the like); it
  /// should clear the mark first. The scroll view's own has nothing to do.
  virtual void layoutContents() { contentsStale_ = false; }

 private:
  const QScrollView& settled() const {
    if (contentsStale_) const_cast<QScrollView*>(this)->layoutContents();
    return *this;
  }
  /// The part of the contents rectangle with corners (x1, y1), (x2, y2)
  /// that the viewport shows, in viewport coordinates; null if none.
  QRect visiblePart(qint64 x1, qint64 y1, qint64 x2, qint64 y2) const;
  void scrolled();
  void autoScroll();
  void layoutChildren();

  // Parts Python reaches (viewport(), the scroll bars): kept while the view
  // lives (q3::keepPart), and guarded all the same.
  QPointer<::QWidget> viewport_;
  QPointer<QScrollBar> hbar_;
  QPointer<QScrollBar> vbar_;
  ::QWidget* defaultCorner_;
  QPointer<::QWidget> corner_;
  QTimer autoScrollTimer_;
  QPoint lastOffset_;
  bool positioning_ = false;  // setContentsPos is setting both bars
  int contentsW_ = 0;
  int contentsH_ = 0;
  int vMode_ = Auto;
  int hMode_ = Auto;
  bool dragAutoScroll_ = true;
  bool inLayout_ = false;
  bool contentsStale_ = false;
  QMargins margins_;
};

}  // namespace q3
