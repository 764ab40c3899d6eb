// AllocConsole: a terminal window for a process that has none.
//
// A process has a console when any of its standard descriptors is a terminal
// or it has a controlling terminal; then the call fails (ERROR_ACCESS_DENIED).
// Otherwise a pseudo-terminal is opened, an xterm on the display serves its
// master side, and descriptors 0, 1 and 2 are moved onto its slave side
// (after the C streams are flushed), unbuffered.
#pragma once

#include "winapi/base.h"

namespace win {

BOOL AllocConsole();

}  // namespace win
