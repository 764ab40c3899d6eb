// q3::PaintDevice: Qt 3's bare paint device, made with device flags only.
//
// Qt 3 let a program make a QPaintDevice of its own from its protected
// constructor. Qt 6's is abstract (it needs a paint engine), so this one
// keeps the flags and has no engine: a painter refuses to begin on it
// instead of drawing into nothing. It is not named QPaintDevice so that
// compat code keeps meaning Qt 6's class by that name.
#pragma once

#include <QPaintDevice>

namespace q3 {

class PaintDevice : public ::QPaintDevice {
 public:
  explicit PaintDevice(int devFlags) : flags_(devFlags) {}

  /// Qt 3's device flags, as given.
  int devFlags() const { return flags_; }
  ::QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric m) const override;

 private:
  int flags_;
};

}  // namespace q3
