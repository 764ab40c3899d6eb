// q3::QProgressBar: Qt 3's progress bar over Qt 6's, inside a Qt 3 frame.
//
// Overview: Qt 3's model (total steps, progress -1 after reset) and its
// indicator text, which the virtual setIndicator fills; Qt 6 draws the bar
// and asks text(), which returns that indicator.
// Implementation: setProgress and setTotalSteps (virtual slots) update the
// Qt 6 range and value and call setIndicator on the bar's own string.
// Concurrency: GUI thread.
#pragma once

#include <QProgressBar>

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QProgressBar : public FrameBase<::QProgressBar> {
  Q_OBJECT

 public:
  explicit QProgressBar(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
  QProgressBar(int totalSteps, ::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

  int totalSteps() const { return total_; }
  int progress() const { return progress_; }
  const QString& progressString() const { return indicator_; }
  bool centerIndicator() const { return center_; }
  void setCenterIndicator(bool on);
  bool indicatorFollowsStyle() const { return followsStyle_; }
  void setIndicatorFollowsStyle(bool on) { followsStyle_ = on; }
  bool percentageVisible() const { return percentage_; }
  void setPercentageVisible(bool on);

  /// Qt 3 virtual function: fills `indicator` for the progress and total;
  /// true when it changed the text.
  virtual bool setIndicator(QString& indicator, int progress, int totalSteps);

  QString text() const override { return indicator_; }

 protected:
  /// Qt 6 draws the bar and its text; the Qt 3 frame and contents go over it.
  void paintEvent(QPaintEvent* e) override;

 public slots:
  virtual void setProgress(int progress);
  virtual void setTotalSteps(int totalSteps);
  void reset();

 private:
  void init(const char* name, unsigned flags, int total);
  void refresh();

  int total_ = 100;
  int progress_ = -1;
  QString indicator_;
  bool center_ = true;
  bool followsStyle_ = true;
  bool percentage_ = true;
};

}  // namespace q3
