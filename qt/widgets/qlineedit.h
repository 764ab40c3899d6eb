// What the line edit wrapper needs beyond its description.
#pragma once

#include <QLineEdit>

#include <algorithm>

namespace qtc {

/// A cursor move of `steps` characters, as many as can make a difference:
/// Qt moves one position per step, so a count at the 32-bit limits would
/// loop for seconds (and Qt negates a backward count, which INT_MIN
/// overflows). A move past either end stops there, as before.
inline int cursorSteps(const ::QLineEdit* e, int steps) {
  const int most = int(std::max(e->text().size(), e->displayText().size()));
  return std::clamp(steps, -most, most);
}

}  // namespace qtc
