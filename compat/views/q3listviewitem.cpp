// q3::QListViewItem (see the header).
#include "compat/views/q3listviewitem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

#include "compat/core/q3colorgroup.h"
#include "compat/views/q3header.h"
#include "compat/views/q3listview.h"
#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"

namespace q3 {

namespace {

QListViewItem::DestroyHook destroyHook = nullptr;
QListViewItem::TeardownBegin teardownBegin = nullptr;
QListViewItem::TeardownEnd teardownEnd = nullptr;
unsigned long removals = 0;
/// Columns an item keeps texts for at most (Qt 3 had no limit; this keeps a
/// column number from Python from allocating without bound).
constexpr int MaxColumns = 1024;

}  // namespace

namespace {
// Calls out to a subclass (a parent's insertItem or takeItem) in the middle
// of a change of the tree: what they delete must outlive the change.
int treeCallouts = 0;

class CallingOut {
 public:
  CallingOut() { ++treeCallouts; }
  ~CallingOut() { --treeCallouts; }
  CallingOut(const CallingOut&) = delete;
  CallingOut& operator=(const CallingOut&) = delete;
};
}  // namespace

bool QListViewItem::changingTree() { return treeCallouts > 0; }

void QListViewItem::setDestroyHook(DestroyHook hook) { destroyHook = hook; }

void QListViewItem::setTeardownHooks(TeardownBegin begin, TeardownEnd end) {
  teardownBegin = begin;
  teardownEnd = end;
}

QListViewItem::Teardown::Teardown() {
  if (teardownBegin) token_ = teardownBegin();
}

QListViewItem::Teardown::~Teardown() {
  if (teardownEnd) teardownEnd(token_);
}

unsigned long QListViewItem::removalCount() { return removals; }

QListViewItem::QListViewItem(RootTag, QListView* view) : view_(view), open_(true), isRoot_(true) {}

QListViewItem::QListViewItem(QListView* parent) {
  init();
  CallingOut out;
  if (parent) parent->insertItem(this);
}

QListViewItem::QListViewItem(QListViewItem* parent) {
  init();
  CallingOut out;
  if (parent) parent->insertItem(this);
}

QListViewItem::QListViewItem(QListView* parent, QListViewItem* after) {
  init();
  CallingOut out;
  if (parent) {
    parent->insertItem(this);
    if (after && after->parent_ == parent_) moveItem(after);
  }
}

QListViewItem::QListViewItem(QListViewItem* parent, QListViewItem* after) {
  init();
  CallingOut out;
  if (parent) {
    parent->insertItem(this);
    if (after && after->parent_ == parent) moveItem(after);
  }
}

void QListViewItem::setLabels(std::initializer_list<QString> labels) {
  // Only the labels given: the texts take no room for the others.
  const QString* end = labels.end();
  while (end != labels.begin() && end[-1].isNull()) --end;
  texts_ = QVector<QString>(labels.begin(), end);
}

QListViewItem::QListViewItem(QListView* parent, const QString& l1, const QString& l2, const QString& l3,
                             const QString& l4, const QString& l5, const QString& l6, const QString& l7,
                             const QString& l8) {
  init();
  setLabels({l1, l2, l3, l4, l5, l6, l7, l8});
  CallingOut out;
  if (parent) parent->insertItem(this);
}

QListViewItem::QListViewItem(QListViewItem* parent, const QString& l1, const QString& l2, const QString& l3,
                             const QString& l4, const QString& l5, const QString& l6, const QString& l7,
                             const QString& l8) {
  init();
  setLabels({l1, l2, l3, l4, l5, l6, l7, l8});
  CallingOut out;
  if (parent) parent->insertItem(this);
}

void QListViewItem::init() {}

QListViewItem::~QListViewItem() {
  ++removals;
  if (child_) {
    Teardown many;
    // The view is updated once, as this item leaves it below.
    QPointer<QListView> lv = listView();
    if (lv) ++lv->heldUpdates_;
    while (child_) delete child_;
    if (lv) --lv->heldUpdates_;
  }
  // Out of the tree first (never through a virtual call: the item is going).
  if (parent_) parent_->QListViewItem::takeItem(this);
  if (isRoot_) view_ = nullptr;
  if (destroyHook) destroyHook(this);
}

QListView* QListViewItem::listView() const {
  const QListViewItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->isRoot_ ? i->view_ : nullptr;
}

QListViewItem* QListViewItem::parent() const { return parent_ && !parent_->isRoot_ ? parent_ : nullptr; }

QListViewItem* QListViewItem::firstChild() const {
  enforceSortOrder();
  return child_;
}

bool QListViewItem::canHold(const QListViewItem* item) const {
  if (!item || item->isRoot_) return false;
  for (const QListViewItem* a = this; a; a = a->parent_)
    if (a == item) return false;
  return true;
}

void QListViewItem::insertItem(QListViewItem* child) {
  if (!canHold(child) || child->parent_ == this) return;
  if (child->parent_) {
    CallingOut out;
    child->parent_->takeItem(child);
  }
  if (child->parent_) return;  // a takeItem override kept it
  child->parent_ = this;
  child->sibling_ = child_;
  child_ = child;
  ++childCount_;
  sortColumn_ = -2;
  if (QListView* lv = listView()) lv->triggerUpdate();
}

void QListViewItem::takeItem(QListViewItem* child) {
  if (!child || child->parent_ != this) return;
  ++removals;
  if (QListView* lv = listView()) lv->itemTaken(child);
  QListViewItem** link = &child_;
  while (*link && *link != child) link = &(*link)->sibling_;
  if (*link) *link = child->sibling_;
  child->parent_ = nullptr;
  child->sibling_ = nullptr;
  --childCount_;
}

void QListViewItem::linkAfter(QListViewItem* parent, QListViewItem* after) {
  // Unlinks from the parent's list and links again after `after` (first
  // when null); the item stays a child of the same parent.
  QListViewItem** link = &parent->child_;
  while (*link && *link != this) link = &(*link)->sibling_;
  if (*link) *link = sibling_;
  if (after) {
    sibling_ = after->sibling_;
    after->sibling_ = this;
  } else {
    sibling_ = parent->child_;
    parent->child_ = this;
  }
}

void QListViewItem::moveItem(QListViewItem* after) {
  if (!after || after == this || !parent_ || after->parent_ != parent_) return;
  linkAfter(parent_, after);
  if (QListView* lv = listView()) lv->triggerUpdate();
}

QListViewItem* QListViewItem::itemAbove() {
  QListView* lv = listView();
  if (!lv) return nullptr;
  lv->updateLayout();
  const int r = lv->rowOf(this);
  return r > 0 ? lv->rows_[r - 1].item : nullptr;
}

QListViewItem* QListViewItem::itemBelow() {
  QListView* lv = listView();
  if (!lv) return nullptr;
  lv->updateLayout();
  const int r = lv->rowOf(this);
  return r >= 0 && r + 1 < lv->rows_.size() ? lv->rows_[r + 1].item : nullptr;
}

int QListViewItem::depth() const {
  int d = -1;
  for (const QListViewItem* p = parent_; p; p = p->parent_) ++d;
  return d;
}

int QListViewItem::itemPos() const {
  QListView* lv = listView();
  return lv ? lv->itemPos(this) : 0;
}

int QListViewItem::totalHeight() const {
  qint64 h = visible_ ? height_ : 0;
  if (open_ || isRoot_)
    for (const QListViewItem* c = child_; c; c = c->sibling_) h += c->totalHeight();
  return int(std::min<qint64>(h, INT_MAX));
}

void QListViewItem::repaint() const {
  if (QListView* lv = listView()) lv->repaintItem(this);
}

int QListViewItem::width(const QFontMetrics& fm, const QListView* lv, int column) const {
  const int margin = lv ? lv->itemMargin() : 1;
  int w = fm.horizontalAdvance(text(column)) + 2 * margin;
  if (const QPixmap* pm = pixmap(column)) w += pm->width() + margin;
  return w;
}

void QListViewItem::setText(int column, const QString& text) {
  if (column < 0 || column >= MaxColumns) return;
  if (column >= texts_.size()) texts_.resize(column + 1);
  if (texts_[column] == text && !texts_[column].isNull()) return;
  texts_[column] = text;
  widthStamp_ = 0;
  if (parent_) parent_->sortColumn_ = -2;
  if (QListView* lv = listView()) lv->triggerUpdate();
}

QString QListViewItem::text(int column) const {
  return column >= 0 && column < texts_.size() ? texts_[column] : QString();
}

void QListViewItem::setPixmap(int column, const QPixmap& pm) {
  if (column < 0 || column >= MaxColumns) return;
  if (!pixmaps_) pixmaps_ = std::make_unique<QVector<QPixmap>>();
  if (column >= pixmaps_->size()) pixmaps_->resize(column + 1);
  (*pixmaps_)[column] = pm;
  configured_ = false;
  widthStamp_ = 0;
  if (QListView* lv = listView()) lv->triggerUpdate();
}

const QPixmap* QListViewItem::pixmap(int column) const {
  if (!pixmaps_ || column < 0 || column >= pixmaps_->size() || (*pixmaps_)[column].isNull()) return nullptr;
  return &(*pixmaps_)[column];
}

QString QListViewItem::key(int column, bool) const { return text(column); }

int QListViewItem::compare(QListViewItem* other, int column, bool ascending) const {
  if (!other) return 1;
  return key(column, ascending).localeAwareCompare(other->key(column, ascending));
}

void QListViewItem::sortChildItems(int column, bool ascending) { sortChildren(column, ascending); }

void QListViewItem::sortChildren(int column, bool ascending) {
  sortColumn_ = column;
  sortAscending_ = ascending;
  if (column < 0 || childCount_ < 2) return;
  std::vector<QListViewItem*> items;
  items.reserve(size_t(childCount_));
  for (QListViewItem* c = child_; c; c = c->sibling_) items.push_back(c);
  const unsigned long before = removals;
  QListViewItem* const first = child_;
  const int count = childCount_;
  bool stop = false;
  // true when a goes after b in the order asked for. A compare that cannot
  // answer (an error reaches us as any int) still gives a total answer per
  // pair, and the merge below only reads inside its ranges, so any answers
  // end in a permutation of the children.
  auto after = [&](QListViewItem* a, QListViewItem* b) {
    if (stop) return false;
    const int c = a->compare(b, column, ascending);
    if (removals != before) stop = true;
    return ascending ? c > 0 : c < 0;
  };
  std::vector<QListViewItem*> tmp(items.size());
  for (size_t width = 1; width < items.size() && !stop; width *= 2) {
    for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = after(items[i], items[j]) ? items[j++] : items[i++];
      while (i < mid) tmp[k++] = items[i++];
      while (j < hi) tmp[k++] = items[j++];
    }
    items.swap(tmp);
  }
  // Python may have changed the children meanwhile: keep what it left.
  if (stop || removals != before || child_ != first || childCount_ != count) {
    sortColumn_ = -2;
    return;
  }
  child_ = items.front();
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->sibling_ = items[i + 1];
  items.back()->sibling_ = nullptr;
}

