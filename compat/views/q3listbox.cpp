// q3::QListBox and its items (see the header).
#include "compat/views/q3listbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <climits>

#include "compat/core/q3paintdevicemetrics.h"
#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"
#include "compat/core/qt3events.h"

namespace q3 {

using namespace qt3;

namespace {

QListBoxItem::DestroyHook destroyHook = nullptr;

/// Qt 3's text margin left and right of an item's text.
constexpr int TextMargin = 3;

int textHeight(const QListBox* lb) { return lb ? lb->fontMetrics().lineSpacing() + 2 : 0; }

bool matches(const QString& text, const QString& key, int compare) {
  // Qt 3's ComparisonFlags: CaseSensitive 1, BeginsWith 2, EndsWith 4, Contains 8, ExactMatch 16.
  const Qt::CaseSensitivity cs = compare & 1 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (compare & 16) return text.compare(key, cs) == 0;
  if (compare & 8) return text.contains(key, cs);
  if (compare & 4) return text.endsWith(key, cs);
  if (compare & 2) return text.startsWith(key, cs);
  return text.compare(key, cs) == 0;
}

}  // namespace

// --- items ------------------------------------------------------------------

QListBoxItem::QListBoxItem(QListBox* listbox) {
  if (listbox) listbox->insertItem(this);
}

QListBoxItem::QListBoxItem(QListBox* listbox, QListBoxItem* after) {
  if (listbox) listbox->insertItem(this, after);
}

QListBoxItem::~QListBoxItem() {
  if (lb_) lb_->takeItem(this);
  if (destroyHook) destroyHook(this);
}

void QListBoxItem::setDestroyHook(DestroyHook hook) { destroyHook = hook; }

QString QListBoxItem::text() const { return txt_; }
QPixmap QListBoxItem::pixmap() const { return QPixmap(); }
int QListBoxItem::height(const QListBox*) const { return 0; }
int QListBoxItem::width(const QListBox*) const { return 0; }

bool QListBoxItem::isCurrent() const { return lb_ && lb_->current_ == this; }

QListBoxItem* QListBoxItem::next() const {
  return lb_ && index_ + 1 < lb_->count() ? lb_->items_[index_ + 1] : nullptr;
}

QListBoxItem* QListBoxItem::prev() const { return lb_ && index_ > 0 ? lb_->items_[index_ - 1] : nullptr; }

QListBoxText::QListBoxText(QListBox* listbox, const QString& text) {
  setText(text);
  if (listbox) listbox->insertItem(this);
}

QListBoxText::QListBoxText(const QString& text) { setText(text); }

QListBoxText::QListBoxText(QListBox* listbox, const QString& text, QListBoxItem* after) {
  setText(text);
  if (listbox) listbox->insertItem(this, after);
}

int QListBoxText::height(const QListBox* lb) const { return textHeight(lb); }

int QListBoxText::width(const QListBox* lb) const {
  return lb ? lb->fontMetrics().horizontalAdvance(text()) + 2 * TextMargin : 0;
}

void QListBoxText::paint(QPainter* p) {
  const QListBox* lb = listBox();
  const unsigned changes = changesOf(lb);
  const int h = height(lb);
  if (!stillIn(this, lb, changes)) return;
  const int w = width(lb);
  if (!stillIn(this, lb, changes)) return;
  p->drawText(TextMargin, 0, std::max(w, 0), std::max(h, 0), AlignLeft | AlignVCenter, text());
}

QListBoxPixmap::QListBoxPixmap(const QPixmap& pixmap, const QString& text) : pm_(pixmap) { setText(text); }

QListBoxPixmap::~QListBoxPixmap() {
  // The pixmap is handed out in place: a painter or metrics still on it
  // must not outlive it.
  QPainter::endPaintersOn(&pm_);
  QPaintDeviceMetrics::deviceGoing(&pm_);
  if (destroyHook) destroyHook(&pm_);
}

QListBoxPixmap::QListBoxPixmap(QListBox* listbox, const QPixmap& pixmap, const QString& text) : pm_(pixmap) {
  setText(text);
  if (listbox) listbox->insertItem(this);
}

int QListBoxPixmap::height(const QListBox* lb) const {
  return text().isEmpty() ? pm_.height() : std::max(pm_.height(), textHeight(lb));
}

int QListBoxPixmap::width(const QListBox* lb) const {
  if (text().isEmpty() || !lb) return pm_.width() + 6;
  return pm_.width() + lb->fontMetrics().horizontalAdvance(text()) + 6;
}

void QListBoxPixmap::paint(QPainter* p) {
  const QListBox* lb = listBox();
  const unsigned changes = changesOf(lb);
  const int h = height(lb);
  if (!stillIn(this, lb, changes)) return;
  p->drawPixmap(TextMargin, std::max((h - pm_.height()) / 2, 0), pm_);
  const QString t = text();
  if (!stillIn(this, lb, changes) || t.isEmpty() || !lb) return;
  const int x = pm_.width() + 5;
  const int w = width(lb);
  if (!stillIn(this, lb, changes)) return;
  p->drawText(x, 0, std::max(w - x, 0), std::max(h, 0), AlignLeft | AlignVCenter, t);
}

// --- the list box -------------------------------------------------------------

QListBox::QListBox(::QWidget* parent, const char* name, unsigned flags) : QScrollView(parent, name, flags) {
  inputTimer_.setSingleShot(true);
  inputTimer_.setInterval(400);
  connect(&inputTimer_, &QTimer::timeout, this, [this] { clearInputString(); });
  viewport()->setFocusProxy(this);
  viewport()->setBackgroundRole(QPalette::Base);
  // onItem and onViewport follow the pointer without a button down.
  viewport()->setMouseTracking(true);
}

QListBox::~QListBox() {
  // The items go first, without signals: nobody may see a half-dead list.
  std::vector<QListBoxItem*> items;
  items.swap(items_);
  current_ = anchor_ = pressed_ = hover_ = nullptr;
  ++gen_;
  for (QListBoxItem* i : items) i->lb_ = nullptr;
  for (QListBoxItem* i : items) delete i;
}

void QListBox::changed() {
  ++gen_;
  dirty_ = true;
  viewport()->update();
  // The contents follow the items once the caller is done changing them,
  // so the scroll bars do too.
  if (layoutPending_) return;
  layoutPending_ = true;
  QTimer::singleShot(0, this, [this] {
    layoutPending_ = false;
    doLayout();
  });
}

void QListBox::attach(QListBoxItem* item, int index) {
  if (item->lb_) item->lb_->takeItem(item);
  if (index < 0 || index > count()) index = count();
  items_.insert(items_.begin() + index, item);
  for (int i = index; i < count(); ++i) items_[i]->index_ = i;
  item->lb_ = this;
  changed();
}

void QListBox::detach(QListBoxItem* item) {
  const int at = item->index_;
  items_.erase(items_.begin() + at);
  for (int i = at; i < count(); ++i) items_[i]->index_ = i;
  item->lb_ = nullptr;
  item->index_ = -1;
  item->selected_ = false;
  if (anchor_ == item) anchor_ = nullptr;
  if (pressed_ == item) pressed_ = nullptr;
  if (hover_ == item) hover_ = nullptr;
  if (current_ == item) current_ = at < count() ? items_[at] : count() ? items_.back() : nullptr;
  changed();
}

unsigned QListBoxItem::changesOf(const QListBox* lb) { return lb ? lb->gen_ : 0; }

bool QListBoxItem::stillIn(const QListBoxItem* item, const QListBox* lb, unsigned changes) {
  return !lb || lb->alive(const_cast<QListBoxItem*>(item), changes);
}

QListBoxItem* QListBox::alive(QListBoxItem* item, unsigned gen) const {
  if (!item || gen == gen_) return item;
  return std::find(items_.begin(), items_.end(), item) != items_.end() ? item : nullptr;
}

void QListBox::insertItem(QListBoxItem* item, int index) {
  if (item) attach(item, index);
}

void QListBox::insertItem(QListBoxItem* item, QListBoxItem* after) {
  if (!item) return;
  if (item == after) after = item->prev();
  if (item->lb_) item->lb_->takeItem(item);
  attach(item, after && after->lb_ == this ? after->index_ + 1 : -1);
}

void QListBox::insertItem(const QString& text, int index) { attach(new QListBoxText(text), index); }

void QListBox::insertItem(const QPixmap& pixmap, int index) { attach(new QListBoxPixmap(pixmap), index); }

void QListBox::insertItem(const QPixmap& pixmap, const QString& text, int index) {
  attach(new QListBoxPixmap(pixmap, text), index);
}

bool QListBox::changeItem(QListBoxItem* item, int index) {
  if (!item || index < 0 || index >= count()) return false;
  QListBoxItem* old = items_[index];
  if (old == item) return true;
  const bool wasCurrent = old == current_;
  if (item->lb_ == this && item->index_ < index) --index;  // it moves up once taken out
  if (item->lb_) item->lb_->takeItem(item);
  old = items_[index];
  detach(old);
  attach(item, index);
  if (wasCurrent) setCurrentItem(item);
  delete old;
  return true;
}

void QListBox::changeItem(const QString& text, int index) {
  if (index >= 0 && index < count()) changeItem(new QListBoxText(text), index);
}

void QListBox::changeItem(const QPixmap& pixmap, int index) {
  if (index >= 0 && index < count()) changeItem(new QListBoxPixmap(pixmap), index);
}

void QListBox::changeItem(const QPixmap& pixmap, const QString& text, int index) {
  if (index >= 0 && index < count()) changeItem(new QListBoxPixmap(pixmap, text), index);
}

void QListBox::removeItem(int index) {
  if (index < 0 || index >= count()) return;
  QListBoxItem* i = items_[index];
  const bool wasSelected = i->selected_;
  detach(i);
  delete i;
  if (wasSelected) emit selectionChanged();
}

void QListBox::takeItem(QListBoxItem* item) {
  if (!item || item->lb_ != this) return;
  detach(item);
}

void QListBox::clear() {
  std::vector<QListBoxItem*> items;
  items.swap(items_);
  current_ = anchor_ = pressed_ = hover_ = nullptr;
  for (QListBoxItem* i : items) i->lb_ = nullptr;
  changed();
  for (QListBoxItem* i : items) delete i;
}

QListBoxItem* QListBox::item(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }

int QListBox::index(const QListBoxItem* item) const { return item && item->lb_ == this ? item->index_ : -1; }

QListBoxItem* QListBox::findItem(const QString& text, int compare) const {
  // An item's text() may change the list: the search ends with it.
  const unsigned gen = gen_;
  for (size_t k = 0; k < items_.size() && gen == gen_; ++k) {
    QListBoxItem* i = items_[k];
    const bool match = matches(i->text(), text, compare);
    if (gen != gen_) break;
    if (match) return i;
  }
  return nullptr;
}

void QListBox::doLayout() const {
  if (!dirty_) return;
  // Items are measured through their virtual functions, which may change
  // the list: a change starts the measuring again, at most a few times.
  for (int attempt = 0; attempt < 4 && dirty_; ++attempt) {
    dirty_ = false;
    const unsigned gen = gen_;
    std::vector<int> tops;
    tops.reserve(items_.size() + 1);
    long long y = 0;
    int w = 0;
    for (size_t k = 0; k < items_.size(); ++k) {
      tops.push_back(int(y));
      QListBoxItem* i = items_[k];
      const int h = i->height(this);
      if (gen != gen_) break;  // the item may be gone
      const int iw = i->width(this);
      if (gen != gen_) break;
      y = std::min<long long>(y + std::max(h, 0), INT_MAX / 2);
      w = std::max(w, iw);
    }
    if (gen != gen_) {
      dirty_ = true;
      continue;
    }
    tops.push_back(int(y));
    tops_.swap(tops);
    columnWidth_ = w;
  }
  if (dirty_) {  // still changing: lay out what is there without asking again
    tops_.assign(items_.size() + 1, 0);
    dirty_ = false;
  }
  auto* self = const_cast<QListBox*>(this);
  const int cw = std::max(columnWidth_, self->visibleWidth());
  if (cw != contentsWidth() || tops_.back() != contentsHeight()) self->resizeContents(cw, tops_.back());
}

int QListBox::rowAt(int contentsY) const {
  doLayout();
  if (items_.empty() || contentsY < 0 || contentsY >= tops_.back()) return -1;
  auto it = std::upper_bound(tops_.begin(), tops_.end(), contentsY);
  int row = int(it - tops_.begin()) - 1;
  while (row > 0 && tops_[row] == tops_[row + 1]) --row;  // a zero-height item holds no point
  return row >= 0 && row < count() && tops_[row + 1] > contentsY ? row : -1;
}

QListBoxItem* QListBox::itemAt(const QPoint& p) const {
  doLayout();
  const QPoint c = viewportToContents(p);
  if (p.x() < 0 || p.x() >= viewport()->width() || p.y() < 0 || p.y() >= viewport()->height()) return nullptr;
  const int row = rowAt(c.y());
  return row < 0 ? nullptr : items_[row];
}

QRect QListBox::itemRect(QListBoxItem* item) const {
  if (!item || item->lb_ != this) return QRect(0, 0, -1, -1);
  doLayout();
  if (size_t(item->index_ + 1) >= tops_.size()) return QRect(0, 0, -1, -1);
  const int top = tops_[item->index_];
  const QPoint v = contentsToViewport(QPoint(0, top));
  return QRect(v.x(), v.y(), std::max(contentsWidth(), 0), tops_[item->index_ + 1] - top);
}

bool QListBox::itemVisible(int index) { return itemVisible(item(index)); }

bool QListBox::itemVisible(const QListBoxItem* item) {
  const QRect r = itemRect(const_cast<QListBoxItem*>(item));
  return r.isValid() && r.intersects(viewport()->rect());
}

QString QListBox::text(int index) const {
  QListBoxItem* i = item(index);
  return i ? i->text() : QString();
}

QPixmap QListBox::pixmap(int index) const {
  QListBoxItem* i = item(index);
  return i ? i->pixmap() : QPixmap();
}

int QListBox::currentItem() const { return current_ ? current_->index_ : -1; }

QString QListBox::currentText() const { return current_ ? current_->text() : QString(); }

QListBoxItem* QListBox::selectedItem() const {
  return mode_ == Single && current_ && current_->selected_ ? current_ : nullptr;
}

bool QListBox::isSelected(int index) const {
  QListBoxItem* i = item(index);
  return i && i->selected_;
}

bool QListBox::isSelected(const QListBoxItem* item) const { return item && item->lb_ == this && item->selected_; }

int QListBox::topItem() const {
  const int row = rowAt(contentsY());
  return row < 0 ? 0 : row;
}

void QListBox::updateItem(const QListBoxItem* item) {
  if (!item || item->lb_ != this) return;
  if (dirty_) {
    viewport()->update();
    return;
  }
  const QRect r = itemRect(const_cast<QListBoxItem*>(item));
  viewport()->update(QRect(0, r.y(), viewport()->width(), r.height()));
}

void QListBox::emitHighlighted(QListBoxItem* i) {
  const unsigned gen = gen_;
  const QString text = i ? i->text() : QString();
  const int ind = index(i);
  emit highlighted(i);
  i = alive(i, gen);
  if (!text.isNull()) emit highlighted(text);
  emit highlighted(ind);
  i = alive(i, gen);
  emit currentChanged(i);
}

void QListBox::emitSelected(QListBoxItem* i) {
  const unsigned gen = gen_;
  const QString text = i->text();
  emit selected(index(i));
  i = alive(i, gen);
  emit selected(i);
  if (!text.isNull()) emit selected(text);
}

void QListBox::setCurrentItem(QListBoxItem* i) {
  if (!i || i->lb_ != this || i == current_) return;
  const unsigned gen = gen_;
  QListBoxItem* old = current_;
  current_ = i;
  if (mode_ == Single) {
    bool change = false;
    if (old && old->selected_) {
      old->selected_ = false;
      change = true;
    }
    if (!i->selected_ && i->selectable_) {
      i->selected_ = true;
      change = true;
      emit selectionChanged(i);
      i = alive(i, gen);
    }
    if (change) emit selectionChanged();
    if (!(i = alive(i, gen))) return;
  }
  updateItem(alive(old, gen));
  updateItem(i);
  ensureCurrentVisible();
  if ((i = alive(i, gen))) emitHighlighted(i);
}

void QListBox::setCurrentItem(int index) { setCurrentItem(item(index)); }

void QListBox::setSelectionMode(int mode) {
  mode_ = mode == Multi || mode == Extended || mode == NoSelection ? mode : Single;
  if (mode_ == NoSelection || mode_ == Single) {
    bool change = false;
    for (QListBoxItem* i : items_) {
      if (i->selected_ && (mode_ == NoSelection || i != current_)) {
        i->selected_ = false;
        change = true;
      }
    }
    if (change) {
      viewport()->update();
      emit selectionChanged();
    }
  }
}

void QListBox::setSelected(QListBoxItem* item, bool select) {
  if (!item || item->lb_ != this || !item->selectable_ || item->selected_ == select || mode_ == NoSelection) return;
  const unsigned gen = gen_;
  const bool emitHigh = mode_ == Single && select && current_ != item;
  if (mode_ == Single && select && current_ != item) {
    QListBoxItem* old = current_;
    if (old) {
      old->selected_ = false;
      updateItem(old);
    }
    current_ = item;
  }
  item->selected_ = select;
  updateItem(item);
  if (mode_ == Single && select) {
    emit selectionChanged(item);
    if (!(item = alive(item, gen))) return;
  }
  emit selectionChanged();
  if (emitHigh && (item = alive(item, gen)) && item == current_) emitHighlighted(item);
}

void QListBox::setSelected(int index, bool select) { setSelected(item(index), select); }

void QListBox::ensureCurrentVisible() {
  if (!current_) return;
  doLayout();
  const int row = current_->index_;
  if (size_t(row + 1) >= tops_.size()) return;
  const int top = tops_[row], h = tops_[row + 1] - top;
  if (top < contentsY())
    setContentsPos(contentsX(), top);
  else if (top + h > contentsY() + visibleHeight())
    setContentsPos(contentsX(), top + h - visibleHeight());
}

void QListBox::clearSelection() {
  bool change = false;
  for (QListBoxItem* i : items_) {
    if (i->selected_) {
      i->selected_ = false;
      change = true;
    }
  }
  if (change) {
    viewport()->update();
    emit selectionChanged();
  }
}

void QListBox::selectAll(bool select) {
  if (mode_ == Multi || mode_ == Extended) {
    bool change = false;
    for (QListBoxItem* i : items_) {
      if (i->selectable_ && i->selected_ != select) {
        i->selected_ = select;
        change = true;
      }
    }
    if (change) {
      viewport()->update();
      emit selectionChanged();
    }
  } else if (mode_ == Single && !select && current_) {
    setSelected(current_, false);
  }
}

void QListBox::invertSelection() {
  if (mode_ != Multi && mode_ != Extended) return;
  bool change = false;
  for (QListBoxItem* i : items_) {
    if (i->selectable_) {
      i->selected_ = !i->selected_;
      change = true;
    }
  }
  if (change) {
    viewport()->update();
    emit selectionChanged();
  }
}

void QListBox::selectRange(QListBoxItem* from, QListBoxItem* to, bool select) {
  if (!from || !to) return;
  int a = from->index_, b = to->index_;
  if (a > b) std::swap(a, b);
  bool change = false;
  for (int k = 0; k < count(); ++k) {
    QListBoxItem* i = items_[k];
    const bool want = k >= a && k <= b ? select : i->selected_;
    if (i->selectable_ && i->selected_ != want) {
      i->selected_ = want;
      change = true;
    }
  }
  if (change) {
    viewport()->update();
    emit selectionChanged();
  }
}

void QListBox::toggleCurrentItem() {
  if (!current_ || mode_ == Single || mode_ == NoSelection || !current_->selectable_) return;
  current_->selected_ = !current_->selected_;
  updateItem(current_);
  emit selectionChanged();
}

void QListBox::paintCell(QPainter* p, int row, int) {
  QListBoxItem* i = item(row);
  if (!i || !p) return;
  const unsigned gen = gen_;
  const QPalette& pal = palette();
  const int w = std::max(contentsWidth(), viewport()->width());
  const int h = size_t(row + 1) < tops_.size() ? tops_[row + 1] - tops_[row] : 0;
  const bool sel = i->selected_;
  if (sel) {
    p->fillRect(0, 0, w, h, pal.brush(QPalette::Highlight));
    p->setPen(pal.color(QPalette::HighlightedText));
  } else {
    p->setPen(pal.color(QPalette::Text));
  }
  i->paint(p);
  if (alive(i, gen) == current_ && current_ && hasFocus()) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = QRect(0, 0, w, h);
    o.backgroundColor = pal.color(sel ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, p, this);
  }
}

