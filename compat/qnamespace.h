// The Qt 3 namespace class: in Qt 3 `Qt` is a class that the toolkit's
// classes derive from; it holds no data, only the enumeration constants.
#pragma once

namespace q3 {
class Qt {};
}  // namespace q3
