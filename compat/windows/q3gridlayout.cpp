#include "compat/windows/q3gridlayout.h"

namespace q3 {

int gridRows(const ::QGridLayout* g) { return g->rowCount(); }
int gridCols(const ::QGridLayout* g) { return g->columnCount(); }

void gridAddItem(::QGridLayout* g, ::QLayoutItem* item) {
  if (auto* own = dynamic_cast<QGridLayout*>(g))
    own->qt6AddItem(item);
  else
    static_cast<::QLayout*>(g)->addItem(item);
}

// Qt 6 grows a grid to the cells its stretch settings name; a row or
// column not there yet has no stretch (Qt reads past its list for one).
void expandGrid(::QGridLayout* g, int rows, int cols) {
  if (rows > g->rowCount()) g->setRowStretch(rows - 1, 0);
  if (cols > g->columnCount()) g->setColumnStretch(cols - 1, 0);
}

QGridLayout::QGridLayout(::QWidget* parent, int nRows, int nCols, int margin, int spacing, const char* name)
    : LayoutBase(parent) {
  initLayout(this, margin, spacing, parent != nullptr);
  expandGrid(this, nRows, nCols);
  if (name) setObjectName(QString::fromUtf8(name));
}

QGridLayout::QGridLayout(int nRows, int nCols, int spacing, const char* name) : LayoutBase(nullptr) {
  initLayout(this, 0, spacing, false);
  expandGrid(this, nRows, nCols);
  if (name) setObjectName(QString::fromUtf8(name));
}

}  // namespace q3
