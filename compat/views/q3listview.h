// q3::QListView: Qt 3's multi-column list and tree view.
//
// Overview: a scroll view whose contents are its items, one row each, below
// a q3::QHeader of columns. It draws and handles input itself, so every
// Qt 3 virtual function is reached from Qt 3's call sites: a click on an
// expander calls setOpen(item, open), a header click setSorting, a press
// setCurrentItem and setSelected, painting each item's paintCell with the
// painter at the cell's origin, and layout each item's setup. Moving the
// pointer with a button held on a drag-enabled item calls startDrag, whose
// default drags what dragObject gives; a drag over the view tells the items
// under it (dragEntered, dragLeft) and asks a drop-enabled one acceptDrop,
// and a drop it accepts reaches its dropped.
//
// Implementation: the items hang under a hidden root item. Before the view
// lays out or paints, it sorts what it shows (children of open items whose
// order is stale) and builds a flat list of the shown items with their y
// positions; any change marks that list stale and schedules a relayout.
// A Maximum column is as wide as the widest shown item needs, and measuring
// an item's text is costly: each item keeps what width() gave until its text
// or the view's font changes, a layout measures only the items in the
// viewport, and the rest are measured once the view has painted (a moment
// later, so that a first show does not wait for them), a slice per
// event-loop turn, or at once when a column width, the header, an item
// rectangle or the size hint is asked for.
// Whatever calls out of the view (virtual functions, signals) may change the
// tree: after each such call the view checks the items' removal count and
// stops what it was walking, so nothing it holds is used after a deletion.
//
// Life cycle: the view owns its items (through the root) and deletes them
// with itself or on clear(), inside the items' teardown hooks and with one
// update of the view for all of them; a clear() that an item's destructor
// calls meanwhile leaves the rest to the deletion under way. The header and the rename editor are children.
// Concurrency: GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include "compat/views/q3listviewitem.h"
#include "compat/views/q3scrollview.h"

class QLineEdit;

namespace q3 {

class QHeader;
class QIconSet;
class QDragObject;

class QListView : public QScrollView {
  Q_OBJECT
  friend class QListViewItem;

 public:
  enum SelectionMode { Single = 0, Multi = 1, Extended = 2, NoSelection = 3 };
  enum WidthMode { Manual = 0, Maximum = 1 };
  enum RenameAction { Accept = 0, Reject = 1 };
  enum ResizeMode { NoColumn = 0, AllColumns = 1, LastColumn = 2 };

  explicit QListView(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
  ~QListView() override;

  // Qt 3's virtual functions of the view, in Qt 3's order.
  virtual void insertItem(QListViewItem* item);
  virtual void takeItem(QListViewItem* item);
  virtual void removeItem(QListViewItem* item) { takeItem(item); }
  virtual int addColumn(const QString& label, int size = -1);
  virtual int addColumn(const QIconSet& icon, const QString& label, int size = -1);
  virtual void removeColumn(int index);
  virtual void setColumnText(int column, const QString& label);
  virtual void setColumnText(int column, const QIconSet& icon, const QString& label);
  virtual void setColumnWidth(int column, int width);
  virtual void setColumnWidthMode(int column, int mode);
  virtual void setColumnAlignment(int column, int alignment);
  virtual void setTreeStepSize(int size);
  virtual void setMultiSelection(bool enable);
  virtual void clearSelection();
  virtual void setSelected(QListViewItem* item, bool selected);
  virtual void setOpen(QListViewItem* item, bool open);
  virtual void setCurrentItem(QListViewItem* item);
  virtual void setAllColumnsShowFocus(bool enable);
  virtual void setItemMargin(int margin);
  virtual void setRootIsDecorated(bool enable);
  virtual void setSorting(int column, bool ascending = true);
  virtual void sort();
  virtual void setShowSortIndicator(bool show);
  virtual void setShowToolTips(bool show);
  virtual void setResizeMode(int mode);
  virtual void setDefaultRenameAction(int action);
  Q_SLOT virtual void clear();
  Q_SLOT virtual void invertSelection();
  Q_SLOT virtual void selectAll(bool select);
  virtual QDragObject* dragObject();
  virtual void startDrag();
  virtual void paintEmptyArea(QPainter* p, const QRect& rect);

  /// The header, its sections as wide as every shown item needs.
  QHeader* header() const;
  QListViewItem* firstChild() const;
  QListViewItem* lastItem() const;
  int childCount() const;
  QListViewItem* itemAt(const QPoint& viewportPos) const;
  QRect itemRect(const QListViewItem* item) const;
  int itemPos(const QListViewItem* item) const;
  void ensureItemVisible(const QListViewItem* item);
  /// Qt 3's compare flags: CaseSensitive 1, BeginsWith 2, EndsWith 4,
  /// Contains 8, ExactMatch 16; without a match flag, BeginsWith.
  QListViewItem* findItem(const QString& text, int column, int compare = 17) const;
  bool isOpen(const QListViewItem* item) const { return item && item->isOpen(); }
  int treeStepSize() const { return treeStep_; }
  bool rootIsDecorated() const { return rootDecorated_; }
  int itemMargin() const { return itemMargin_; }
  Q_SLOT void triggerUpdate();
  void repaintItem(const QListViewItem* item);

  QString columnText(int column) const;
  int columnWidth(int column) const;
  int columnWidthMode(int column) const;
  int columnAlignment(int column) const;
  int columns() const;
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return ascending_; }
  bool showSortIndicator() const { return showSortIndicator_; }
  bool allColumnsShowFocus() const { return allColumnsShowFocus_; }
  int resizeMode() const { return resizeMode_; }