void QListViewItem::sort() {
  if (QListView* lv = listView()) sortChildItems(lv->sortColumn(), lv->sortAscending());
}

void QListViewItem::enforceSortOrder() const {
  QListView* lv = listView();
  if (!lv || !child_ || lv->sortColumn() < 0) return;
  if (sortColumn_ == lv->sortColumn() && sortAscending_ == lv->sortAscending()) return;
  const_cast<QListViewItem*>(this)->sortChildItems(lv->sortColumn(), lv->sortAscending());
}

void QListViewItem::setOpen(bool open) {
  if (open == open_) return;
  if (open && !child_ && !expandable_) return;
  open_ = open;
  if (QListView* lv = listView()) {
    lv->triggerUpdate();
    if (open)
      emit lv->expanded(this);
    else
      emit lv->collapsed(this);
  }
}

void QListViewItem::setup() {
  configured_ = true;
  QListView* lv = listView();
  // The view's layout walk has its font's height at hand: copying the font
  // metrics for each item would cost more than the rest of the setup.
  const int fontHeight = lv && lv->inLayout_ ? lv->layoutFontHeight_
                         : lv                ? lv->fontMetrics().height()
                                             : QFontMetrics(QApplication::font()).height();
  int h = fontHeight + 2 * (lv ? lv->itemMargin() : 1);
  if (pixmaps_)
    for (const QPixmap& pm : std::as_const(*pixmaps_)) h = std::max(h, pm.height() + 2);
  setHeight(h + (h & 1));
}

