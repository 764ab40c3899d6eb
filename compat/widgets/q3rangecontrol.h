// q3::QRangeControl: Qt 3's range and value (minimum, maximum, line and page
// steps, current value), the second base of spin boxes and sliders.
//
// Overview: a plain class (no QObject) with Qt 3's rules: setValue clamps and
// calls the virtual valueChange when the value moved, setRange calls
// rangeChange (and valueChange when the value had to move), setSteps calls
// stepChange. A widget built over it keeps its Qt 6 twin in line through
// rangeControlChanged, which runs before the virtual function whatever an
// override of that function does, so the Qt 6 widget never clamps to a range
// or shows a value the range control does not hold.
// Implementation: every sum is formed in 64 bits and brought back into the
// range, so steps at the 32-bit limits neither overflow nor wrap.
// Concurrency: as the widget it belongs to (GUI thread).
#pragma once

namespace q3 {

class QRangeControl {
 public:
  QRangeControl();
  QRangeControl(int minValue, int maxValue, int lineStep, int pageStep, int value);
  virtual ~QRangeControl() = default;

  int value() const { return val_; }
  void setValue(int value);
  void addPage();
  void subtractPage();
  void addLine();
  void subtractLine();

  int minValue() const { return min_; }
  int maxValue() const { return max_; }
  void setRange(int minValue, int maxValue);
  void setMinValue(int minValue);
  void setMaxValue(int maxValue);

  int lineStep() const { return line_; }
  int pageStep() const { return page_; }
  void setSteps(int lineStep, int pageStep);

  int bound(int value) const;
  /// `value` plus `delta`, formed without overflow and kept within the range.
  int boundSum(int value, long long delta) const;

  /// The pixel position of `value` in `span` pixels, and back.
  int positionFromValue(int value, int span) const;
  int valueFromPosition(int pos, int span) const;

  // Qt 3 virtual functions (protected in Qt 3).
  virtual void valueChange();
  virtual void rangeChange();
  virtual void stepChange();

 protected:
  int prevValue() const { return prev_; }
  /// Sets the value without valueChange (Qt 3's directSetValue).
  void directSetValue(int value);

  enum Change { ValueChanged, RangeChanged, StepsChanged };
  /// The range control changed: a widget brings its Qt 6 side in line here,
  /// before the Qt 3 virtual function runs.
  virtual void rangeControlChanged(Change) {}

 private:
  int min_, max_, line_, page_, val_, prev_;
};

}  // namespace q3
