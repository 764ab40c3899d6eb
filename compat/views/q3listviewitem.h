// q3::QListViewItem: one row of a list view, a node of its tree.
//
// Overview: a plain polymorphic class (no QObject) with a text and a pixmap
// per column and Qt 3's flags. The view reaches every Qt 3 virtual function
// from Qt 3's call sites: setup before an item is laid out, paintCell per
// cell, sortChildItems (and through it compare and key) before children are
// shown, setOpen, setSelected, activate, and the rename and drop hooks.
//
// Implementation: Qt 3's links: parent, first child, next sibling. A new
// child goes first among its siblings. Children are sorted lazily: an
// insertion marks the parent unsorted, and the view sorts what it is about
// to show. The sort is a merge sort of the item's own that calls compare a
// bounded number of times and stays sound for any answers compare gives; a
// compare that removes items ends it with the list as it was.
//
// Life cycle: a parent owns its children and deletes them with itself; an
// item without a parent belongs to whoever made it. Deleting an item takes
// it out of its parent and tells its view (current, selected and renamed
// items are forgotten), then the destroy hook runs, so that a binding can
// detach what it handed out for the item. `removalCount()` grows with every
// removal, so callers that call out of the class know when to stop walking.
// Deleting many items at once (the view's teardown or clear(), an item's
// children) runs inside the teardown hooks, once for all of them.
//
// Concurrency: GUI thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

#include <memory>

class QFontMetrics;
class QDropEvent;
class QMimeData;

namespace q3 {

class QColorGroup;
class QMimeSource;
class QListView;
class QPainter;

class QListViewItem {
 public:
  explicit QListViewItem(QListView* parent);
  explicit QListViewItem(QListViewItem* parent);
  QListViewItem(QListView* parent, QListViewItem* after);
  QListViewItem(QListViewItem* parent, QListViewItem* after);
  QListViewItem(QListView* parent, const QString& l1, const QString& l2 = QString(), const QString& l3 = QString(),
                const QString& l4 = QString(), const QString& l5 = QString(), const QString& l6 = QString(),
                const QString& l7 = QString(), const QString& l8 = QString());
  QListViewItem(QListViewItem* parent, const QString& l1, const QString& l2 = QString(), const QString& l3 = QString(),
                const QString& l4 = QString(), const QString& l5 = QString(), const QString& l6 = QString(),
                const QString& l7 = QString(), const QString& l8 = QString());
  QListViewItem(const QListViewItem&) = delete;
  QListViewItem& operator=(const QListViewItem&) = delete;
  virtual ~QListViewItem();

  using DestroyHook = void (*)(const QListViewItem* item);
  static void setDestroyHook(DestroyHook hook);
  /// Run around the deletion of many items at once (a view's teardown or
  /// clear(), an item deleting its children): `begin` before the first,
  /// `end` with what `begin` returned after the last, so that a binding can
  /// do once what each item's destroy hook would otherwise set up for itself.
  using TeardownBegin = int (*)();
  using TeardownEnd = void (*)(int token);
  static void setTeardownHooks(TeardownBegin begin, TeardownEnd end);
  /// The teardown hooks' scope (nests).
  class Teardown {
   public:
    Teardown();
    ~Teardown();
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;

   private:
    int token_ = 0;
  };
  static unsigned long removalCount();
  /// True while an item change calls out to a subclass (the new parent's
  /// insertItem as an item is made, the old parent's takeItem as one
  /// moves): an item let go of meanwhile must be deleted only after the
  /// change, which may still be working on it or on its tree.
  static bool changingTree();