void QListBox::viewportPaint(QPaintEvent* e) {
  doLayout();
  const QRect exposed = e->rect();
  QPainter p(viewport());
  p.setClipRect(exposed);
  const int top = contentsY() + exposed.top(), bottom = contentsY() + exposed.bottom();
  int row = rowAt(std::max(top, 0));
  if (row < 0 && top < 0) row = 0;
  const unsigned gen = gen_;
  for (; row >= 0 && row < count() && gen == gen_; ++row) {
    if (size_t(row + 1) >= tops_.size() || tops_[row] > bottom) break;
    const QPoint at = contentsToViewport(QPoint(0, tops_[row]));
    p.save();
    p.translate(at);
    paintCell(&p, row, 0);
    p.restore();
  }
}

bool QListBox::eventFilter(QObject* o, QEvent* e) {
  if (o == viewport()) {
    switch (e->type()) {
      case QEvent::Paint: viewportPaint(static_cast<QPaintEvent*>(e)); return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        // As in every scroll view, the contents handler hears the event
        // first, in contents coordinates. The scroll view's own ignores it,
        // and an event left ignored reaches the list box's own handlers in
        // viewport coordinates: a subclass that takes the contents event
        // without the base call keeps the selection as it was.
        auto* me = static_cast<QMouseEvent*>(e);
        viewportMouseEvent(me);
        if (me->isAccepted()) return true;
        me->accept();
        switch (e->type()) {
          case QEvent::MouseButtonPress: mousePressEvent(me); break;
          case QEvent::MouseButtonRelease: mouseReleaseEvent(me); break;
          case QEvent::MouseButtonDblClick: mouseDoubleClickEvent(me); break;
          default: mouseMoveEvent(me); break;
        }
        return true;
      }
      case QEvent::Leave:
        if (hover_) {
          hover_ = nullptr;
          emit onViewport();
        }
        return false;
      default: break;
    }
  }
  return QScrollView::eventFilter(o, e);
}

