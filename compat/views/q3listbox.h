// q3::QListBox and its items: Qt 3's list of text and pixmap entries.
//
// Overview: a scroll view showing one column of items (QListBoxItem and its
// text and pixmap kinds), with a current item and single, multiple,
// extended or no selection. The list box draws its items itself, one
// paintCell per visible item, and each item draws itself through its
// virtual paint, so a derived class sees every call Qt 3 made (paint,
// width, height, text, pixmap, paintCell, setCurrentItem, setSelected ...).
//
// Implementation: the items are a vector in display order; each item knows
// its list box and its index, so next/prev/index are constant time. Item
// sizes are asked lazily (doLayout) when the list was changed, and the
// contents size follows them. Every change of the item list bumps a
// generation counter: code that calls out (a signal, an item's paint or
// size) checks it afterwards and never touches an item the call removed.
//
// Life cycle: the list box owns its items and deletes them with itself
// (removeItem, clear, changeItem and its destructor delete; takeItem hands
// the item back). Every item's destructor runs the destroy hook, so whoever
// kept a pointer to it (the binding's wrappers) can let it go. An item
// deleted by its owner while in a list box takes itself out first.
// Concurrency: GUI thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>

#include <vector>

#include "compat/views/q3scrollview.h"

namespace q3 {

class QListBox;
class QPainter;

class QListBoxItem {
 public:
  /// An item appended to `listbox` (none: an item in no list box).
  explicit QListBoxItem(QListBox* listbox = nullptr);
  /// An item inserted after `after` in `listbox` (appended when `after` is
  /// not one of its items).
  QListBoxItem(QListBox* listbox, QListBoxItem* after);
  virtual ~QListBoxItem();
  QListBoxItem(const QListBoxItem&) = delete;
  QListBoxItem& operator=(const QListBoxItem&) = delete;

  // Qt 3's virtual functions. The pixmap is handed out by value (a null
  // pixmap for none), so no caller keeps a pointer into an item.
  virtual QString text() const;
  virtual QPixmap pixmap() const;
  virtual int height(const QListBox* lb) const;
  virtual int width(const QListBox* lb) const;
  /// Draws the item with the painter's origin at the item's top left.
  virtual void paint(QPainter* p) = 0;
  /// Sets the text only (Qt 3's inline setText: nothing is notified).
  virtual void setText(const QString& text) { txt_ = text; }
  virtual int rtti() const { return 0; }

  bool isSelected() const { return selected_; }
  bool isCurrent() const;
  QListBox* listBox() const { return lb_; }
  void setSelectable(bool b) { selectable_ = b; }
  bool isSelectable() const { return selectable_; }
  QListBoxItem* next() const;
  QListBoxItem* prev() const;

  using DestroyHook = void (*)(const void* part);
  /// Called as an item goes, with its address and the address of every part
  /// of it that it hands out by reference (a pixmap item's pixmap), so the
  /// binding can detach their wrappers.
  static void setDestroyHook(DestroyHook hook);

 protected:
  /// The list box's count of changes to its items (0 without a list box).
  static unsigned changesOf(const QListBox* lb);
  /// Whether `item` is still one of `lb`'s after a call out that began at
  /// `changes`: a subclass's height() or width() may take it out and delete
  /// it (only its address is looked at).
  static bool stillIn(const QListBoxItem* item, const QListBox* lb, unsigned changes);

 private:
  friend class QListBox;
  friend class QListBoxPixmap;

  QString txt_;
  QListBox* lb_ = nullptr;
  int index_ = -1;
  bool selected_ = false;
  bool selectable_ = true;
};

/// An item showing a text.
class QListBoxText : public QListBoxItem {
 public:
  explicit QListBoxText(QListBox* listbox, const QString& text = QString());
  explicit QListBoxText(const QString& text = QString());
  QListBoxText(QListBox* listbox, const QString& text, QListBoxItem* after);

  int height(const QListBox* lb) const override;
  int width(const QListBox* lb) const override;
  void paint(QPainter* p) override;
  int rtti() const override { return 1; }
};

/// An item showing a pixmap and, right of it, a text.
class QListBoxPixmap : public QListBoxItem {
 public:
  QListBoxPixmap(const QPixmap& pixmap, const QString& text = QString());
  QListBoxPixmap(QListBox* listbox, const QPixmap& pixmap, const QString& text = QString());

  ~QListBoxPixmap() override;
  QPixmap pixmap() const override { return pm_; }
  /// The item's own pixmap, which lives as long as the item.
  const QPixmap& ownPixmap() const { return pm_; }
  int height(const QListBox* lb) const override;
  int width(const QListBox* lb) const override;
  void paint(QPainter* p) override;
  int rtti() const override { return 2; }

 private:
  QPixmap pm_;
};

class QListBox : public QScrollView {
  Q_OBJECT

 public:
  enum SelectionMode { Single = 0, Multi = 1, Extended = 2, NoSelection = 3 };
  enum LayoutMode { FixedNumber = 0, FitToWidth = 1, FitToHeight = FitToWidth, Variable = 2 };

