// q3::QListView (see the header).
#include "compat/views/q3listview.h"

#include "compat/q3partkeeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <climits>

#include "compat/core/q3colorgroup.h"
#include "compat/core/q3dragobject.h"
#include "compat/core/q3dropevent.h"
#include "compat/views/q3header.h"
#include "compat/core/q3iconset.h"
#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"

namespace q3 {

namespace {

constexpr int MaxColumns = 1024;
/// How long after a paint the items it left unmeasured start being measured:
/// the rest of that event-loop pass (a first show, the input right after a
/// scroll) comes first.
constexpr int MeasureDelayMs = 25;

int qt3Button(Qt::MouseButton b) { return mouseButtonFromQt6(b); }

}  // namespace

QListView::QListView(::QWidget* parent, const char* name, unsigned flags)
    : QScrollView(parent, name, flags),
      root_(new QListViewItem(QListViewItem::RootTag{}, this)),
      header_(new QHeader(this, "list view header")) {
  viewport()->setFocusProxy(this);
  // onItem and onViewport follow the pointer without a button down.
  viewport()->setMouseTracking(true);
  keepPart(this, header_);
  connect(header_.data(), &QHeader::clicked, this, [this](int s) { headerClicked(s); });
  connect(header_.data(), &QHeader::sizeChange, this, [this](int s, int, int n) {
    // A drag on the header goes through the view's virtual setter.
    if (header_->sectionSize(s) != n) setColumnWidth(s, n);
    headerSized();
  });
  connect(header_.data(), &QHeader::indexChange, this, [this](int, int, int) { headerSized(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_.data(), [this](int x) { header_->setOffset(x); });
  updateTimer_.setSingleShot(true);
  connect(&updateTimer_, &QTimer::timeout, this, [this] { updateLayout(); });
  widthTimer_.setSingleShot(true);
  connect(&widthTimer_, &QTimer::timeout, this, [this] { measureSlice(); });
  setMargins(0, header_->sizeHint().height(), 0, 0);
  // Items accept drops through the viewport; the view itself only when
  // asked to (acceptDrops).
  viewport()->setAcceptDrops(true);
}

QListView::~QListView() {
  updateTimer_.stop();
  widthTimer_.stop();
  // The items go while the root is there, so that a destructor of theirs
  // asking the view finds it whole.
  deleteItems();
  delete std::exchange(root_, nullptr);
}

void QListView::deleteItems() {
  QListViewItem::Teardown many;
  deletingItems_ = true;
  ++heldUpdates_;
  while (root_->child_) delete root_->child_;
  --heldUpdates_;
  deletingItems_ = false;
}

void QListView::insertItem(QListViewItem* item) { root_->insertItem(item); }

void QListView::takeItem(QListViewItem* item) {
  if (item && item->parent_) item->parent_->takeItem(item);
}

int QListView::addColumn(const QString& label, int size) {
  if (columns() >= MaxColumns) return -1;
  Column c;
  c.widthMode = size < 0 ? Maximum : Manual;
  columns_.append(c);
  const int i = header_->addLabel(label, size);
  remeasure();
  return i;
}

int QListView::addColumn(const QIconSet& icon, const QString& label, int size) {
  if (columns() >= MaxColumns) return -1;
  Column c;
  c.widthMode = size < 0 ? Maximum : Manual;
  columns_.append(c);
  const int i = header_->addLabel(icon, label, size);
  remeasure();
  return i;
}

void QListView::removeColumn(int index) {
  if (index < 0 || index >= columns()) return;
  columns_.remove(index);
  header_->removeLabel(index);
  if (sortColumn_ == index) sortColumn_ = columns() ? 0 : -1;
  remeasure();
}

void QListView::setColumnText(int column, const QString& label) { header_->setLabel(column, label); }

void QListView::setColumnText(int column, const QIconSet& icon, const QString& label) {
  header_->setLabel(column, icon, label);
}

void QListView::setColumnWidth(int column, int width) {
  if (column < 0 || column >= columns()) return;
  header_->resizeSection(column, width);
  triggerUpdate();
}

void QListView::setColumnWidthMode(int column, int mode) {
  if (column < 0 || column >= columns()) return;
  columns_[column].widthMode = mode == Manual ? Manual : Maximum;
  remeasure();
}

void QListView::setColumnAlignment(int column, int alignment) {
  if (column < 0 || column >= columns()) return;
  columns_[column].alignment = alignment & (qt3::AlignHorizontal_Mask | qt3::AlignVertical_Mask);
  viewport()->update();
}

void QListView::setTreeStepSize(int size) {
  treeStep_ = std::clamp(size, 0, 1 << 12);
  triggerUpdate();
}

void QListView::setMultiSelection(bool enable) { setSelectionMode(enable ? Multi : Single); }

void QListView::setSelectionMode(int mode) { selectionMode_ = mode >= Single && mode <= NoSelection ? mode : Single; }

void QListView::clearSelection() {
  bool changed = false;
  const unsigned long before = QListViewItem::removalCount();
  for (QListViewItem* i = root_->child_; i;) {
    if (i->isSelected()) {
      setSelected(i, false);
      if (removedSince(before)) break;
      changed = true;
    }
    // Depth first over the whole tree, open or not.
    if (i->child_)
      i = i->child_;
    else {
      while (i && !i->sibling_ && i->parent_ != root_) i = i->parent_;
      i = i ? i->sibling_ : nullptr;
    }
  }
  if (changed) viewport()->update();
}

void QListView::setSelected(QListViewItem* item, bool selected) {
  if (!item || item->listView() != this || item->isSelected() == selected || !item->isSelectable()) return;
  if (selectionMode_ == NoSelection) return;
  const unsigned long before = QListViewItem::removalCount();
  if (selected && selectionMode_ == Single)
    for (QListViewItem* s = selectedItem(); s && s != item; s = selectedItem()) {
      s->setSelected(false);
      if (removedSince(before) || s->isSelected()) return;
    }
  item->setSelected(selected);
  if (removedSince(before)) return;
  repaintItem(item);
  if (selectionMode_ == Single && selected && item->isSelected()) emit selectionChanged(item);
  if (removedSince(before)) return;
  emit selectionChanged();
}

void QListView::setOpen(QListViewItem* item, bool open) {
  if (!item || item->listView() != this || item->isOpen() == open) return;
  item->setOpen(open);
  triggerUpdate();
}

void QListView::setCurrentItem(QListViewItem* item) {
  if (item && item->listView() != this) return;
  if (item == current_) return;
  QListViewItem* old = std::exchange(current_, item);
  if (old) repaintItem(old);
  if (item) repaintItem(item);
  const unsigned long before = QListViewItem::removalCount();
  emit currentChanged(item);
  if (removedSince(before) || current_ != item) return;
  // In Single mode the selection follows the current item.
  if (selectionMode_ == Single && item && !item->isSelected()) setSelected(item, true);
}

void QListView::setAllColumnsShowFocus(bool enable) {
  allColumnsShowFocus_ = enable;
  viewport()->update();
}

void QListView::setItemMargin(int margin) {
  itemMargin_ = std::clamp(margin, 0, 1 << 10);
  for (QListViewItem* i = root_->child_; i; i = i->sibling_) i->invalidateHeight();
  remeasure();
}

void QListView::setRootIsDecorated(bool enable) {
  rootDecorated_ = enable;
  triggerUpdate();
}

void QListView::setSorting(int column, bool ascending) {
  sortColumn_ = column < 0 ? -1 : column;
  ascending_ = ascending;
  header_->setSortIndicator(showSortIndicator_ ? sortColumn_ : -1, ascending);
  triggerUpdate();
}

void QListView::sort() {
  if (sortColumn_ >= 0) root_->sortChildItems(sortColumn_, ascending_);
  triggerUpdate();
}

void QListView::setShowSortIndicator(bool show) {
  showSortIndicator_ = show;
  header_->setSortIndicator(show ? sortColumn_ : -1, ascending_);
}

void QListView::setShowToolTips(bool show) { showToolTips_ = show; }

void QListView::setResizeMode(int mode) {
  resizeMode_ = mode >= NoColumn && mode <= LastColumn ? mode : NoColumn;
  fitColumns();
}

void QListView::setDefaultRenameAction(int action) { renameAction_ = action == Accept ? Accept : Reject; }

void QListView::clear() {
  // Called by a destructor of an item being deleted, which is still in the tree.
  if (deletingItems_) return;
  endRename(false);
  current_ = anchor_ = pressed_ = highlighted_ = dragItem_ = dropItem_ = nullptr;
  deleteItems();
  resizeContents(0, 0);
  triggerUpdate();
}

void QListView::invertSelection() {
  if (selectionMode_ == Single || selectionMode_ == NoSelection) return;
  updateLayout();
  const QVector<Row> rows = rows_;
  const unsigned long before = QListViewItem::removalCount();
  for (const Row& r : rows) {
    setSelected(r.item, !r.item->isSelected());
    if (removedSince(before)) return;
  }
}

void QListView::selectAll(bool select) {
  if (selectionMode_ == Single || selectionMode_ == NoSelection) return;
  updateLayout();
  const QVector<Row> rows = rows_;
  const unsigned long before = QListViewItem::removalCount();
  for (const Row& r : rows) {
    setSelected(r.item, select);
    if (removedSince(before)) return;
  }
}

QDragObject* QListView::dragObject() { return nullptr; }

void QListView::startDrag() {
  if (!std::exchange(dragItem_, nullptr)) return;
  pressed_ = nullptr;  // the drag takes the release
  QPointer<QDragObject> drag(dragObject());
  if (!drag) return;
  // The drag loop may delete the view, its items or the drag object; none
  // of them is used afterwards but through a guard.
  (void)drag->drag();
  // The view owns what dragObject gave it; Qt 3 deleted it after the drag.
  if (drag) drag->deleteLater();
}

void QListView::paintEmptyArea(QPainter* p, const QRect& rect) {
  if (p) p->fillRect(rect, palette().brush(QPalette::Base));
}

QListViewItem* QListView::firstChild() const {
  root_->enforceSortOrder();
  return root_->child_;
}

QListViewItem* QListView::lastItem() const {
  updateLayout();
  return rows_.isEmpty() ? nullptr : rows_.last().item;
}

int QListView::childCount() const { return root_->childCount(); }

QListViewItem* QListView::itemAt(const QPoint& viewportPos) const {
  if (viewportPos.x() < 0 || viewportPos.x() >= visibleWidth()) return nullptr;
  updateLayout();
  const int r = rowAt(viewportPos.y() + contentsY());
  return r >= 0 ? rows_[r].item : nullptr;
}

QRect QListView::itemRect(const QListViewItem* item) const {
  measureAll();
  return rectOf(item);
}

QRect QListView::rectOf(const QListViewItem* item) const {
  updateLayout();
  const int r = rowOf(item);
  if (r < 0) return QRect();
  const QPoint p = contentsToViewport(QPoint(0, rows_[r].y));
  const QRect rect(p.x(), p.y(), std::max(header_->headerWidth(), visibleWidth()), item->height());
  return rect.intersects(viewport()->rect()) ? rect : QRect();
}

int QListView::itemPos(const QListViewItem* item) const {
  updateLayout();
  const int r = rowOf(item);
  return r < 0 ? 0 : rows_[r].y;
}

void QListView::ensureItemVisible(const QListViewItem* item) {
  updateLayout();
  const int r = rowOf(item);
  if (r < 0) return;
  const int h = item->height();
  ensureVisible(contentsX(), rows_[r].y + h / 2, 0, h / 2);
}

QListViewItem* QListView::findItem(const QString& text, int column, int compare) const {
  const Qt::CaseSensitivity cs = compare & 1 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int how = compare & 0x1e;
  auto matches = [&](const QString& t) {
    if (how & 16) return t.compare(text, cs) == 0;
    if (how & 8) return t.contains(text, cs);
    if (how & 4) return t.endsWith(text, cs);
    return t.startsWith(text, cs);
  };
  updateLayout();
  const QVector<Row> rows = rows_;
  const unsigned long before = QListViewItem::removalCount();
  for (const Row& r : rows) {
    const QString t = r.item->text(column);
    if (removedSince(before)) return nullptr;
    if (matches(t)) return r.item;
  }
  return nullptr;
}

void QListView::triggerUpdate() {
  stale_ = true;
  if (!updateTimer_.isActive()) updateTimer_.start(0);
  viewport()->update();
}

void QListView::repaintItem(const QListViewItem* item) {
  const QRect r = rectOf(item);
  if (r.isValid()) viewport()->update(r);
}

QString QListView::columnText(int column) const { return header_->label(column); }
int QListView::columnWidth(int column) const {
  measureAll();
  return header_->sectionSize(column);
}

QHeader* QListView::header() const {
  measureAll();
  return header_;
}
int QListView::columnWidthMode(int column) const {
  return column >= 0 && column < columns() ? columns_[column].widthMode : Manual;
}
int QListView::columnAlignment(int column) const {
  return column >= 0 && column < columns() ? columns_[column].alignment : qt3::AlignLeft;
}
int QListView::columns() const { return int(columns_.size()); }

QListViewItem* QListView::selectedItem() const {
  if (selectionMode_ != Single) return nullptr;
  for (QListViewItem* i = root_->child_; i;) {
    if (i->isSelected()) return i;
    if (i->child_)
      i = i->child_;
    else {
      while (i && !i->sibling_ && i->parent_ != root_) i = i->parent_;
      i = i ? i->sibling_ : nullptr;
    }
  }
  return nullptr;
}

void QListView::show() {
  updateLayout();
  QScrollView::show();
}

QSize QListView::sizeHint() const {
  measureAll();
  const int w = std::min(header_->headerWidth(), 1 << 12) + 2 * frameWidth();
  int h = header_->sizeHint().height() + 2 * frameWidth();
  for (int i = 0; i < std::min<int>(rows_.size(), 10); ++i) h += rows_[i].item->height();
  return QSize(std::max(w, 100), std::max(h, 100));
}

QSize QListView::minimumSizeHint() const { return QScrollView::minimumSizeHint(); }

void QListView::setFont(const QFont& font) {
  QScrollView::setFont(font);
  header_->setFont(font);
  for (QListViewItem* i = root_->child_; i; i = i->sibling_) i->configured_ = false;
  remeasure();
}

void QListView::setPalette(const QPalette& palette) {
  QScrollView::setPalette(palette);
  header_->setPalette(palette);
}

bool QListView::eventFilter(QObject* o, QEvent* e) {
  if (o == viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) placeHeader();
  if (o == viewport() && e->type() == QEvent::Leave) emit onViewport();
  if (editor_ && o == editor_) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      endRename(false);
      return true;
    }
    if (e->type() == QEvent::FocusOut && renaming_) {
      endRename(renameAction_ == Accept);
      return false;
    }
  }
  return QScrollView::eventFilter(o, e);
}

void QListView::placeHeader() {
  const QRect vp = viewport()->geometry();
  const int h = header_->sizeHint().height();
  header_->setGeometry(vp.x(), vp.y() - h, vp.width(), h);
  fitColumns();
}

void QListView::fitColumns() {
  if (resizeMode_ == NoColumn || !columns()) return;
  const int w = visibleWidth();
  if (resizeMode_ == LastColumn) {
    const int last = header_->mapToSection(columns() - 1);
    const int rest = w - (header_->headerWidth() - header_->sectionSize(last));
    if (rest > 0) setColumnWidth(last, rest);
  } else {
    const int each = w / columns();
    for (int c = 0; c < columns(); ++c) setColumnWidth(c, each);
  }
}

void QListView::headerClicked(int section) {
  if (!header_->isClickEnabled(section)) return;
  const bool asc = section == sortColumn_ ? !ascending_ : true;
  setSorting(section, asc);
}

void QListView::headerSized() {
  header_->setOffset(contentsX());
  triggerUpdate();
}

void QListView::sortShown(QListViewItem* item) {
  const unsigned long before = QListViewItem::removalCount();
  item->enforceSortOrder();
  if (removedSince(before)) return;
  if (!item->isOpen()) return;
  for (QListViewItem* c = item->child_; c; c = c->sibling_) {
    if (!c->child_ || !c->isOpen()) continue;
    sortShown(c);
    if (removedSince(before)) return;
  }
}

void QListView::updateLayout() const {
  if (stale_ && !inLayout_) const_cast<QListView*>(this)->layoutNow();
}

void QListView::layoutNow() {
  if (inLayout_ || !root_) return;
  inLayout_ = true;
  // Python may remove items from any of the calls below; then the walk
  // starts again (a bounded number of times) with what is left.
  for (int attempt = 0; attempt < 8; ++attempt) {
    stale_ = false;
    const unsigned long before = QListViewItem::removalCount();
    if (sortColumn_ >= 0) sortShown(root_);
    if (removedSince(before)) continue;
    rows_.clear();
    qint64 y = 0;
    bool restart = false, pending = false;
    QVector<int> maxWidth(columns(), 0);
    const bool anyMaximum =
        std::any_of(columns_.cbegin(), columns_.cend(), [](const Column& c) { return c.widthMode == Maximum; });
    const QFontMetrics fm = fontMetrics();
    layoutFontHeight_ = fm.height();
    // Only the items in the viewport are measured now (see measureSlice).
    const qint64 top = contentsY(), bottom = top + std::max(visibleHeight(), 0);
    for (QListViewItem* i = root_->child_; i && !restart;) {
      if (i->isVisible()) {
        if (!i->configured_) {
          i->configured_ = true;
          i->setup();
          if (removedSince(before)) {
            restart = true;
            break;
          }
        }
        rows_.append({i, int(std::min<qint64>(y, INT_MAX))});
        const qint64 rowTop = y;
        y += i->height();
        if (anyMaximum) {
          if (i->widthStamp_ != widthStamp_ && rowTop < bottom && y > top && !measure(i, fm)) {
            restart = true;
            break;
          }
          if (i->widthStamp_ == widthStamp_ && i->widths_.size() >= columns()) {
            for (int c = 0; c < columns(); ++c)
              if (columns_[c].widthMode == Maximum)
                maxWidth[c] = std::max(maxWidth[c], i->widths_[c] + (c == 0 ? indentOf(i) : 0));
          } else {
            pending = true;
          }
        }
      }
      // Next shown item: a child of an open item, else the next sibling up the tree.
      if (i->child_ && i->isOpen() && i->isVisible())
        i = i->child_;
      else {
        while (i && !i->sibling_ && i->parent_ != root_) i = i->parent_;
        i = i ? i->sibling_ : nullptr;
      }
    }
    if (restart) continue;
    widthsPending_ = pending;
    widthRow_ = 0;
    for (int c = 0; c < columns(); ++c)
      if (columns_[c].widthMode == Maximum && maxWidth[c] > header_->sectionSize(c))
        header_->resizeSection(c, maxWidth[c]);
    stale_ = false;
    break;
  }
  inLayout_ = false;
  const int h = rows_.isEmpty() ? 0 : rows_.last().y + rows_.last().item->height();
  resizeContents(header_->headerWidth(), h);
  viewport()->update();
}

bool QListView::measure(QListViewItem* item, const QFontMetrics& fm) {
  const unsigned long before = QListViewItem::removalCount();
  // Stamped first: a width() that changes the item's text leaves it to be
  // measured again.
  item->widthStamp_ = widthStamp_;
  item->widths_.resize(columns());
  for (int c = 0; c < columns(); ++c) {
    const int w = columns_[c].widthMode == Maximum ? item->width(fm, this, c) : 0;
    if (removedSince(before)) return false;
    if (c < item->widths_.size()) item->widths_[c] = w;
  }
  return true;
}

bool QListView::measureRows(int from, int to) {
  const unsigned long before = QListViewItem::removalCount();
  const QScopedValueRollback<bool> measuring(measuring_, true);
  const QFontMetrics fm = fontMetrics();
  QVector<int> widest(columns(), 0);
  bool measured = false;
  for (int r = std::max(from, 0); r < std::min<int>(to, rows_.size()); ++r) {
    QListViewItem* i = rows_[r].item;
    if (i->widthStamp_ == widthStamp_) continue;
    if (!measure(i, fm) || removedSince(before)) return false;  // the rows went with the items
    if (i->widthStamp_ != widthStamp_ || i->widths_.size() < columns()) continue;
    for (int c = 0; c < columns(); ++c)
      if (columns_[c].widthMode == Maximum) widest[c] = std::max(widest[c], i->widths_[c] + (c == 0 ? indentOf(i) : 0));
    measured = true;
  }
  if (measured)
    for (int c = 0; c < columns(); ++c)
      if (columns_[c].widthMode == Maximum && widest[c] > header_->sectionSize(c)) header_->resizeSection(c, widest[c]);
  return !removedSince(before);
}

void QListView::measureAll() const {
  auto* self = const_cast<QListView*>(this);
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (inLayout_ || measuring_) return;
    updateLayout();
    if (!widthsPending_ || inLayout_) return;
    if (self->measureRows(0, int(rows_.size()))) {
      self->widthsPending_ = false;
      self->widthTimer_.stop();
      return;
    }
  }
}

