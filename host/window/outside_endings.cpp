#include "host/window/outside_endings.h"

#include <dlfcn.h>

// The X11 part of SDL's window information, which the distributions' SDL2 has built in.
#define SDL_VIDEO_DRIVER_X11 1
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>

namespace host {

namespace {

// The signal that ends the signal thread itself, blocked with the others.
int stop_signal() {
  return SIGRTMIN;
}

decltype(&SDL_PushEvent) push_after_display_lost = nullptr;
bool lost = false;

extern "C" int ignore_lost_display(Display*) {
  return 0;
}

// Called inside SDL's reading of the connection: the pushed event ends its wait, and returning lets
// the run go on to its end, while the connection's further calls fail quietly.
extern "C" void end_without_display(Display*, void*) {
  if (lost || push_after_display_lost == nullptr) return;
  lost = true;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push_after_display_lost(&quit);
}

}  // namespace

EndSignals::EndSignals(const SdlVideoLibrary& sdl) : sdl_(sdl) {
  sigemptyset(&waited_);
  for (const int signal_number : std::array{SIGINT, SIGTERM, SIGHUP, SIGQUIT, stop_signal()})
    sigaddset(&waited_, signal_number);
  pthread_sigmask(SIG_BLOCK, &waited_, &mask_before_);
  started_ = pthread_create(&thread_, nullptr, &EndSignals::take_signals, this) == 0;
}

EndSignals::~EndSignals() {
  if (started_) {
    pthread_kill(thread_, stop_signal());
    pthread_join(thread_, nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

void* EndSignals::take_signals(void* self) {
  auto& signals = *static_cast<EndSignals*>(self);
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals.waited_, &signal_number) != 0 || signal_number == stop_signal()) return nullptr;
    SDL_Event event{};
    event.type = end_signal_event;
    event.user.code = signal_number;
    signals.sdl_.push_event(&event);  // SDL wakes a wait in another thread for a pushed event
  }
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
  const auto set_exit_handler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  // Without the exit handler (libX11 before 1.7) Xlib ends the process whatever the handler does.
  if (set_handler && set_exit_handler) {
    push_after_display_lost = sdl.push_event;
    set_handler(&ignore_lost_display);
    set_exit_handler(info.info.x11.display, &end_without_display, nullptr);
  }
  dlclose(xlib);
}

bool display_lost() {
  return lost;
}

}  // namespace host
