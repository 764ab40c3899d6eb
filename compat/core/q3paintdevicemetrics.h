// q3::QPaintDeviceMetrics: the size and resolution of a paint device, asked
// afresh on every call. A widget device is watched, so that asking after
// the widget died answers 0 instead of reading freed memory; other devices
// (pixmaps, printers) tell the metrics made on them before they go
// (`deviceGoing`), with the same effect.
// Concurrency: the list of metrics objects has its own lock.
#pragma once

#include <QPaintDevice>
#include <QPointer>
#include <QWidget>

namespace q3 {

class QPaintDeviceMetrics {
 public:
  explicit QPaintDeviceMetrics(const QPaintDevice* device);
  QPaintDeviceMetrics(const QPaintDeviceMetrics& other);
  QPaintDeviceMetrics& operator=(const QPaintDeviceMetrics& other);
  ~QPaintDeviceMetrics();

  /// `device` is about to be destroyed: the metrics made on it lose it.
  static void deviceGoing(const QPaintDevice* device);

  /// False for no device, or for a widget that has been deleted.
  bool isValid() const;
  int width() const { return metric(QPaintDevice::PdmWidth); }
  int height() const { return metric(QPaintDevice::PdmHeight); }
  int widthMM() const { return metric(QPaintDevice::PdmWidthMM); }
  int heightMM() const { return metric(QPaintDevice::PdmHeightMM); }
  int logicalDpiX() const { return metric(QPaintDevice::PdmDpiX); }
  int logicalDpiY() const { return metric(QPaintDevice::PdmDpiY); }
  int numColors() const { return metric(QPaintDevice::PdmNumColors); }
  int depth() const { return metric(QPaintDevice::PdmDepth); }

 private:
  int metric(QPaintDevice::PaintDeviceMetric m) const;

  const QPaintDevice* device_;
  QPointer<const ::QWidget> widget_;
  bool isWidget_ = false;
};

}  // namespace q3