void QListView::measureSlice() {
  if (measuring_) return;
  updateLayout();
  if (!widthsPending_ || inLayout_) return;
  // A slice of a few milliseconds keeps the view responsive meanwhile.
  constexpr int SliceRows = 256;
  QElapsedTimer slice;
  slice.start();
  int r = widthRow_;
  while (r < rows_.size() && slice.elapsed() < 8) {
    const int to = std::min<int>(r + SliceRows, rows_.size());
    if (!measureRows(r, to)) return;  // the tree changed: the next layout starts again
    r = to;
  }
  widthRow_ = r;
  if (r >= rows_.size())
    widthsPending_ = false;
  else
    widthTimer_.start(0);
}

void QListView::remeasure() {
  if (++widthStamp_ == 0) widthStamp_ = 1;
  triggerUpdate();
}

int QListView::rowAt(int contentsY) const {
  if (rows_.isEmpty() || contentsY < 0) return -1;
  auto it = std::upper_bound(rows_.begin(), rows_.end(), contentsY, [](int y, const Row& r) { return y < r.y; });
  if (it == rows_.begin()) return -1;
  const int r = int(it - rows_.begin()) - 1;
  return contentsY < qint64(rows_[r].y) + rows_[r].item->height() ? r : -1;
}

int QListView::rowOf(const QListViewItem* item) const {
  if (!item) return -1;
  for (int r = 0; r < rows_.size(); ++r)
    if (rows_[r].item == item) return r;
  return -1;
}