void QListViewItem::invalidateHeight() {
  configured_ = false;
  if (QListView* lv = listView()) lv->triggerUpdate();
}

void QListViewItem::setHeight(int height) {
  height_ = std::clamp(height, 0, 1 << 16);
  // The view's layout walk reads the height right after the item's setup
  // and repaints once it is done.
  if (QListView* lv = listView(); lv && !lv->inLayout_) lv->triggerUpdate();
}

void QListViewItem::setSelected(bool selected) { selected_ = selected && isSelectable(); }

void QListViewItem::paintCell(QPainter* p, const QColorGroup& cg, int column, int width, int alignment) {
  if (!p) return;
  QListView* lv = listView();
  const int margin = lv ? lv->itemMargin() : 1;
  const bool highlight = selected_ && (column == 0 || (lv && lv->allColumnsShowFocus()));
  p->fillRect(0, 0, width, height_, highlight ? cg.brush(QColorGroup::Highlight) : cg.brush(QColorGroup::Base));
  int x = margin;
  if (const QPixmap* pm = pixmap(column)) {
    p->drawPixmap(x, (height_ - pm->height()) / 2, *pm);
    x += pm->width() + margin;
  }
  p->setPen(highlight ? cg.highlightedText() : enabled_ ? cg.text() : cg.color(QColorGroup::Mid));
  p->drawText(x, 0, width - x - margin, height_, alignment | qt3::AlignVCenter, text(column));
}

