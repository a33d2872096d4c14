#include "host/window/outside_endings.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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

bool lost = false;

extern "C" int ignore_lost_display(Display*) {
  return 0;
}

// Called inside SDL's reading of the connection. Returning lets the run go on to its end, while the
// connection's further calls fail quietly. Nothing may reach SDL's other connection to the display here
// (an event pushed into a wait of SDL's wakes it through that one, whose failure would end the process):
// the window waits on its own poll, and looks at the flag after every reading of events.
extern "C" void end_without_display(Display*, void*) {
  lost = true;
}

}  // namespace

EndSignals::EndSignals(const SdlVideoLibrary& sdl) : sdl_(sdl) {
  sigemptyset(&waited_);
  for (const int signal_number : std::array{SIGINT, SIGTERM, SIGHUP, SIGQUIT, stop_signal()})
    sigaddset(&waited_, signal_number);
  pthread_sigmask(SIG_BLOCK, &waited_, &mask_before_);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  started_ = pthread_create(&thread_, nullptr, &EndSignals::take_signals, this) == 0;
}

EndSignals::~EndSignals() {
  if (started_) {
    pthread_kill(thread_, stop_signal());
    pthread_join(thread_, nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
  if (wake_read_ >= 0) {
    ::close(wake_read_);
    ::close(wake_write_);
  }
}

void* EndSignals::take_signals(void* self) {
  auto& signals = *static_cast<EndSignals*>(self);
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals.waited_, &signal_number) != 0 || signal_number == stop_signal()) return nullptr;
    SDL_Event event{};
    event.type = end_signal_event;
    event.user.code = signal_number;
    signals.sdl_.push_event(&event);
    if (signals.wake_write_ >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t written =
          ::write(signals.wake_write_, &byte, 1);  // a full pipe wakes too
    }
  }
}

int watch_display(const SdlVideoLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!sdl.get_window_wm_info(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  // Xlib is SDL's copy, already loaded: the program itself links no X library.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return -1;
  using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetIoErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  using ConnectionNumber = int (*)(Display*);
  const auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto set_exit_handler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  const auto connection_number = reinterpret_cast<ConnectionNumber>(dlsym(xlib, "XConnectionNumber"));
  int fd = -1;
  // Without the exit handler (libX11 before 1.7) Xlib ends the process whatever the handler does.
  if (set_handler && set_exit_handler && connection_number) {
    set_handler(&ignore_lost_display);
    set_exit_handler(info.info.x11.display, &end_without_display, nullptr);
    fd = connection_number(info.info.x11.display);
  }
  dlclose(xlib);
  return fd;
}

bool display_lost() {
  return lost;
}

}  // namespace host