int QListView::columnAt(int contentsX) const { return header_->sectionAt(contentsX); }

int QListView::indentOf(const QListViewItem* item) const {
  return treeStep_ * (item->depth() + (rootDecorated_ ? 1 : 0));
}

bool QListView::onExpander(const QListViewItem* item, int contentsX) const {
  if (!item->isExpandable() && !item->childCount()) return false;
  if (item->depth() == 0 && !rootDecorated_) return false;
  const int x0 = header_->sectionPos(header_->mapToSection(0));
  const int right = x0 + indentOf(item);
  return contentsX >= right - treeStep_ && contentsX < right;
}

void QListView::drawContentsOffset(QPainter* p, int ox, int oy, int cx, int cy, int cw, int ch) {
  if (!p) return;
  updateLayout();
  const QColorGroup cg = colorGroup();
  const QRect clip(cx, cy, cw, ch);
  int r = std::max(rowAt(cy), 0);
  if (!rows_.isEmpty() && rowAt(cy) < 0 && cy >= rows_.last().y) r = int(rows_.size());
  if (widthsPending_ && !measuring_) {
    // What is painted is measured first, so its columns are wide enough.
    int last = r;
    while (last < rows_.size() && rows_[last].y < qint64(cy) + ch) ++last;
    if (!measureRows(r, last)) {
      triggerUpdate();
      return;
    }
  }
  const unsigned long before = QListViewItem::removalCount();
  qint64 bottom = 0;
  const QVector<Row> rows = rows_;
  const int col0 = header_->mapToSection(0);
  for (; r < rows.size(); ++r) {
    QListViewItem* item = rows[r].item;
    const int y = rows[r].y, h = item->height();
    if (y >= cy + ch) break;
    bottom = qint64(y) + h;
    for (int index = 0; index < columns(); ++index) {
      const int c = header_->mapToSection(index);
      int x = header_->sectionPos(c), w = header_->sectionSize(c);
      if (x >= cx + cw || x + w <= cx) continue;
      p->save();
      p->setClipRect(QRect(x - ox, y - oy, w, h) & clip.translated(-ox, -oy));
      if (c == col0) {
        const int indent = indentOf(item);
        p->translate(x - ox, y - oy);
        item->paintBranches(p, cg, std::min(indent, w), y, h);
        if (item->isExpandable() || item->childCount()) {
          if (item->depth() > 0 || rootDecorated_) {
            QStyleOption opt;
            opt.rect = QRect(indent - treeStep_, 0, treeStep_, h);
            opt.palette = palette();
            opt.state = QStyle::State_Children | QStyle::State_Item |
                        (item->isOpen() ? QStyle::State_Open : QStyle::State_None);
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, p, this);
          }
        }
        p->translate(indent, 0);
        item->paintCell(p, cg, c, std::max(w - indent, 0), columnAlignment(c));
      } else {
        p->translate(x - ox, y - oy);
        item->paintCell(p, cg, c, w, columnAlignment(c));
      }
      p->restore();
      if (removedSince(before)) {
        // Python changed the tree while painting: paint again afterwards.
        triggerUpdate();
        return;
      }
    }
    // While something is dragged over the view, the focus marks where it
    // would drop.
    if (dropItem_ ? item == dropItem_ : item == current_ && hasFocus()) {
      const int x = allColumnsShowFocus_ ? 0 : header_->sectionPos(col0) + indentOf(item);
      const int w = allColumnsShowFocus_ ? header_->headerWidth() : header_->sectionSize(col0) - indentOf(item);
      p->save();
      p->translate(-ox, -oy);
      item->paintFocus(p, cg, QRect(x, y, w, h));
      p->restore();
      if (removedSince(before)) return;
    }
  }
  // The items not painted are measured once the view is up.
  if (widthsPending_ && !widthTimer_.isActive()) widthTimer_.start(MeasureDelayMs);
  // Below the last item and right of the last column.
  const QRect below(cx, int(std::max<qint64>(bottom, cy)), cw, int(std::max<qint64>(qint64(cy) + ch - bottom, 0)));
  if (!below.isEmpty() && bottom < qint64(cy) + ch) {
    p->save();
    p->translate(-ox, -oy);
    paintEmptyArea(p, below);
    p->restore();
  }
  const int right = header_->headerWidth();
  if (right < cx + cw) {
    p->save();
    p->translate(-ox, -oy);
    paintEmptyArea(p, QRect(right, cy, cx + cw - right, int(std::min<qint64>(bottom, qint64(cy) + ch) - cy)));
    p->restore();
  }
}