  void setSelectionMode(int mode);
  int selectionMode() const { return selectionMode_; }
  bool isMultiSelection() const { return selectionMode_ == Multi || selectionMode_ == Extended; }
  bool isSelected(const QListViewItem* item) const { return item && item->isSelected(); }
  QListViewItem* selectedItem() const;
  QListViewItem* currentItem() const { return current_; }

  int defaultRenameAction() const { return renameAction_; }
  bool isRenaming() const { return renaming_ != nullptr; }
  bool showToolTips() const { return showToolTips_; }

  // Qt 3 widget functions the view reimplements.
  void show() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void setFont(const QFont& font) override;
  using WidgetOps::setFont;
  void setPalette(const QPalette& palette) override;
  using WidgetOps::setPalette;
  bool eventFilter(QObject* o, QEvent* e) override;

  // Qt 3's handlers, reached through the scroll view.
  void drawContentsOffset(QPainter* p, int ox, int oy, int cx, int cy, int cw, int ch) override;
  void contentsMousePressEvent(QMouseEvent* e) override;
  void contentsMouseReleaseEvent(QMouseEvent* e) override;
  void contentsMouseMoveEvent(QMouseEvent* e) override;
  void contentsMouseDoubleClickEvent(QMouseEvent* e) override;
  void contentsContextMenuEvent(QContextMenuEvent* e) override;
  void contentsDragEnterEvent(QDragEnterEvent* e) override;
  void contentsDragMoveEvent(QDragMoveEvent* e) override;
  void contentsDragLeaveEvent(QDragLeaveEvent* e) override;
  void contentsDropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void windowActivationChange(bool oldActive) override;

  // For the items.
  void itemGoing(QListViewItem* item);
  void itemTaken(QListViewItem* item);
  void startRenameOf(QListViewItem* item, int column);
  void endRename(bool accept);
  /// The rename editor's text while renaming.
  QString renameText() const;
  /// Where the last press was within its item, for QListViewItem::activate.
  bool activatedPos(const QListViewItem* item, QPoint& pos) const;
  void ignoreDoubleClick() { ignoreDouble_ = true; }

 Q_SIGNALS:
  void selectionChanged();
  void selectionChanged(QListViewItem* item);
  void currentChanged(QListViewItem* item);
  void clicked(QListViewItem* item);
  void clicked(QListViewItem* item, const QPoint& pos, int column);
  void pressed(QListViewItem* item);
  void pressed(QListViewItem* item, const QPoint& pos, int column);
  void doubleClicked(QListViewItem* item);
  void returnPressed(QListViewItem* item);
  void spacePressed(QListViewItem* item);
  void rightButtonClicked(QListViewItem* item, const QPoint& pos, int column);
  void rightButtonPressed(QListViewItem* item, const QPoint& pos, int column);
  void mouseButtonPressed(int button, QListViewItem* item, const QPoint& pos, int column);
  void mouseButtonClicked(int button, QListViewItem* item, const QPoint& pos, int column);
  void contextMenuRequested(QListViewItem* item, const QPoint& pos, int column);
  void onItem(QListViewItem* item);
  void onViewport();
  void expanded(QListViewItem* item);
  void collapsed(QListViewItem* item);
  /// A drop the view took that no item did.
  void dropped(QDropEvent* e);
  void itemRenamed(QListViewItem* item, int column, const QString& text);
  void itemRenamed(QListViewItem* item, int column);

 private:
  struct Row {
    QListViewItem* item;
    int y;
  };
  struct Column {
    int widthMode = Maximum;
    int alignment = 1;  // Qt 3's AlignLeft
  };

