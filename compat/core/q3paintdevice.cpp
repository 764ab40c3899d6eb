// q3::PaintDevice (see the header).
#include "compat/core/q3paintdevice.h"

namespace q3 {

int PaintDevice::metric(PaintDeviceMetric m) const {
  // No surface: no size, but the screen's usual resolution, so that code
  // dividing by the resolution does not divide by zero.
  switch (m) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
  }
}

}  // namespace q3