void QListBox::mousePressEvent(QMouseEvent* e) {
  const unsigned gen = gen_;
  const QPoint pos = e->position().toPoint();
  const QPoint global = e->globalPosition().toPoint();
  const int button = mouseButton(e);
  const int state = mouseState(e);
  setFocus();
  QListBoxItem* i = itemAt(pos);
  if (!i && (mode_ != Single || button == RightButton) && !(state & ControlButton)) clearSelection();
  i = alive(i, gen);
  if (i) {
    const bool select = mode_ == Multi ? !i->selected_ : true;
    switch (mode_) {
      case Extended:
        if (state & ShiftButton) {
          selectRange(anchor_ ? anchor_ : current_ ? current_ : i, i, select);
        } else if (state & ControlButton) {
          setSelected(i, !i->selected_);
          anchor_ = alive(i, gen);
        } else {
          if (!i->selected_) {
            const bool b = signalsBlocked();
            blockSignals(true);
            clearSelection();
            blockSignals(b);
          }
          setSelected(i, true);
          anchor_ = alive(i, gen);
        }
        if ((i = alive(i, gen))) setCurrentItem(i);
        break;
      case Multi:
        setSelected(i, select);
        if ((i = alive(i, gen))) setCurrentItem(i);
        break;
      case NoSelection: setCurrentItem(i); break;
      default:
        if (i->selectable_) setSelected(i, true);
        if ((i = alive(i, gen))) setCurrentItem(i);
        break;
    }
  }
  i = alive(i, gen);
  pressed_ = i;
  pressedValid_ = true;
  emit pressed(i);
  emit pressed(i = alive(i, gen), global);
  emit mouseButtonPressed(button, i = alive(i, gen), global);
  if (button == RightButton) emit rightButtonPressed(alive(i, gen), global);
}

