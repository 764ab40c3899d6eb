// q3::QPaintDeviceMetrics (see the header).
#include "compat/core/q3paintdevicemetrics.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace q3 {

namespace {
// QPaintDevice::metric is protected; a device answers through its public
// accessors, which call it.
int ask(const QPaintDevice* d, QPaintDevice::PaintDeviceMetric m) {
  switch (m) {
    case QPaintDevice::PdmWidth: return d->width();
    case QPaintDevice::PdmHeight: return d->height();
    case QPaintDevice::PdmWidthMM: return d->widthMM();
    case QPaintDevice::PdmHeightMM: return d->heightMM();
    case QPaintDevice::PdmDpiX: return d->logicalDpiX();
    case QPaintDevice::PdmDpiY: return d->logicalDpiY();
    case QPaintDevice::PdmNumColors: return d->colorCount();
    case QPaintDevice::PdmDepth: return d->depth();
    default: return 0;
  }
}

// Every metrics object, so that a device that goes can be forgotten (under
// its own lock: a program may measure a pixmap on any thread).
std::mutex metricsLock;
std::vector<QPaintDeviceMetrics*>& allMetrics() {
  static std::vector<QPaintDeviceMetrics*> all;
  return all;
}
}  // namespace

QPaintDeviceMetrics::QPaintDeviceMetrics(const QPaintDevice* device) : device_(device) {
  if (device && device->devType() == QInternal::Widget) {
    isWidget_ = true;
    widget_ = static_cast<const ::QWidget*>(device);
  }
  std::lock_guard<std::mutex> hold(metricsLock);
  allMetrics().push_back(this);
}

QPaintDeviceMetrics::QPaintDeviceMetrics(const QPaintDeviceMetrics& other)
    : device_(other.device_), widget_(other.widget_), isWidget_(other.isWidget_) {
  std::lock_guard<std::mutex> hold(metricsLock);
  allMetrics().push_back(this);
}

QPaintDeviceMetrics& QPaintDeviceMetrics::operator=(const QPaintDeviceMetrics& other) {
  device_ = other.device_;
  widget_ = other.widget_;
  isWidget_ = other.isWidget_;
  return *this;
}

QPaintDeviceMetrics::~QPaintDeviceMetrics() {
  std::lock_guard<std::mutex> hold(metricsLock);
  auto& all = allMetrics();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void QPaintDeviceMetrics::deviceGoing(const QPaintDevice* device) {
  std::lock_guard<std::mutex> hold(metricsLock);
  for (QPaintDeviceMetrics* m : allMetrics())
    if (m->device_ == device) m->device_ = nullptr;
}

bool QPaintDeviceMetrics::isValid() const { return device_ && (!isWidget_ || widget_); }

int QPaintDeviceMetrics::metric(QPaintDevice::PaintDeviceMetric m) const { return isValid() ? ask(device_, m) : 0; }

}  // namespace q3