bool QListView::activatedPos(const QListViewItem* item, QPoint& pos) const {
  if (item != pressed_ || pressColumn_ < 0) return false;
  pos = pressPos_;
  return true;
}

void QListView::emitSelectionChanged() { emit selectionChanged(); }

void QListView::selectRange(QListViewItem* from, QListViewItem* to) {
  updateLayout();
  int a = rowOf(from), b = rowOf(to);
  if (a < 0 || b < 0) return;
  if (a > b) std::swap(a, b);
  const QVector<Row> rows = rows_;
  const unsigned long before = QListViewItem::removalCount();
  for (int r = 0; r < rows.size(); ++r) {
    const bool in = r >= a && r <= b;
    if (rows[r].item->isSelected() != in) {
      setSelected(rows[r].item, in);
      if (removedSince(before)) return;
    }
  }
}

void QListView::selectByInput(QListViewItem* item, Qt::KeyboardModifiers mods, bool byKey) {
  const unsigned long before = QListViewItem::removalCount();
  switch (selectionMode_) {
    case Single: setSelected(item, true); break;
    case Multi:
      if (!byKey) setSelected(item, !item->isSelected());
      break;
    case Extended:
      if (mods & Qt::ShiftModifier) {
        selectRange(anchor_ ? anchor_ : item, item);
      } else if (mods & Qt::ControlModifier) {
        if (!byKey) setSelected(item, !item->isSelected());
        anchor_ = item;
      } else {
        clearSelection();
        if (removedSince(before)) return;
        setSelected(item, true);
        anchor_ = item;
      }
      break;
    default: break;
  }
}

