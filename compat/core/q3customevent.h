// q3::QCustomEvent: Qt 3's custom event, a Qt 6 event with one untyped data
// pointer. The type is a Qt 3 type (User and above are the same in Qt 6).
#pragma once

#include <QEvent>

namespace q3 {

class QCustomEvent : public QEvent {
 public:
  /// Called with the data when the event that holds it is destroyed, for
  /// holders that keep the data alive for the event.
  using DataRelease = void (*)(void* data);

  explicit QCustomEvent(int type, void* data = nullptr, DataRelease release = nullptr);
  /// A copy shares the data pointer but does not release it.
  QCustomEvent(const QCustomEvent& other);
  ~QCustomEvent() override;
  QCustomEvent& operator=(const QCustomEvent&) = delete;

  void* data() const { return data_; }
  /// How the data is released (null when the event does not hold it).
  DataRelease release() const { return release_; }
  /// Replaces the data; the previous data is released if it had a release.
  void setData(void* data, DataRelease release = nullptr);
  /// The event's Qt 3 type.
  int qt3Type() const;

  QEvent* clone() const override { return new QCustomEvent(*this); }

 private:
  void* data_;
  DataRelease release_;
};

}  // namespace q3