void QListBox::mouseReleaseEvent(QMouseEvent* e) {
  const unsigned gen = gen_;
  const QPoint global = e->globalPosition().toPoint();
  const int button = mouseButton(e);
  QListBoxItem* i = itemAt(e->position().toPoint());
  const bool emitClicked = pressedValid_ && alive(pressed_, gen) == i;
  pressed_ = nullptr;
  pressedValid_ = false;
  if (!emitClicked) return;
  emit clicked(i);
  emit clicked(i = alive(i, gen), global);
  emit mouseButtonClicked(button, i = alive(i, gen), global);
  if (button == RightButton) emit rightButtonClicked(alive(i, gen), global);
}

void QListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QListBoxItem* i = itemAt(e->position().toPoint());
  if (!i || mode_ == NoSelection || !current_) return;
  const unsigned gen = gen_;
  QListBoxItem* c = current_;
  emitSelected(c);
  if ((c = alive(c, gen))) emit doubleClicked(c);
}

void QListBox::mouseMoveEvent(QMouseEvent* e) {
  const unsigned gen = gen_;
  QListBoxItem* i = itemAt(e->position().toPoint());
  if (i != hover_) {
    hover_ = i;
    if (i)
      emit onItem(i);
    else
      emit onViewport();
  }
  // A drag with the left button extends an extended selection.
  if ((i = alive(i, gen)) && mode_ == Extended && (e->buttons() & Qt::LeftButton) && anchor_ && i != current_) {
    selectRange(anchor_, i, true);
    if ((i = alive(i, gen))) setCurrentItem(i);
  }
}