void QListView::contentsMousePressEvent(QMouseEvent* e) {
  endRename(renameAction_ == Accept);
  updateLayout();
  const QPoint cp = e->position().toPoint();
  const int r = rowAt(cp.y());
  QListViewItem* item = r >= 0 && cp.x() < std::max(header_->headerWidth(), visibleWidth()) ? rows_[r].item : nullptr;
  const int column = columnAt(cp.x());
  const QPoint global = e->globalPosition().toPoint();
  const unsigned long before = QListViewItem::removalCount();
  pressed_ = item;
  // A drag starts from a drag-enabled item once the pointer moves far enough.
  dragItem_ = item && item->dragEnabled() && (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton)
                  ? item
                  : nullptr;
  dragStart_ = cp;
  pressOnExpander_ = false;
  ignoreDouble_ = false;
  if (item) {
    const int indent = column == header_->mapToSection(0) ? indentOf(item) : 0;
    pressPos_ = QPoint(cp.x() - header_->sectionPos(column) - indent, cp.y() - rows_[r].y);
    pressColumn_ = column;
  }
  if (item && e->button() == Qt::LeftButton && onExpander(item, cp.x())) {
    pressOnExpander_ = true;
    setOpen(item, !item->isOpen());
    return;
  }
  if (item && e->button() != Qt::MiddleButton) {
    if (item->isEnabled()) {
      QListViewItem* was = current_;
      if (!(selectionMode_ == Extended && (e->modifiers() & Qt::ShiftModifier))) anchor_ = item;
      setCurrentItem(item);
      if (removedSince(before)) return;
      if (e->button() == Qt::LeftButton || !item->isSelected()) selectByInput(item, e->modifiers(), false);
      if (removedSince(before)) return;
      if (e->button() == Qt::LeftButton && was == item) {
        // A press on the current item's renameable cell starts renaming.
      }
      if (e->button() == Qt::LeftButton) {
        item->activate();
        if (removedSince(before)) return;
      }
    }
  }
  pressColumn_ = -1;
  emit mouseButtonPressed(qt3Button(e->button()), item, global, item ? column : -1);
  if (removedSince(before)) return;
  if (e->button() == Qt::RightButton) {
    emit rightButtonPressed(item, global, item ? column : -1);
    return;
  }
  emit pressed(item);
  if (removedSince(before)) return;
  emit pressed(item, global, item ? column : -1);
}