  // Qt 3's virtual functions, in Qt 3's order.
  /// Inserts `child` first among the children; refused (false from
  /// canHold) for the item itself or one of its ancestors.
  virtual void insertItem(QListViewItem* child);
  virtual void takeItem(QListViewItem* child);
  virtual void removeItem(QListViewItem* child) { takeItem(child); }
  virtual int width(const QFontMetrics& fm, const QListView* lv, int column) const;
  virtual void setText(int column, const QString& text);
  virtual QString text(int column) const;
  virtual void setPixmap(int column, const QPixmap& pm);
  virtual const QPixmap* pixmap(int column) const;
  virtual QString key(int column, bool ascending) const;
  virtual int compare(QListViewItem* other, int column, bool ascending) const;
  virtual void sortChildItems(int column, bool ascending);
  virtual void setOpen(bool open);
  virtual void setup();
  virtual void setSelected(bool selected);
  virtual void paintCell(QPainter* p, const QColorGroup& cg, int column, int width, int alignment);
  virtual void paintBranches(QPainter* p, const QColorGroup& cg, int w, int y, int h);
  virtual void paintFocus(QPainter* p, const QColorGroup& cg, const QRect& r);
  virtual void setSelectable(bool enable) { selectable_ = enable; }
  virtual void setExpandable(bool enable);
  virtual void setDragEnabled(bool enable) { drag_ = enable; }
  virtual void setDropEnabled(bool enable) { drop_ = enable; }
  virtual bool acceptDrop(const QMimeSource* mime) const;
  virtual void setRenameEnabled(int column, bool enable);
  virtual void startRename(int column);
  virtual void setEnabled(bool enable);
  virtual int rtti() const { return 0; }
  virtual void sort();
  virtual void setMultiLinesEnabled(bool enable) { multiLines_ = enable; }
  virtual void enforceSortOrder() const;
  virtual void invalidateHeight();

  // Tree.
  /// Moves the item after `after`, one of its siblings (refused otherwise).
  void moveItem(QListViewItem* after);
  QListViewItem* parent() const;
  /// The item holding this one, the view's hidden root included.
  QListViewItem* holder() const { return parent_; }
  QListViewItem* firstChild() const;
  QListViewItem* nextSibling() const { return sibling_; }
  QListViewItem* itemAbove();
  QListViewItem* itemBelow();
  QListView* listView() const;
  int childCount() const { return childCount_; }
  int depth() const;
  /// The item's y position in the view's contents, 0 when not shown.
  int itemPos() const;
  /// Whether `item` may become a child: not this item, not an ancestor.
  bool canHold(const QListViewItem* item) const;

  int height() const { return height_; }
  int totalHeight() const;
  void repaint() const;
  bool isOpen() const { return open_; }
  bool isSelected() const { return selected_; }
  bool isSelectable() const { return selectable_ && enabled_; }
  bool isExpandable() const { return expandable_; }
  void setVisible(bool visible);
  bool isVisible() const { return visible_; }
  bool isEnabled() const { return enabled_; }
  bool dragEnabled() const { return drag_; }
  bool dropEnabled() const { return drop_; }
  bool renameEnabled(int column) const;
  bool multiLinesEnabled() const { return multiLines_; }
  /// Qt 3's activate: a press on the item or Space; check items toggle.
  virtual void activate();
  /// The view's press position in the item, for activate().
  bool activatedPos(QPoint& pos) const;

  // Qt 3's protected functions, public here so the view and a binding can call them.
  virtual void setHeight(int height);
  virtual void dropped(QDropEvent* e);
  virtual void dragEntered();
  virtual void dragLeft();
  virtual void okRename(int column);
  virtual void cancelRename(int column);
  void ignoreDoubleClick();

 private:
  friend class QListView;
  struct RootTag {};
  QListViewItem(RootTag, QListView* view);
  void init();
  /// The texts of the constructors' label arguments, up to the last one given.
  void setLabels(std::initializer_list<QString> labels);
  void linkAfter(QListViewItem* parent, QListViewItem* after);
  void setViewOf(QListView* view);
  /// Sorts the children with compare (see the overview).
  void sortChildren(int column, bool ascending);

  QListViewItem* parent_ = nullptr;
  QListViewItem* sibling_ = nullptr;
  QListViewItem* child_ = nullptr;
  QListView* view_ = nullptr;  // set on the root only; others ask their root
  QVector<QString> texts_;
  // Few items have pixmaps: the column's pixmaps are made when the first is set.
  std::unique_ptr<QVector<QPixmap>> pixmaps_;
  // What width() gave for the view's Maximum columns, valid while
  // widthStamp_ is the view's (0: never measured, or changed since).
  QVarLengthArray<int, 4> widths_;
  unsigned widthStamp_ = 0;
  unsigned renameColumns_ = 0;
  int childCount_ = 0;
  int height_ = 0;
  int sortColumn_ = -2;  // the order the children are in; -2: unsorted
  bool sortAscending_ = true;
  bool open_ = false;
  bool selected_ = false;
  bool selectable_ = true;
  bool expandable_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  bool drag_ = false;
  bool drop_ = false;
  bool multiLines_ = false;
  bool configured_ = false;
  bool isRoot_ = false;
};

}  // namespace q3