void QListBox::moveCurrent(int index, Qt::KeyboardModifiers mods) {
  index = std::clamp(index, 0, count() - 1);
  QListBoxItem* to = items_[index];
  const unsigned gen = gen_;
  if (mode_ == Extended) {
    if (mods & Qt::ShiftModifier) {
      if (!anchor_) anchor_ = current_ ? current_ : to;
      selectRange(anchor_, to, true);
    } else if (!(mods & Qt::ControlModifier)) {
      const bool b = signalsBlocked();
      blockSignals(true);
      clearSelection();
      blockSignals(b);
      setSelected(to, true);
      anchor_ = alive(to, gen);
    }
  }
  if ((to = alive(to, gen))) setCurrentItem(to);
}

void QListBox::keyPressEvent(QKeyEvent* e) {
  if (items_.empty()) {
    e->ignore();
    return;
  }
  const int cur = currentItem();
  const Qt::KeyboardModifiers mods = e->modifiers();
  doLayout();
  int page = 1;
  if (cur >= 0 && size_t(cur + 1) < tops_.size()) {
    const int h = std::max(tops_[cur + 1] - tops_[cur], 1);
    page = std::max(visibleHeight() / h - 1, 1);
  }
  switch (e->key()) {
    case Qt::Key_Up: moveCurrent(cur < 0 ? 0 : cur - 1, mods); break;
    case Qt::Key_Down: moveCurrent(cur < 0 ? 0 : cur + 1, mods); break;
    case Qt::Key_Home: moveCurrent(0, mods); break;
    case Qt::Key_End: moveCurrent(count() - 1, mods); break;
    case Qt::Key_PageUp: moveCurrent(cur - page, mods); break;
    case Qt::Key_PageDown: moveCurrent(cur + page, mods); break;
    case Qt::Key_Space:
      if (mode_ == Multi || mode_ == Extended)
        toggleCurrentItem();
      else if (current_ && mode_ == Single)
        setSelected(current_, true);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current_) {
        const unsigned gen = gen_;
        QListBoxItem* c = current_;
        emitSelected(c);
        if ((c = alive(c, gen))) emit returnPressed(c);
      }
      e->ignore();  // Qt 3 let Return reach the dialog as well
      return;
    default: {
      // Keyboard search: the typed text finds the next item it begins.
      const QString t = e->text();
      if (t.isEmpty() || !t.at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier))) {
        e->ignore();
        return;
      }
      input_ += t;
      inputTimer_.start();
      const int start = std::max(cur, 0);
      for (int n = 0; n < count(); ++n) {
        const int k = (start + n) % count();
        if (items_[k]->text().startsWith(input_, Qt::CaseInsensitive)) {
          moveCurrent(k, Qt::NoModifier);
          break;
        }
      }
      break;
    }
  }
  e->accept();
}

