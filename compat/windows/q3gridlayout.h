// Qt 3's grid layout over Qt 6's: the initial row and column counts, the
// virtual stretch setters, cell spans given as last row and column.
#pragma once

#include <algorithm>
#include <climits>

#include <QGridLayout>

#include "compat/windows/q3layout.h"

namespace q3 {

class QGridLayout : public LayoutBase<::QGridLayout> {
 public:
  QGridLayout(::QWidget* parent, int nRows = 1, int nCols = 1, int margin = 0, int spacing = -1,
              const char* name = nullptr);
  explicit QGridLayout(int nRows = 1, int nCols = 1, int spacing = -1, const char* name = nullptr);
  virtual void setRowStretch(int row, int stretch) { ::QGridLayout::setRowStretch(row, stretch); }
  virtual void setColStretch(int col, int stretch) { ::QGridLayout::setColumnStretch(col, stretch); }
  /// Qt 6's own one-item add, at the next free cell.
  void qt6AddItem(::QLayoutItem* item) { ::QGridLayout::addItem(item); }

  /// Measuring walks the items (see LayoutBase).
  QSize sizeHint() const override {
    Measuring m(measured());
    return ::QGridLayout::sizeHint();
  }
};

/// Qt 3's grid calls on any Qt 6 grid.
int gridRows(const ::QGridLayout* g);
int gridCols(const ::QGridLayout* g);
/// The grid's own one-item add: Qt 6's, non-virtually on a compat grid.
void gridAddItem(::QGridLayout* g, ::QLayoutItem* item);
void expandGrid(::QGridLayout* g, int rows, int cols);
/// A span from a first and last cell; a last cell below 0 reaches the edge.
inline int gridSpan(int from, int to) {
  return to < 0 ? -1 : to < from ? 1 : int(std::min<long long>(INT_MAX, static_cast<long long>(to) - from + 1));
}

}  // namespace q3