  /// Deletes the top-level items (the teardown and clear()); a clear() that
  /// an item's destructor calls meanwhile leaves the rest to it.
  void deleteItems();
  /// Sorts and lays out what is shown, when stale.
  void updateLayout() const;
  void layoutNow();
  /// Measures the Maximum columns of `item` for the current stamp; false
  /// when a width() call removed items.
  bool measure(QListViewItem* item, const QFontMetrics& fm);
  /// Measures the shown items not yet measured among rows [from, to) and
  /// widens the columns they need; false when the tree changed meanwhile.
  bool measureRows(int from, int to);
  /// Measures every shown item not yet measured (what a reader of widths asks).
  void measureAll() const;
  /// Measures the next slice of unmeasured items, after a paint.
  void measureSlice();
  /// Forgets every item's measured widths (font, margin or columns changed).
  void remeasure();
  /// The item's rectangle in the viewport, null when out of it.
  QRect rectOf(const QListViewItem* item) const;
  void sortShown(QListViewItem* item);
  int rowAt(int contentsY) const;
  int rowOf(const QListViewItem* item) const;
  int columnAt(int contentsX) const;
  /// Whether a contents x on the row of `item` hits its expander.
  bool onExpander(const QListViewItem* item, int contentsX) const;
  int indentOf(const QListViewItem* item) const;
  void fitColumns();
  /// The selection rules of a press or key on `item` with Qt 6 modifiers.
  void selectByInput(QListViewItem* item, Qt::KeyboardModifiers mods, bool byKey);
  void selectRange(QListViewItem* from, QListViewItem* to);
  void emitSelectionChanged();
  void moveCurrent(QListViewItem* to, Qt::KeyboardModifiers mods);
  /// Keyboard search: the item a typed text `t` moves the current item to,
  /// null for none.
  QListViewItem* typedItem(const QString& t);
  void headerClicked(int section);
  void headerSized();
  void placeHeader();
  bool removedSince(unsigned long count) const { return QListViewItem::removalCount() != count; }
  /// The item shown at a contents position, null for none.
  QListViewItem* itemAtContents(const QPoint& pos) const;
  /// Whether `item` takes what `e` carries: drop-enabled and acceptDrop,
  /// with the tree unchanged since `before`.
  bool dropOnto(QListViewItem* item, ::QDropEvent* e, unsigned long before);
  /// A drag entering or moving over the contents.
  void dragOver(::QDragMoveEvent* e, bool entering);

  QListViewItem* root_;
  QPointer<QHeader> header_;  // kept while the view lives (q3::keepPart)
  QVector<Column> columns_;
  mutable QVector<Row> rows_;
  mutable bool stale_ = true;
  bool inLayout_ = false;
  bool deletingItems_ = false;
  // While positive, a taken item only marks the layout stale: whoever is
  // deleting many items (clear(), the teardown, an item's children) updates
  // the view once for all of them.
  int heldUpdates_ = 0;
  int layoutFontHeight_ = 0;    // the font's height, while inLayout_ (for the items' setup)
  bool widthsPending_ = false;  // shown items not yet measured
  bool measuring_ = false;      // in measureRows: a width() asking for widths gets what there is
  unsigned widthStamp_ = 1;
  int widthRow_ = 0;  // where the next slice starts
  QTimer updateTimer_;
  QTimer widthTimer_;
  QListViewItem* current_ = nullptr;
  QListViewItem* anchor_ = nullptr;
  QListViewItem* pressed_ = nullptr;
  QListViewItem* renaming_ = nullptr;
  QListViewItem* highlighted_ = nullptr;
  QListViewItem* dragItem_ = nullptr;  // pressed, drag-enabled: where a drag may start
  QListViewItem* dropItem_ = nullptr;  // under a drag moving over the view
  QPoint dragStart_;
  QPoint pressPos_;
  QString typed_;           // keyboard search: the text typed so far
  QElapsedTimer typedAge_;  // since its last key
  QPointer<QLineEdit> editor_;
  int renameColumn_ = 0;
  int pressColumn_ = -1;
  int selectionMode_ = Single;
  int sortColumn_ = 0;
  int treeStep_ = 20;
  int itemMargin_ = 1;
  int resizeMode_ = NoColumn;
  int renameAction_ = Reject;
  bool ascending_ = true;
  bool showSortIndicator_ = false;
  bool rootDecorated_ = false;
  bool allColumnsShowFocus_ = false;
  bool showToolTips_ = true;
  bool ignoreDouble_ = false;
  bool pressOnExpander_ = false;
};

}  // namespace q3
