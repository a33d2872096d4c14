#include "host/window/outside_endings.h"

#include <dlfcn.h>
#include <signal.h>

#include <X11/Xlib.h>

#include <array>

namespace host {

namespace {

volatile sig_atomic_t end_signal = 0;
volatile sig_atomic_t lost = 0;

extern "C" void note_end_signal(int signal_number) {
  end_signal = signal_number;
}

extern "C" int note_lost_display(Display*) {
  lost = 1;
  return 0;
}

// Returning lets the program go on to its own end; the connection's further calls fail quietly.
extern "C" void keep_running_without_display(Display*, void*) {
  lost = 1;
}

}  // namespace

void catch_end_signals() {
  struct sigaction action {};
  action.sa_handler = &note_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in SDL returns at the signal
  for (const int signal_number : std::array{SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
}

int caught_end_signal() {
  return end_signal;
}

void watch_display(const SdlVideoLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!sdl.get_window_wm_info(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Xlib is SDL's copy, already loaded: the program itself links no X library.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetIoErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  const auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto set_exit_handler = reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  // Without the exit handler (libX11 before 1.7) Xlib ends the process after the handler whatever it does.
  if (set_handler && set_exit_handler) {
    set_handler(&note_lost_display);
    set_exit_handler(info.info.x11.display, &keep_running_without_display, nullptr);
  }
  dlclose(xlib);
}

bool display_lost() {
  return lost != 0;
}

}  // namespace host
