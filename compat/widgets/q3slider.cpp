#include "compat/widgets/q3slider.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include "compat/qt3constants.h"

namespace q3 {

namespace {
/// The most tick marks a slider draws over its whole range.
constexpr long long kMaxTicks = 1000;
}  // namespace

QSlider::QSlider(::QWidget* parent, const char* name) : WidgetBase<::QSlider>(parent) { init(name, qt3::Vertical); }

QSlider::QSlider(int orientation, ::QWidget* parent, const char* name) : WidgetBase<::QSlider>(parent) {
  init(name, orientation);
}

QSlider::QSlider(int minValue, int maxValue, int pageStep, int value, int orientation, ::QWidget* parent,
                 const char* name)
    : WidgetBase<::QSlider>(parent), QRangeControl(minValue, maxValue, 1, pageStep, value) {
  init(name, orientation);
}

void QSlider::init(const char* name, int orientation) {
  initQt3(name, 0);
  ::QWidget::setFocusPolicy(Qt::TabFocus);
  setOrientation(orientation);
  connect(this, &::QAbstractSlider::actionTriggered, this, [this](int action) {
    if (!syncing_) userAction(action);
  });
  sync();
}

int QSlider::orientation() const { return orientationFromQt6(::QSlider::orientation()); }

void QSlider::setOrientation(int orientation) {
  const Qt::Orientation o = orientationToQt6(orientation);
  ::QSlider::setOrientation(o);
  // Qt 3's vertical slider has its minimum at the top; the keys follow the picture.
  setInvertedAppearance(o == Qt::Vertical);
  setInvertedControls(o == Qt::Vertical);
}

void QSlider::setTickmarks(int setting) {
  ticks_ = setting & Both;
  setTickPosition(::QSlider::TickPosition(ticks_));
}

void QSlider::setTickInterval(int interval) {
  tickInterval_ = interval < 0 ? 0 : interval;
  ::QSlider::setTickInterval(qt6TickInterval());
}

void QSlider::setTracking(bool on) { ::QSlider::setTracking(on); }

void QSlider::valueChange() { emit valueChanged(value()); }

void QSlider::rangeChange() { update(); }

void QSlider::setValue(int value) { QRangeControl::setValue(value); }

void QSlider::userAction(int action) {
  switch (action) {
    case SliderSingleStepAdd: addLine(); break;
    case SliderSingleStepSub: subtractLine(); break;
    case SliderPageStepAdd: addPage(); break;
    case SliderPageStepSub: subtractPage(); break;
    case SliderToMinimum: setValue(minValue()); break;
    case SliderToMaximum: setValue(maxValue()); break;
    case SliderMove: setValue(sliderPosition()); break;
    default: break;
  }
  sync();
}

void QSlider::keyPressEvent(QKeyEvent* e) {
  if (!e) return;
  // A right-to-left horizontal slider has its minimum on the right.
  const bool flipped = orientation() == qt3::Horizontal && isRightToLeft();
  switch (e->key()) {
    case Qt::Key_Left: flipped ? addLine() : subtractLine(); break;
    case Qt::Key_Right: flipped ? subtractLine() : addLine(); break;
    case Qt::Key_Up: subtractLine(); break;
    case Qt::Key_Down: addLine(); break;
    case Qt::Key_PageUp: subtractPage(); break;
    case Qt::Key_PageDown: addPage(); break;
    case Qt::Key_Home: setValue(minValue()); break;
    case Qt::Key_End: setValue(maxValue()); break;
    default: e->ignore(); return;
  }
  e->accept();
  sync();
}

void QSlider::rangeControlChanged(Change) { sync(); }

int QSlider::qt6TickInterval() const {
  const long long least = (static_cast<long long>(maxValue()) - minValue()) / kMaxTicks;
  if (tickInterval_ > 0) return int(tickInterval_ < least ? least : tickInterval_);
  // Qt 6 picks the line or the page step itself while they are wide enough.
  if (lineStep() >= least && pageStep() >= least) return 0;
  return int(pageStep() > least ? pageStep() : least);
}

void QSlider::sync() {
  syncing_ = true;
  {
    const QSignalBlocker blocker(this);
    ::QAbstractSlider::setRange(minValue(), maxValue());
    ::QAbstractSlider::setSingleStep(lineStep());
    ::QAbstractSlider::setPageStep(pageStep());
    ::QAbstractSlider::setValue(value());
    ::QSlider::setTickInterval(qt6TickInterval());
  }
  syncing_ = false;
}

}  // namespace q3
#include "moc_q3slider.cpp"
