#include "compat/widgets/q3rangecontrol.h"

#include <climits>

namespace q3 {

namespace {

/// Qt 3 keeps steps as magnitudes; the magnitude of INT_MIN is INT_MAX here.
int magnitude(int step) { return step >= 0 ? step : step == INT_MIN ? INT_MAX : -step; }

/// The value before the first change, one below the minimum (wrapping, as an
/// unsigned sum, so that INT_MIN gives INT_MAX instead of undefined behaviour).
int beforeFirst(int minValue) { return int(unsigned(minValue) - 1u); }

}  // namespace

QRangeControl::QRangeControl() : QRangeControl(0, 99, 1, 10, 0) {}

QRangeControl::QRangeControl(int minValue, int maxValue, int lineStep, int pageStep, int value)
    // A minimum above the maximum gives the empty range at the minimum, as setRange does.
    : min_(minValue),
      max_(maxValue < minValue ? minValue : maxValue),
      line_(magnitude(lineStep)),
      page_(magnitude(pageStep)),
      val_(0),
      prev_(beforeFirst(minValue)) {
  val_ = bound(value);
}

int QRangeControl::bound(int value) const { return value < min_ ? min_ : value > max_ ? max_ : value; }

int QRangeControl::boundSum(int value, long long delta) const {
  const long long v = static_cast<long long>(value) + delta;
  return v < min_ ? min_ : v > max_ ? max_ : int(v);
}

void QRangeControl::directSetValue(int value) {
  prev_ = val_;
  val_ = bound(value);
}

void QRangeControl::setValue(int value) {
  directSetValue(value);
  if (prev_ == val_) return;
  rangeControlChanged(ValueChanged);
  valueChange();
}

void QRangeControl::addPage() { setValue(boundSum(val_, page_)); }
void QRangeControl::subtractPage() { setValue(boundSum(val_, -static_cast<long long>(page_))); }
void QRangeControl::addLine() { setValue(boundSum(val_, line_)); }
void QRangeControl::subtractLine() { setValue(boundSum(val_, -static_cast<long long>(line_))); }

void QRangeControl::setRange(int minValue, int maxValue) {
  if (minValue > maxValue) maxValue = minValue;
  if (minValue == min_ && maxValue == max_) return;
  min_ = minValue;
  max_ = maxValue;
  const int bounded = bound(val_);
  const bool moved = bounded != val_;
  if (moved) {
    prev_ = val_;
    val_ = bounded;
  }
  rangeControlChanged(RangeChanged);
  rangeChange();
  if (moved) valueChange();
}

void QRangeControl::setMinValue(int minValue) { setRange(minValue, max_ < minValue ? minValue : max_); }

void QRangeControl::setMaxValue(int maxValue) { setRange(min_ > maxValue ? maxValue : min_, maxValue); }

void QRangeControl::setSteps(int lineStep, int pageStep) {
  if (lineStep == line_ && pageStep == page_) return;
  line_ = magnitude(lineStep);
  page_ = magnitude(pageStep);
  rangeControlChanged(StepsChanged);
  stepChange();
}

int QRangeControl::positionFromValue(int value, int span) const {
  if (span <= 0 || value < min_ || max_ <= min_) return 0;
  if (value > max_) return span;
  // Up to 2^32 values over up to 2^31 pixels: the product needs more than 64 bits.
  const unsigned __int128 range = static_cast<unsigned __int128>(static_cast<long long>(max_) - min_);
  const unsigned __int128 p = static_cast<unsigned __int128>(static_cast<long long>(value) - min_);
  return int((2 * p * unsigned(span) + range) / (2 * range));
}

int QRangeControl::valueFromPosition(int pos, int span) const {
  if (span <= 0 || pos <= 0) return min_;
  if (pos >= span) return max_;
  const unsigned __int128 range = static_cast<unsigned __int128>(static_cast<long long>(max_) - min_);
  const unsigned __int128 off = (2 * range * unsigned(pos) + unsigned(span)) / (2 * unsigned(span));
  return int(static_cast<long long>(min_) + static_cast<long long>(off));
}

void QRangeControl::valueChange() {}
void QRangeControl::rangeChange() {}
void QRangeControl::stepChange() {}

}  // namespace q3
