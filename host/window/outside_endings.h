// What ends a run in the window from outside it: a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), and the X
// display's connection breaking. Each becomes an SDL event, so that the wait in SDL wakes for it and the
// run ends through the host's own way out.
#pragma once

#include <pthread.h>
#include <signal.h>

#include "host/window/sdl_video_library.h"

namespace host {

// The user event that carries a signal: its code is the signal's number.
inline constexpr Uint32 end_signal_event = SDL_USEREVENT;

// While it lives, the ending signals are blocked in every thread the process starts and taken by a
// thread of its own, which pushes an end_signal_event. Made before any other thread.
class EndSignals {
 public:
  explicit EndSignals(const SdlVideoLibrary& sdl);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  static void* take_signals(void* self);

  const SdlVideoLibrary& sdl_;
  sigset_t waited_{};
  sigset_t mask_before_{};
  pthread_t thread_{};
  bool started_ = false;
};

// After a broken X connection Xlib would end the process at once; instead an SDL_QUIT is pushed and the
// run ends as a closed window ends it. A display of another kind (Wayland) is left to SDL's own quit.
void watch_display(const SdlVideoLibrary& sdl, SDL_Window* window);
// Whether the connection broke: then nothing more may be asked of it, not even to close the window,
// which waits for the display's answer for ever.
bool display_lost();

}  // namespace host