void QListView::contentsMouseReleaseEvent(QMouseEvent* e) {
  updateLayout();
  const QPoint cp = e->position().toPoint();
  const int r = rowAt(cp.y());
  QListViewItem* item = r >= 0 ? rows_[r].item : nullptr;
  const int column = item ? columnAt(cp.x()) : -1;
  const QPoint global = e->globalPosition().toPoint();
  const bool same = item == pressed_ && !pressOnExpander_;
  pressed_ = dragItem_ = nullptr;
  if (pressOnExpander_) {
    pressOnExpander_ = false;
    return;
  }
  if (!same) item = nullptr;
  const unsigned long before = QListViewItem::removalCount();
  emit mouseButtonClicked(qt3Button(e->button()), item, global, column);
  if (removedSince(before)) return;
  if (e->button() == Qt::RightButton) {
    emit rightButtonClicked(item, global, column);
    return;
  }
  emit clicked(item);
  if (removedSince(before)) return;
  emit clicked(item, global, column);
}

void QListView::contentsMouseMoveEvent(QMouseEvent* e) {
  if (dragItem_ && (e->buttons() & (Qt::LeftButton | Qt::MiddleButton)) &&
      (e->position().toPoint() - dragStart_).manhattanLength() > QApplication::startDragDistance()) {
    QPointer<QListView> self(this);
    startDrag();
    if (!self) return;
    dragItem_ = nullptr;
    return;
  }
  updateLayout();
  const int r = rowAt(e->position().toPoint().y());
  QListViewItem* item = r >= 0 ? rows_[r].item : nullptr;
  if (item != highlighted_) {
    highlighted_ = item;
    if (item)
      emit onItem(item);
    else
      emit onViewport();
  }
}

