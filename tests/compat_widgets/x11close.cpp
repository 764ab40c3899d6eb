// Sends a window the close request a window manager sends (WM_DELETE_WINDOW),
// kept apart because the X11 headers define names that clash with Qt's.
#include <X11/Xlib.h>

#include "x11close.h"

bool sendWindowManagerClose(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
  XCloseDisplay(d);
  return sent;
}
