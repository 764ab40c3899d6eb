// q3::QCustomEvent (see the header).
#include "compat/core/q3customevent.h"

#include "compat/qt3constants.h"

namespace q3 {

namespace {
QEvent::Type qt6Type(int qt3) {
  const int t = eventTypeToQt6(qt3);
  return QEvent::Type(t == NotDelivered ? qt3 : t);
}
}  // namespace

QCustomEvent::QCustomEvent(int type, void* data, DataRelease release)
    : QEvent(qt6Type(type)), data_(data), release_(release) {}

QCustomEvent::QCustomEvent(const QCustomEvent& other) : QEvent(other), data_(other.data_), release_(nullptr) {}

QCustomEvent::~QCustomEvent() {
  if (release_) release_(data_);
}

void QCustomEvent::setData(void* data, DataRelease release) {
  if (release_) release_(data_);
  data_ = data;
  release_ = release;
}

int QCustomEvent::qt3Type() const {
  const int t = eventTypeFromQt6(type());
  return t == NotDelivered ? int(type()) : t;
}

}  // namespace q3
