// QAccel's item connections: an item's signal object joined to a Qt member
// directly, or to a Python callable or Python signal through a slot proxy.
#pragma once

#include "sip/sip.h"

#include "compat/widgets/q3accel.h"

namespace qtc {

/// connectItem and disconnectItem with the lock held: `member` null means
/// `receiver` is a callable. An item that does not exist gives false.
bool connectAccelItem(q3::QAccel* a, int id, PyObject* receiver, const char* member, bool connect);
bool connectAccelItem(q3::QAccel* a, int id, QObject* receiver, const char* member, bool connect);

}  // namespace qtc
