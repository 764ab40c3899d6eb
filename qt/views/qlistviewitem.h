// What the list view descriptions need beyond their declarations: moving an
// item's ownership only when the tree really took or gave it, and refusing
// insertions that would make a cycle.
//
// Life cycle: items Qt deletes detach every wrapper of them first (the
// destroy hook in qlistviewitem.cpp), so a kept item reports the deleted
// object instead of reading freed memory.
// Concurrency: called with the interpreter lock held, on the GUI thread.
#pragma once

#include "compat/views/q3checklistitem.h"
#include "compat/views/q3listview.h"
#include "compat/views/q3listviewitem.h"

namespace qtc {

/// Inserts `child` under `parent` (Qt 3's own code, non-virtually); the
/// child passes to Qt once it is there. ValueError for a cycle.
void insertChild(q3::QListViewItem* parent, q3::QListViewItem* child);
/// The same at the top level of `view`.
void insertChild(q3::QListView* view, q3::QListViewItem* child);
/// Takes `child` from `parent`; it passes to Python only if it was there.
void takeChild(q3::QListViewItem* parent, q3::QListViewItem* child);
void takeChild(q3::QListView* view, q3::QListViewItem* child);
/// Releases an item (a check list item) Python owned: at once, or after the
/// change of the tree that a Python override let go of it in.
void releaseListViewItem(void* p, int flags);
void releaseCheckListItem(void* p, int flags);
/// Moves `item` after `after`; ValueError unless they are siblings.
void moveItem(q3::QListViewItem* item, q3::QListViewItem* after);
/// A label argument left out (a null string).
inline QString label(const QString* s) { return s ? *s : QString(); }
/// Qt 3's alignment value of a paintCell call, kept to its flags.
int cellAlignment(int qt3Alignment);
/// The item's own cell painting with another text colour and, when given,
/// font; the painter keeps its font and the caller's colour group is not
/// changed. An inactive painter paints nothing.
void paintListViewCell(q3::QListViewItem* item, q3::QPainter* p, const q3::QColorGroup& cg, int column, int width,
                       int alignment, const QColor& text, const QFont* font);

}  // namespace qtc