void QListBox::resizeEvent(QResizeEvent* e) {
  QScrollView::resizeEvent(e);
  dirty_ = true;
  doLayout();
}

void QListBox::showEvent(QShowEvent* e) {
  QScrollView::showEvent(e);
  doLayout();
}

void QListBox::windowActivationChange(bool oldActive) {
  QScrollView::windowActivationChange(oldActive);
  viewport()->update();
}

void QListBox::contentsContextMenuEvent(QContextMenuEvent* e) {
  QListBoxItem* i;
  QPoint global;
  if (e->reason() == QContextMenuEvent::Keyboard) {
    i = current_;
    const QRect r = itemRect(i);
    global = viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(0, 0));
  } else {
    i = itemAt(contentsToViewport(e->pos()));
    global = e->globalPos();
  }
  emit contextMenuRequested(i, global);
  e->accept();
}

void QListBox::setFont(const QFont& font) {
  QScrollView::setFont(font);
  dirty_ = true;
  viewport()->update();
}

QSize QListBox::sizeHint() const {
  doLayout();
  const int fw = frameWidth();
  int h = 0;
  for (int k = 0; k < std::min(count(), 10) && size_t(k + 1) < tops_.size(); ++k) h += tops_[k + 1] - tops_[k];
  const int w = std::clamp(columnWidth_, 50, 500) + 2 * fw +
                (verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0);
  return QSize(w, std::max(h, 50) + 2 * fw);
}

QSize QListBox::minimumSizeHint() const { return QScrollView::minimumSizeHint(); }

}  // namespace q3
#include "moc_q3listbox.cpp"