  explicit QListBox(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
  ~QListBox() override;

  int count() const { return int(items_.size()); }
  /// Inserts `item` at `index` (appends for an index outside the list); an
  /// item already in a list box is taken out of it first.
  void insertItem(QListBoxItem* item, int index = -1);
  void insertItem(QListBoxItem* item, QListBoxItem* after);
  void insertItem(const QString& text, int index = -1);
  void insertItem(const QPixmap& pixmap, int index = -1);
  void insertItem(const QPixmap& pixmap, const QString& text, int index = -1);
  /// Replaces the item at `index` by `item` and deletes the old one. False
  /// (nothing changed) for an index outside the list.
  bool changeItem(QListBoxItem* item, int index);
  void changeItem(const QString& text, int index);
  void changeItem(const QPixmap& pixmap, int index);
  void changeItem(const QPixmap& pixmap, const QString& text, int index);
  void removeItem(int index);
  /// Takes the item out of its list box without deleting it.
  void takeItem(QListBoxItem* item);
  Q_SLOT void clear();

  QListBoxItem* item(int index) const;
  int index(const QListBoxItem* item) const;
  QListBoxItem* firstItem() const { return items_.empty() ? nullptr : items_.front(); }
  /// The first item whose text matches `text` under Qt 3's comparison flags.
  QListBoxItem* findItem(const QString& text, int compare = 2) const;
  QListBoxItem* itemAt(const QPoint& viewportPos) const;
  /// The item's rectangle in viewport coordinates; an invalid one when the
  /// item is not in this list box.
  QRect itemRect(QListBoxItem* item) const;
  bool itemVisible(int index);
  bool itemVisible(const QListBoxItem* item);
  QString text(int index) const;
  QPixmap pixmap(int index) const;

  int currentItem() const;
  QString currentText() const;
  QListBoxItem* selectedItem() const;
  int selectionMode() const { return mode_; }
  bool isSelected(int index) const;
  bool isSelected(const QListBoxItem* item) const;
  int numColumns() const { return 1; }
  int numRows() const { return count(); }
  int topItem() const;

  // Qt 3's virtual functions, in Qt 3's order.
  virtual void setCurrentItem(QListBoxItem* item);
  virtual void setCurrentItem(int index);
  virtual void setSelectionMode(int mode);
  virtual void setSelected(QListBoxItem* item, bool select);
  void setSelected(int index, bool select);
  Q_SLOT virtual void ensureCurrentVisible();
  Q_SLOT virtual void clearSelection();
  Q_SLOT virtual void selectAll(bool select);
  /// Flips every selectable item's selection (multi and extended modes).
  Q_SLOT void invertSelection();
  /// Draws the item at (row, column) with the painter at its top left.
  virtual void paintCell(QPainter* p, int row, int column);

  // Qt 3's handlers of the list box: the viewport's mouse events that the
  // contents handlers leave ignored arrive here, in viewport coordinates.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void windowActivationChange(bool oldActive) override;
  void contentsContextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void setFont(const QFont& font) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Qt 3's protected helpers.
  void toggleCurrentItem();
  bool isRubberSelecting() const { return false; }
  /// Measures the items and sizes the contents after a change.
  void doLayout() const;
  void clearInputString() { input_.clear(); }
  /// Repaints the item where it is visible.
  void updateItem(const QListBoxItem* item);

 signals:
  void highlighted(int index);
  void highlighted(QListBoxItem* item);
  void highlighted(const QString& text);
  void selected(int index);
  void selected(QListBoxItem* item);
  void selected(const QString& text);
  void selectionChanged();
  void selectionChanged(QListBoxItem* item);
  void currentChanged(QListBoxItem* item);
  void clicked(QListBoxItem* item);
  void clicked(QListBoxItem* item, const QPoint& pos);
  void pressed(QListBoxItem* item);
  void pressed(QListBoxItem* item, const QPoint& pos);
  void doubleClicked(QListBoxItem* item);
  void returnPressed(QListBoxItem* item);
  void rightButtonClicked(QListBoxItem* item, const QPoint& pos);
  void rightButtonPressed(QListBoxItem* item, const QPoint& pos);
  void mouseButtonPressed(int button, QListBoxItem* item, const QPoint& pos);
  void mouseButtonClicked(int button, QListBoxItem* item, const QPoint& pos);
  void contextMenuRequested(QListBoxItem* item, const QPoint& pos);
  void onItem(QListBoxItem* item);
  void onViewport();

 private:
  friend class QListBoxItem;

  void attach(QListBoxItem* item, int index);
  void detach(QListBoxItem* item);
  void changed();
  /// `item` when it is still one of this list box's items at `gen`'s end.
  QListBoxItem* alive(QListBoxItem* item, unsigned gen) const;
  void emitHighlighted(QListBoxItem* item);
  void emitSelected(QListBoxItem* item);
  void selectRange(QListBoxItem* from, QListBoxItem* to, bool select);
  void viewportPaint(QPaintEvent* e);
  void moveCurrent(int index, Qt::KeyboardModifiers mods);
  int rowAt(int contentsY) const;

  std::vector<QListBoxItem*> items_;
  mutable std::vector<int> tops_;  // each item's top; one more: the total height
  mutable int columnWidth_ = 0;
  mutable bool dirty_ = true;
  bool layoutPending_ = false;
  QListBoxItem* current_ = nullptr;
  QListBoxItem* anchor_ = nullptr;
  QListBoxItem* pressed_ = nullptr;
  QListBoxItem* hover_ = nullptr;
  bool pressedValid_ = false;
  int mode_ = Single;
  unsigned gen_ = 0;
  QString input_;
  QTimer inputTimer_;
};

}  // namespace q3
