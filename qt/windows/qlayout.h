// What the layout descriptions need beyond their declarations.
#pragma once

#include "sip/sip.h"

#include <algorithm>

#include <QGridLayout>
#include <QLayout>
#include <QLayoutItem>
#include <QPointer>
#include <QWidget>

#include "compat/windows/q3layout.h"
#include "compat/windows/q3layoutitem.h"
#include "compat/q3parents.h"
#include "compat/q3widgetops.h"

namespace qtc {

// Layouts are told apart by asking the native object (q3::itemLayout): a
// Python layout() may answer anything (another layout, None), and these
// checks must see what Qt itself will hold.

/// Whether the layout tree `l` places `w` or a widget holding it, windows
/// included: given `w`'s layout, Qt would make that widget a child of `w`.
inline bool placesHolderOf(::QLayout* l, const ::QWidget* w) {
  if (!w) return false;
  for (int i = 0, n = l->count(); i < n; ++i) {
    ::QLayoutItem* it = l->itemAt(i);
    ::QLayout* sub = it ? q3::itemLayout(it) : nullptr;
    if (sub ? sub != l && placesHolderOf(sub, w) : q3::holdsWidget(q3::itemWidget(it), w)) return true;
  }
  return false;
}

/// `item` for `into`, refused when it is `into` or a layout that holds
/// `into`: Qt would lay the cycle out without end. None stays None.
template <class T>
T* itemFor(::QLayout* into, T* item) {
  ::QLayout* l = item ? q3::itemLayout(item) : nullptr;
  for (QObject* o = into; l && o; o = o->parent()) {
    if (o == l) throw sipError{PyExc_ValueError, "a layout cannot hold itself or a layout that holds it"};
    if (!qobject_cast<::QLayout*>(o)) break;
  }
  if (l && placesHolderOf(l, into->parentWidget()))
    throw sipError{PyExc_ValueError, "a widget cannot be laid out inside itself"};
  return item;
}

/// Whether `l` or a layout it holds lists `item`.
inline bool listsItem(::QLayout* l, const ::QLayoutItem* item) {
  if (!l) return false;
  if (l->indexOf(item) >= 0) return true;
  for (int i = 0, n = l->count(); i < n; ++i) {
    ::QLayoutItem* it = l->itemAt(i);
    ::QLayout* inner = it ? q3::itemLayout(it) : nullptr;
    if (inner && inner != l && listsItem(inner, item)) return true;
  }
  return false;
}

/// The top of the layout tree `l` is in.
inline ::QLayout* topLayout(::QLayout* l) {
  while (auto* up = qobject_cast<::QLayout*>(l->parent())) l = up;
  return l;
}

/// Whether a spacer or widget item is already held by a layout: the one the
/// binding last gave it to (items Python made), else one of the trees of
/// `into` or of its widget, where Qt's own items are found.
inline bool itemHeld(::QLayout* into, ::QLayoutItem* item) {
  if (into->indexOf(item) >= 0) return true;
  if (q3::LayoutItemOps* ops = q3::layoutItemOps(item)) {
    ::QLayout* h = ops->holder();
    if (h && h->indexOf(item) >= 0) return true;
  }
  if (listsItem(topLayout(into), item)) return true;
  ::QWidget* w = item->widget();
  ::QWidget* parent = w ? w->parentWidget() : nullptr;
  return parent && listsItem(parent->layout(), item);
}

/// An item given to addItem or insertItem: a layout becomes the holder's
/// child, as addLayout makes it, so that Qt takes it out when it is deleted;
/// one that a widget, another layout or this one already holds is refused
/// (it would be deleted twice), and so is a spacer or widget item a layout
/// already holds.
template <class T>
T* heldItem(::QLayout* into, T* item) {
  itemFor(into, item);
  ::QLayout* l = item ? q3::itemLayout(item) : nullptr;
  if (!l) {
    if (!item) return item;
    if (itemHeld(into, item)) throw sipError{PyExc_ValueError, "the item is already held by a layout"};
    if (q3::LayoutItemOps* ops = q3::layoutItemOps(item)) ops->setHolder(into);
    return item;
  }
  if ((l->parent() && l->parent() != into) || into->indexOf(l) >= 0)
    throw sipError{PyExc_ValueError, "the layout is already held by a widget or another layout"};
  if (!l->parent()) q3::addChildLayout(into, l);
  return item;
}

/// A widget a layout takes: the layout's widget adopts it as a child, so a
/// window loses its window system window first (q3::dropNativeWindow).
inline ::QWidget* layoutChild(::QLayout* layout, ::QWidget* w) {
  ::QWidget* holder = layout->parentWidget();
  if (w && holder && w->parentWidget() != holder) q3::dropNativeWindow(w);
  return w;
}

/// Where an insertion at `index` goes: a negative index or one past the end
/// appends, as in Qt 3 (Qt 6 reads one past the end out of bounds).
inline int insertIndex(const ::QLayout* l, int index) {
  const int n = l->count();
  return index < 0 || index > n ? n : index;
}

/// A widget to lay out in `layout`: never the layout's own widget or one
/// that holds it (a menu owning it as an item included), which Qt would make
/// a child of itself and loop on.
inline ::QWidget* addable(::QLayout* layout, ::QWidget* w) {
  if (q3::holdsWidget(w, layout->parentWidget()))
    throw sipError{PyExc_ValueError, "a widget cannot be laid out inside itself"};
  return w;
}

/// A widget added to a layout that has no widget yet: Qt hears of a
/// widget's deletion only through the layout's widget, so until then the
/// layout drops the widget's item itself when the widget goes.
inline void watchWidget(::QLayout* layout, ::QWidget* w) {
  if (!w || layout->parentWidget()) return;
  QObject::connect(w, &QObject::destroyed, layout,
                   [layout](QObject* gone) { layout->removeWidget(static_cast<::QWidget*>(gone)); });
}

/// True for a compat widget item whose widget has been deleted: the calls
/// Python makes then answer as for an empty item instead of reading it.
inline bool widgetGone(const ::QWidgetItem* item) {
  auto* c = dynamic_cast<const q3::QWidgetItem*>(item);
  return c && c->widgetGone();
}

/// Adds `w` (null included) to `layout` through `change(layout, w)`: now, or
/// once Qt is out of the items of the layout's widget (q3::whenChangeable),
/// if both are still there then and the layout's widget has not come to lie
/// inside `w` meanwhile (addable refuses that at the call). A widget added
/// from a handler Qt calls while it measures, lays out or paints them would
/// otherwise free or move the item Qt is reading. A layout with no widget
/// (made without one, or on a widget that has one already) waits for `w`'s
/// parent instead: Qt takes `w` out of that parent's layout as it adds it.
template <class L, class F>
void changeItems(L* layout, ::QWidget* w, F change) {
  ::QWidget* holder = layout->parentWidget();
  if (!holder) holder = w ? w->parentWidget() : nullptr;
  if (!holder) return change(layout, w);
  q3::whenChangeable(holder, w, [l = QPointer<L>(layout), p = QPointer<::QWidget>(w), given = w != nullptr, change] {
    if (l && (p || !given) && !q3::holdsWidget(p, l->parentWidget())) change(l.data(), p.data());
  });
}

/// A measure or layout pass Python asks of a layout, marked as the passes
/// Qt asks are (q3::LayoutBase): changes of its items wait until it is over.
template <class F>
decltype(auto) measuredBy(const ::QLayout* layout, F pass) {
  const ::QWidget* w = layout->parentWidget();
  q3::Measuring m(w ? static_cast<const QObject*>(w) : layout);
  return pass();
}

/// Qt 3's add() of a widget, through the layout's virtual addItem.
void addWidget(::QLayout* layout, ::QWidget* w);

/// The wrapper a Python addItem is given for `item`, which it may keep. A
/// layout is the QLayoutItem part of a QObject, at another address than the
/// object itself: it is handed over as its own layout wrapper, which hears of
/// the layout's deletion, never as a second, item-only wrapper of that part.
PyObject* keptItem(::QLayoutItem* item);

/// Grid rows and columns: Qt 6 writes a negative one out of bounds and makes
/// every row or column up to a huge one.
inline constexpr int kMaxGridCells = 1 << 16;

inline int gridCell(int index) {
  if (index < 0) throw sipError{PyExc_IndexError, "grid row or column out of range"};
  if (index >= kMaxGridCells) throw sipError{PyExc_ValueError, "grid row or column too large"};
  return index;
}

/// A cell a widget is added at: negative ones are Qt 6's to refuse (it
/// checks them for widgets only; layouts and items take gridCell).
inline int gridPlace(int index) {
  if (index >= kMaxGridCells) throw sipError{PyExc_ValueError, "grid row or column too large"};
  return index;
}

/// A widget added over cells from (row, col): Qt 6 refuses a negative cell
/// for a widget of one cell only, and keeps one spanning several, which
/// breaks the grid's passes; it is refused the same way for any span.
inline void addWidgetCells(::QGridLayout* g, ::QWidget* w, int row, int col, int rowSpan, int colSpan,
                           Qt::Alignment align) {
  if (row < 0 || col < 0)
    g->addWidget(w, row, col, align);
  else
    g->addWidget(w, row, col, rowSpan, colSpan, align);
}

/// A row or column count a grid is made or grown to.
inline int gridCount(int count) { return count < 0 ? count : gridPlace(count); }

/// Cells a grid may have in all: Qt 6 lays a grid out over a table of rows
/// times columns, made anew on every pass, so two dimensions each within
/// bounds could still ask for gigabytes.
inline constexpr long long kMaxGridArea = 1LL << 22;

/// A grid of `rows` by `cols` cells (counts below 1 count as 1).
inline void gridArea(long long rows, long long cols) {
  if (std::max(rows, 1LL) * std::max(cols, 1LL) > kMaxGridArea)
    throw sipError{PyExc_ValueError, "grid has too many cells"};
}

/// `g` grown to hold cell (row, col); -1 where it is not grown. A row or
/// column beyond its own bound is left to gridCell and gridPlace to refuse.
inline void gridFits(const ::QGridLayout* g, long long row, long long col) {
  if (row >= kMaxGridCells || col >= kMaxGridCells) return;
  gridArea(std::max<long long>(g->rowCount(), row + 1), std::max<long long>(g->columnCount(), col + 1));
}

}  // namespace qtc
