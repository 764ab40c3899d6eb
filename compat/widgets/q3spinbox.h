// q3::QSpinBox: Qt 3's spin box over Qt 6's, with Qt 3's range control.
//
// Overview: the range control (q3::QRangeControl) holds the value, range and
// line step; Qt 6's spin box draws them and takes the user's input. Qt 6's
// own calls reach the Qt 3 virtual functions: its text for a value asks
// mapValueToText, the arrows, keys and wheel (stepBy) call stepUp and
// stepDown, a typed value that Qt 6 takes calls setValue. valueChanged is
// emitted from valueChange, so an override that skips it emits nothing.
// Implementation: every change of the range control is copied to Qt 6 (value,
// range, step) with Qt 6's signals blocked before the virtual function runs,
// and again after a value from Qt 6 went through setValue, so an override
// that refuses a value leaves Qt 6 showing the one the range control holds.
// The editor is a q3::QLineEdit without a frame, as Qt 3's was.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>
#include <QSpinBox>

#include "compat/q3wholepointer.h"
#include "compat/widgets/q3lineedit.h"
#include "compat/widgets/q3rangecontrol.h"
#include "compat/q3widgetops.h"

namespace q3 {

class QSpinBox : public WidgetBase<::QSpinBox>, public QRangeControl {
  Q_OBJECT

 public:
  explicit QSpinBox(::QWidget* parent = nullptr, const char* name = nullptr);
  QSpinBox(int minValue, int maxValue, int step = 1, ::QWidget* parent = nullptr, const char* name = nullptr);

  using QRangeControl::maxValue;
  using QRangeControl::minValue;
  using QRangeControl::setMaxValue;
  using QRangeControl::setMinValue;
  using QRangeControl::setRange;
  using QRangeControl::value;
  using WidgetOps::setEnabled;

  /// The editor's text, prefix and suffix included.
  QString text() const;
  /// The text without prefix, suffix and surrounding blanks.
  QString cleanText() const;
  QString currentValueText();
  void setLineStep(int step);
  /// The editor, Qt 3's line edit (protected in Qt 3).
  q3::QLineEdit* editor() const { return editor_; }

  // Qt 3 virtual functions.
  virtual QString mapValueToText(int value);
  /// The value the editor's text gives; *ok tells whether it gives one.
  virtual int mapTextToValue(bool* ok);
  virtual void setSpecialValueText(const QString& text);
  virtual void setWrapping(bool on);
  Q_SLOT virtual void setPrefix(const QString& text);
  Q_SLOT virtual void setSuffix(const QString& text);
  void valueChange() override;
  void rangeChange() override;
  /// Qt 3's filter on the editor: the arrow keys step, Return takes the text.
  bool eventFilter(QObject* watched, QEvent* e) override;

 public slots:
  virtual void setValue(int value);
  virtual void stepUp();
  virtual void stepDown();
  virtual void selectAll();

 signals:
  void valueChanged(int value);
  void valueChanged(const QString& text);

 protected:
  virtual void interpretText();
  virtual void updateDisplay();

  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  void stepBy(int steps) override;
  void rangeControlChanged(Change) override;
  /// Qt 3's spin box steps only on the arrow keys: the page keys pass on
  /// to the parent, unhandled.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void init(const char* name);
  /// Copies the range control to Qt 6 without its signals.
  void sync();

  WholePointer<q3::QLineEdit> editor_;
  bool syncing_ = false;
  bool edited_ = false;
};

}  // namespace q3
