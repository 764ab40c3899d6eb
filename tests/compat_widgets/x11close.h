// Sends a window the close request a window manager sends.
#pragma once
bool sendWindowManagerClose(unsigned long window);
