// q3::QWidget (see the header).
#include "compat/widgets/q3widget.h"

namespace q3 {

QWidget::QWidget(::QWidget* parent, const char* name, unsigned flags) : WidgetBase<::QWidget>(parent) {
  initQt3(name, flags);
}

}  // namespace q3
#include "moc_q3widget.cpp"
