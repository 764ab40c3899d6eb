// q3::QMovie: Qt 3's movie, an explicitly shared handle on a Qt 6 QMovie.
//
// Overview: Qt 3 movies are values whose copies share one animation; Qt 6's
// QMovie is a QObject. A q3::QMovie holds a shared pointer to the Qt 6
// movie, which plays from construction on, as Qt 3's did.
// Life cycle: the Qt 6 movie lives while any copy does.
// Concurrency: GUI thread.
#pragma once

#include <QColor>
#include <QMovie>
#include <QPixmap>

#include <memory>

namespace q3 {

class QMovie {
 public:
  /// A movie without data.
  QMovie();
  /// Qt 3's buffer size is a detail of its decoder; kept for the API only.
  explicit QMovie(int bufferSize);
  explicit QMovie(const QString& fileName, int bufferSize = 1024);
  QMovie(const QMovie&) = default;
  QMovie& operator=(const QMovie&) = default;

  bool isNull() const { return !d_->movie.isValid(); }
  /// The shared Qt 6 movie.
  ::QMovie* movie() const { return &d_->movie; }

  void setBackgroundColor(const QColor& c) { d_->background = c; }
  const QColor& backgroundColor() const { return d_->background; }
  /// The current frame, kept inside the shared movie data.
  const QPixmap& framePixmap() const;
  int frameNumber() const { return d_->movie.currentFrameNumber(); }
  int steps() const { return d_->movie.frameCount(); }
  bool paused() const { return d_->movie.state() == ::QMovie::Paused; }
  bool finished() const { return d_->movie.state() == ::QMovie::NotRunning; }
  bool running() const { return d_->movie.state() == ::QMovie::Running; }
  void pause() { d_->movie.setPaused(true); }
  void unpause() { d_->movie.setPaused(false); }
  /// Shows the next frame and stays paused.
  void step() { step(1); }
  void step(int frames);
  void restart();
  int speed() const { return d_->movie.speed(); }
  void setSpeed(int percent) { d_->movie.setSpeed(percent); }

  bool operator==(const QMovie& other) const { return d_ == other.d_; }

 private:
  struct Data {
    ::QMovie movie;
    QColor background;
    QPixmap frame;
  };
  std::shared_ptr<Data> d_;
};

}  // namespace q3
