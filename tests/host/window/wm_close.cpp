/*
 * Plays the window manager over its own X connection, sending the window a WM_PROTOCOLS client
 * message.
 */
#include "tests/host/window/wm_close.h"

#include <X11/Xlib.h>

namespace testing_support {

bool send_wm_delete_window(const std::string& window_id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // Throws on an empty id, so callers check for one first.
  const Window window = std::stoul(window_id);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  // Closing also flushes the queued event to the server.
  XCloseDisplay(display);
  return sent;
}

}  // namespace testing_support