void QListView::contentsMouseDoubleClickEvent(QMouseEvent* e) {
  updateLayout();
  const QPoint cp = e->position().toPoint();
  const int r = rowAt(cp.y());
  QListViewItem* item = r >= 0 ? rows_[r].item : nullptr;
  if (!item || e->button() != Qt::LeftButton || ignoreDouble_) {
    ignoreDouble_ = false;
    return;
  }
  if (onExpander(item, cp.x())) return;
  const unsigned long before = QListViewItem::removalCount();
  emit doubleClicked(item);
  if (removedSince(before)) return;
  if (item->isExpandable() || item->childCount()) setOpen(item, !item->isOpen());
}

void QListView::contentsContextMenuEvent(QContextMenuEvent* e) {
  updateLayout();
  QListViewItem* item = nullptr;
  int column = -1;
  QPoint global = e->globalPos();
  if (e->reason() == QContextMenuEvent::Keyboard) {
    item = current_;
    if (item) global = viewport()->mapToGlobal(contentsToViewport(QPoint(0, itemPos(item) + item->height() / 2)));
    column = item ? 0 : -1;
  } else {
    const int r = rowAt(e->pos().y());
    item = r >= 0 ? rows_[r].item : nullptr;
    column = item ? columnAt(e->pos().x()) : -1;
  }
  emit contextMenuRequested(item, global, column);
}

QListViewItem* QListView::itemAtContents(const QPoint& pos) const {
  updateLayout();
  const int r = rowAt(pos.y());
  return r >= 0 && pos.x() < std::max(header_->headerWidth(), visibleWidth()) ? rows_[r].item : nullptr;
}

bool QListView::dropOnto(QListViewItem* item, ::QDropEvent* e, unsigned long before) {
  const QMimeSource* source = sourceOf(e);
  return item && item->dropEnabled() && source && item->acceptDrop(source) && !removedSince(before);
}

void QListView::dragOver(::QDragMoveEvent* e, bool entering) {
  // Qt 3's order: the item left, the item entered, then whether it takes
  // the drop. Each call may change the tree: a removed item is forgotten.
  QPointer<QListView> self(this);
  const unsigned long before = QListViewItem::removalCount();
  QListViewItem* item = itemAtContents(e->position().toPoint());
  QListViewItem* was = entering ? nullptr : dropItem_;
  if (was && was != item) {
    repaintItem(was);
    was->dragLeft();
    if (!self) return;
    if (removedSince(before)) {
      e->ignore();
      return;
    }
  }
  dropItem_ = item;
  if (item && item != was) {
    repaintItem(item);
    item->dragEntered();
    if (!self) return;
  }
  if (removedSince(before)) {
    e->ignore();
    return;
  }
  const bool take = dropOnto(item, e, before);
  if (!self) return;
  // The drag's moves follow only an entry that was taken, and an item
  // further along may take the drop: the entry is always taken, and the
  // move that follows it at once says whether a drop is possible there.
  if (take || acceptDrops() || entering)
    e->accept();
  else
    e->ignore();
}

void QListView::contentsDragEnterEvent(QDragEnterEvent* e) { dragOver(e, true); }

void QListView::contentsDragMoveEvent(QDragMoveEvent* e) { dragOver(e, false); }

void QListView::contentsDragLeaveEvent(QDragLeaveEvent*) {
  if (QListViewItem* item = std::exchange(dropItem_, nullptr)) {
    repaintItem(item);
    item->dragLeft();
  }
}

void QListView::contentsDropEvent(QDropEvent* e) {
  QPointer<QListView> self(this);
  if (QListViewItem* was = std::exchange(dropItem_, nullptr)) repaintItem(was);
  const unsigned long before = QListViewItem::removalCount();
  QListViewItem* item = itemAtContents(e->position().toPoint());
  if (dropOnto(item, e, before)) {
    item->dropped(e);
    if (!self) return;
    e->accept();
  } else if (self && acceptDrops()) {
    e->accept();
    emit dropped(e);
  } else if (self) {
    e->ignore();
  }
}

void QListView::moveCurrent(QListViewItem* to, Qt::KeyboardModifiers mods) {
  if (!to) return;
  const unsigned long before = QListViewItem::removalCount();
  setCurrentItem(to);
  if (removedSince(before)) return;
  if (selectionMode_ == Extended) selectByInput(to, mods, true);
  if (removedSince(before)) return;
  ensureItemVisible(to);
}

