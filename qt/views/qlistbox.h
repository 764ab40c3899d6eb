// What the list box descriptions need beyond their declarations.
//
// Overview: the item forms of changeItem and takeItem keep the item's
// ownership where the item is.
//
// Life cycle: every item's wrappers (and the wrapper of a pixmap item's
// pixmap) are detached as the item goes (qlistbox.cpp installs the hook).
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include "qt/widgets/qwidget.h"

#include "compat/views/q3listbox.h"

namespace qtc {

/// Replaces the item at `index`; for an index outside the list the item is
/// left as it was and Python owns it again (the call's conversion had given
/// it to the list box).
void changeItem(q3::QListBox* lb, q3::QListBoxItem* item, int index);

/// Takes the item out of the list box that holds it, which then no longer
/// owns it (the call's conversion has given it to Python).
void takeItem(q3::QListBoxItem* item);

}  // namespace qtc
