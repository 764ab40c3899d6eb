// q3::QSlider: Qt 3's slider over Qt 6's, with Qt 3's range control.
//
// Overview: the range control (q3::QRangeControl) holds value, range and
// steps; Qt 6's slider draws them and takes the mouse, keys and wheel. Each
// user action reaches Qt 3's code as Qt 3 ran it: line and page steps through
// the range control, a drag and Home/End through the virtual setValue.
// valueChanged is emitted from valueChange, so an override that skips it
// emits nothing; sliderPressed, sliderMoved and sliderReleased are Qt 6's.
// Keys are Qt 3's, the same in both orientations: Left and Up take a line
// off, Right and Down add one, Prior (PageUp) takes a page off and Next
// (PageDown) adds one, Home and End go to the ends through setValue.
// Implementation: Qt 6 reports each action (actionTriggered) before it takes
// the new value; compat runs the Qt 3 step and copies the range control back
// to Qt 6 with Qt 6's signals blocked, so Qt 6's own value change that follows
// finds nothing to change. Vertical sliders have their minimum at the top, as
// in Qt 3. Tick marks are never drawn closer than the range allows (about a
// thousand over the whole range), so a wide range with a small interval does
// not keep Qt 6 drawing billions of marks.
// Concurrency: GUI thread.
#pragma once

#include <QSlider>

#include "compat/widgets/q3rangecontrol.h"
#include "compat/q3widgetops.h"

namespace q3 {

class QSlider : public WidgetBase<::QSlider>, public QRangeControl {
  Q_OBJECT

 public:
  enum TickSetting { NoMarks = 0, Above = 1, Left = Above, Below = 2, Right = Below, Both = 3 };

  /// Orientations are Qt 3 values.
  explicit QSlider(::QWidget* parent, const char* name = nullptr);
  QSlider(int orientation, ::QWidget* parent, const char* name = nullptr);
  QSlider(int minValue, int maxValue, int pageStep, int value, int orientation, ::QWidget* parent,
          const char* name = nullptr);

  using QRangeControl::maxValue;
  using QRangeControl::minValue;
  using QRangeControl::pageStep;
  using QRangeControl::setMaxValue;
  using QRangeControl::setMinValue;
  using QRangeControl::setRange;
  using QRangeControl::value;
  using WidgetOps::setPalette;

  int orientation() const;
  int tickmarks() const { return ticks_; }
  int tickInterval() const { return tickInterval_; }
  bool tracking() const { return hasTracking(); }
  void setLineStep(int step) { setSteps(step, pageStep()); }
  void setPageStep(int step) { setSteps(lineStep(), step); }

  // Qt 3 virtual functions.
  virtual void setOrientation(int orientation);
  virtual void setTickmarks(int setting);
  virtual void setTickInterval(int interval);
  virtual void setTracking(bool on);
  void valueChange() override;
  void rangeChange() override;

 public slots:
  virtual void setValue(int value);
  /// Qt 3's step slots move a page, not a line.
  void addStep() { addPage(); }
  void subtractStep() { subtractPage(); }

 signals:
  void valueChanged(int value);

 protected:
  void rangeControlChanged(Change) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void init(const char* name, int orientation);
  void userAction(int action);
  /// Copies the range control to Qt 6 without its signals.
  void sync();
  int qt6TickInterval() const;

  int ticks_ = NoMarks;
  int tickInterval_ = 0;
  bool syncing_ = false;
};

}  // namespace q3