void QListView::keyPressEvent(QKeyEvent* e) {
  updateLayout();
  if (rows_.isEmpty()) {
    e->ignore();
    return;
  }
  QListViewItem* item = current_ ? current_ : rows_.first().item;
  const int r = std::max(rowOf(item), 0);
  const Qt::KeyboardModifiers mods = e->modifiers();
  const int page = std::max(visibleHeight() / std::max(item->height(), 1), 1);
  const unsigned long before = QListViewItem::removalCount();
  switch (e->key()) {
    case Qt::Key_Up: moveCurrent(rows_[std::max(r - 1, 0)].item, mods); break;
    case Qt::Key_Down: moveCurrent(rows_[std::min<int>(r + 1, rows_.size() - 1)].item, mods); break;
    case Qt::Key_Home: moveCurrent(rows_.first().item, mods); break;
    case Qt::Key_End: moveCurrent(rows_.last().item, mods); break;
    case Qt::Key_PageUp: moveCurrent(rows_[std::max(r - page, 0)].item, mods); break;
    case Qt::Key_PageDown: moveCurrent(rows_[std::min<int>(r + page, rows_.size() - 1)].item, mods); break;
    case Qt::Key_Plus:
    case Qt::Key_Right:
      if (!item->isOpen() && (item->isExpandable() || item->childCount()))
        setOpen(item, true);
      else if (e->key() == Qt::Key_Right && item->isOpen() && item->firstChild())
        moveCurrent(item->firstChild(), mods);
      break;
    case Qt::Key_Minus:
    case Qt::Key_Left:
      if (item->isOpen())
        setOpen(item, false);
      else if (e->key() == Qt::Key_Left && item->parent())
        moveCurrent(item->parent(), mods);
      break;
    case Qt::Key_Space:
      if (current_ != item) setCurrentItem(item);
      if (removedSince(before)) break;
      if (selectionMode_ == Multi || (selectionMode_ == Extended && (mods & Qt::ControlModifier)))
        setSelected(item, !item->isSelected());
      if (removedSince(before)) break;
      pressed_ = nullptr;
      item->activate();
      if (removedSince(before)) break;
      emit spacePressed(item);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit returnPressed(item); break;
    default: {
      const QString t = e->text();
      if (t.isEmpty() || !t.at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        e->ignore();
        return;
      }
      if (QListViewItem* to = typedItem(t)) moveCurrent(to, Qt::NoModifier);
      break;
    }
  }
}

QListViewItem* QListView::typedItem(const QString& t) {
  // Keys typed within 400 ms of each other make one text, looked for from
  // the current item on; a text of one key looks from the item below it, so
  // one letter pressed again goes on to the next item it begins. The search
  // goes round to the top, and a text nothing begins starts over with the
  // last key alone.
  const bool continued = typedAge_.isValid() && typedAge_.elapsed() <= 400;
  typedAge_.start();
  typed_ = continued ? typed_ + t : t;
  // text() may be Python's, and change the tree: the rows are read first.
  QVector<QListViewItem*> items;
  items.reserve(rows_.size());
  for (const Row& row : rows_) items.append(row.item);
  const int n = items.size();
  const int at = current_ ? rowOf(current_) : -1;
  const unsigned long before = QListViewItem::removalCount();
  for (int pass = 0; pass < 2; ++pass) {
    const int first = typed_.size() == t.size() ? at + 1 : std::max(at, 0);
    for (int k = 0; k < n; ++k) {
      QListViewItem* i = items[(first + k) % n];
      const bool match = i->text(0).startsWith(typed_, Qt::CaseInsensitive);
      if (removedSince(before)) return nullptr;
      if (match) return i;
    }
    if (typed_ == t) break;
    typed_ = t;
  }
  return nullptr;
}

void QListView::resizeEvent(QResizeEvent* e) {
  QScrollView::resizeEvent(e);
  placeHeader();
}

void QListView::showEvent(QShowEvent* e) {
  QScrollView::showEvent(e);
  placeHeader();
  updateLayout();
}

void QListView::windowActivationChange(bool oldActive) {
  QScrollView::windowActivationChange(oldActive);
  viewport()->update();
}

void QListView::itemGoing(QListViewItem* item) { itemTaken(item); }

void QListView::itemTaken(QListViewItem* item) {
  // Forget every pointer into the subtree that goes.
  auto inside = [item](const QListViewItem* i) {
    for (; i; i = i->parent_)
      if (i == item) return true;
    return false;
  };
  if (inside(renaming_)) endRename(false);
  if (inside(current_)) current_ = nullptr;
  if (inside(anchor_)) anchor_ = nullptr;
  if (inside(pressed_)) pressed_ = nullptr;
  if (inside(highlighted_)) highlighted_ = nullptr;
  if (inside(dragItem_)) dragItem_ = nullptr;
  if (inside(dropItem_)) dropItem_ = nullptr;
  rows_.clear();
  if (heldUpdates_)
    stale_ = true;
  else
    triggerUpdate();
}

void QListView::startRenameOf(QListViewItem* item, int column) {
  endRename(false);
  updateLayout();
  const int r = rowOf(item);
  if (r < 0) return;
  ensureItemVisible(item);
  renaming_ = item;
  renameColumn_ = column;
  auto* editor = new QLineEdit(viewport());
  editor_ = editor;
  editor->setFrame(false);
  editor->setText(item->text(column));
  editor->selectAll();
  const int indent = column == header_->mapToSection(0) ? indentOf(item) : 0;
  const QPoint vp = contentsToViewport(QPoint(header_->sectionPos(column) + indent, rows_[r].y));
  editor->setGeometry(vp.x(), vp.y(), header_->sectionSize(column) - indent, item->height());
  connect(editor, &QLineEdit::returnPressed, this, [this] { endRename(true); });
  editor->installEventFilter(this);
  editor->show();
  editor->setFocus();
}

QString QListView::renameText() const { return editor_ ? editor_->text() : QString(); }

void QListView::endRename(bool accept) {
  QListViewItem* item = std::exchange(renaming_, nullptr);
  if (!item) return;
  // The editor goes once the item has read it.
  renaming_ = item;
  const int column = renameColumn_;
  const unsigned long before = QListViewItem::removalCount();
  if (accept)
    item->okRename(column);
  else
    item->cancelRename(column);
  renaming_ = nullptr;
  if (editor_) editor_->deleteLater();
  editor_ = nullptr;
  setFocus();
  if (!accept || removedSince(before)) return;
  const QString text = item->text(column);
  if (removedSince(before)) return;
  emit itemRenamed(item, column, text);
  if (removedSince(before)) return;
  emit itemRenamed(item, column);
}

}  // namespace q3
#include "moc_q3listview.cpp"
