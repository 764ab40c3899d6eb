// q3::QMovie (see the header).
#include "compat/core/q3movie.h"

#include <QPainter>

namespace q3 {

QMovie::QMovie() : d_(std::make_shared<Data>()) {}

QMovie::QMovie(int) : QMovie() {}

QMovie::QMovie(const QString& fileName, int) : QMovie() {
  d_->movie.setFileName(fileName);
  d_->movie.start();
}

const QPixmap& QMovie::framePixmap() const {
  QPixmap frame = d_->movie.currentPixmap();
  if (d_->background.isValid() && !frame.isNull()) {
    QPixmap composed(frame.size());
    composed.fill(d_->background);
    ::QPainter p(&composed);
    p.drawPixmap(0, 0, frame);
    p.end();
    frame = composed;
  }
  d_->frame = frame;
  return d_->frame;
}

void QMovie::step(int frames) {
  ::QMovie& m = d_->movie;
  if (!m.isValid()) return;  // Qt 6 "steps" a movie without data for ever
  if (m.state() == ::QMovie::NotRunning) m.start();
  m.setPaused(true);
  // A movie that loops for ever comes back to the same frame every
  // frameCount() steps: step only the remainder.
  if (m.loopCount() < 0 && m.frameCount() > 0) frames %= m.frameCount();
  for (int i = 0; i < frames; ++i)
    if (!m.jumpToNextFrame()) break;
}

void QMovie::restart() {
  ::QMovie& m = d_->movie;
  const bool wasPaused = m.state() == ::QMovie::Paused;
  m.stop();
  m.start();
  if (wasPaused) m.setPaused(true);
}

}  // namespace q3
