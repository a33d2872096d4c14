// What ends a run in the window from outside it: a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), and the X
// display's connection breaking. Each wakes the window's wait and ends the run through the host's own
// way out.
#pragma once

#include <pthread.h>
#include <signal.h>

#include "host/window/sdl_video_library.h"

namespace host {

// The user event that carries a signal: its code is the signal's number.
inline constexpr Uint32 end_signal_event = SDL_USEREVENT;

// While it lives, the ending signals are blocked in every thread the process starts and taken by a
// thread of its own, which pushes an end_signal_event and writes a byte to wake_fd() for a wait that
// polls it. Made before any other thread.
class EndSignals {
 public:
  explicit EndSignals(const SdlVideoLibrary& sdl);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Readable once a signal came (the reader takes the bytes); -1 when no pipe could be made.
  int wake_fd() const { return wake_read_; }

 private:
  static void* take_signals(void* self);

  const SdlVideoLibrary& sdl_;
  sigset_t waited_{};
  sigset_t mask_before_{};
  pthread_t thread_{};
  bool started_ = false;
  int wake_read_ = -1;
  int wake_write_ = -1;
};

// After a broken X connection Xlib would end the process at once; instead the run is told
// (display_lost()) and ends as a closed window ends it. Returns the connection's descriptor, for the
// window's own wait, or -1 for a display of another kind (Wayland), which is left to SDL.
int watch_display(const SdlVideoLibrary& sdl, SDL_Window* window);
// Whether the connection broke: then nothing more may be asked of it, not even to close the window,
// which waits for the display's answer for ever.
bool display_lost();

}  // namespace host
