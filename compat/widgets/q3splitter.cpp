// q3::QSplitter (see the header).
#include "compat/widgets/q3splitter.h"

#include <QChildEvent>

#include <algorithm>

#include "compat/qt3constants.h"

namespace q3 {

QSplitter::QSplitter(::QWidget* parent, const char* name) : FrameBase<::QSplitter>(parent) { initQt3(name, 0); }

QSplitter::QSplitter(int orientation, ::QWidget* parent, const char* name)
    : FrameBase<::QSplitter>(orientationToQt6(orientation), parent) {
  initQt3(name, 0);
}

void QSplitter::setOrientation(int orientation) { ::QSplitter::setOrientation(orientationToQt6(orientation)); }

int QSplitter::qt3Orientation() const { return orientationFromQt6(::QSplitter::orientation()); }

void QSplitter::setResizeMode(::QWidget* w, int mode) {
  if (!w) return;
  std::erase_if(modes_, [w](const Mode& m) { return !m.widget || m.widget == w; });
  modes_.push_back({w, mode});
  applyModes();
}

void QSplitter::applyModes() {
  if (modes_.empty()) return;
  for (int i = 0; i < ::QSplitter::count(); ++i) {
    ::QWidget* w = ::QSplitter::widget(i);
    auto it = std::find_if(modes_.begin(), modes_.end(), [w](const Mode& m) { return m.widget == w; });
    const int mode = it == modes_.end() ? Stretch : it->mode;
    setStretchFactor(i, mode == Stretch ? 1 : 0);
  }
}

void QSplitter::childEvent(QChildEvent* e) {
  ::QSplitter::childEvent(e);
  if (e->added() && e->child()->isWidgetType()) applyModes();
}

}  // namespace q3
#include "moc_q3splitter.cpp"
