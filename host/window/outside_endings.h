// What ends a run in the window from outside it: a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), caught
// so that the run ends through the host's own way out, and the X display's connection breaking.
#pragma once

#include "host/window/sdl_video_library.h"

namespace host {

// Catches the signals from now on; SDL's own catchers are kept off by the host (a hint).
void catch_end_signals();
// The signal that asked the run to end, 0 while none did.
int caught_end_signal();

// After a broken X connection Xlib would end the process at once; instead the run is told and ends as
// a closed window does. A display of another kind (Wayland) is left to SDL, which reports a quit.
void watch_display(const SdlVideoLibrary& sdl, SDL_Window* window);
bool display_lost();

}  // namespace host