void QListViewItem::paintBranches(QPainter* p, const QColorGroup& cg, int w, int, int h) {
  if (p) p->fillRect(0, 0, w, h, cg.brush(QColorGroup::Base));
}

void QListViewItem::paintFocus(QPainter* p, const QColorGroup& cg, const QRect& r) {
  if (!p) return;
  QStyleOptionFocusRect opt;
  opt.rect = r;
  opt.backgroundColor = selected_ ? cg.highlight() : cg.base();
  opt.palette = QApplication::palette();
  QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, p);
}

void QListViewItem::setExpandable(bool enable) {
  expandable_ = enable;
  if (QListView* lv = listView()) lv->triggerUpdate();
}

bool QListViewItem::acceptDrop(const QMimeSource*) const { return false; }

void QListViewItem::setRenameEnabled(int column, bool enable) {
  if (column < 0 || column >= 32) return;
  if (enable)
    renameColumns_ |= 1u << column;
  else
    renameColumns_ &= ~(1u << column);
}

bool QListViewItem::renameEnabled(int column) const {
  return column >= 0 && column < 32 && (renameColumns_ >> column & 1u);
}

void QListViewItem::startRename(int column) {
  if (!renameEnabled(column)) return;
  if (QListView* lv = listView()) lv->startRenameOf(this, column);
}

void QListViewItem::okRename(int column) {
  QListView* lv = listView();
  if (lv && lv->isRenaming()) setText(column, lv->renameText());
}

void QListViewItem::cancelRename(int) {}

void QListViewItem::setEnabled(bool enable) {
  enabled_ = enable;
  repaint();
}

void QListViewItem::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (QListView* lv = listView()) {
    if (!visible) lv->itemTaken(this);
    lv->triggerUpdate();
  }
}

void QListViewItem::dropped(QDropEvent*) {}
void QListViewItem::dragEntered() {}
void QListViewItem::dragLeft() {}
void QListViewItem::activate() {}

bool QListViewItem::activatedPos(QPoint& pos) const {
  QListView* lv = listView();
  return lv && lv->activatedPos(this, pos);
}

void QListViewItem::ignoreDoubleClick() {
  if (QListView* lv = listView()) lv->ignoreDoubleClick();
}

void QListViewItem::setViewOf(QListView* view) { view_ = view; }

}  // namespace q3
