#include "compat/widgets/q3progressbar.h"

#include "compat/core/q3painter.h"

namespace q3 {

QProgressBar::QProgressBar(::QWidget* parent, const char* name, unsigned flags) : FrameBase<::QProgressBar>(parent) {
  init(name, flags, 100);
}

QProgressBar::QProgressBar(int totalSteps, ::QWidget* parent, const char* name, unsigned flags)
    : FrameBase<::QProgressBar>(parent) {
  init(name, flags, totalSteps);
}

void QProgressBar::init(const char* name, unsigned flags, int total) {
  initQt3(name, flags);
  FrameOps::setFrameStyle(Panel | Sunken);
  FrameOps::setLineWidth(1);
  total_ = total;
  setAlignment(Qt::AlignCenter);
  ::QProgressBar::setTextVisible(true);
  refresh();
}

void QProgressBar::refresh() {
  // Qt 6 draws a range of 0..0 as busy; Qt 3 drew an empty bar for no progress.
  ::QProgressBar::setRange(0, std::max(total_, 0));
  ::QProgressBar::setValue(progress_ < 0 ? 0 : std::min(progress_, std::max(total_, 0)));
  update();
}

bool QProgressBar::setIndicator(QString& indicator, int progress, int totalSteps) {
  if (totalSteps == 0) return false;
  QString s;
  if (progress >= 0 && percentage_) {
    // 64-bit so that progress values near the 32-bit limit give a sane percentage.
    const long long percent = static_cast<long long>(progress) * 100 / totalSteps;
    s = QString::number(percent) + QLatin1Char('%');
  }
  if (s == indicator) return false;
  indicator = s;
  return true;
}

void QProgressBar::setProgress(int progress) {
  // Qt 3 ignores a step past the total once the bar has started.
  if (progress == progress_ || (progress_ >= 0 && progress > total_)) return;
  progress_ = progress;
  setIndicator(indicator_, progress_, total_);
  refresh();
}

void QProgressBar::setTotalSteps(int totalSteps) {
  total_ = totalSteps;
  setIndicator(indicator_, progress_, total_);
  refresh();
}

void QProgressBar::reset() {
  progress_ = -1;
  setIndicator(indicator_, progress_, total_);
  refresh();
}

void QProgressBar::paintEvent(QPaintEvent* e) {
  ::QProgressBar::paintEvent(e);
  q3::QPainter p(this);
  paintFrame(&p);
}

void QProgressBar::setCenterIndicator(bool on) {
  center_ = on;
  setAlignment(on ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
}

void QProgressBar::setPercentageVisible(bool on) {
  percentage_ = on;
  setIndicator(indicator_, progress_, total_);
  update();
}

}  // namespace q3
#include "moc_q3progressbar.cpp"
