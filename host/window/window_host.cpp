#include "host/window/window_host.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/common/local_time.h"
#include "host/window/outside_endings.h"
#include "host/window/sdl_video_library.h"
#include "host/window/window_session.h"

namespace host {

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Why no window can open, before SDL is loaded: a desktop names its display in the environment. A video
// driver chosen by hand (SDL_VIDEODRIVER) is left for SDL to try.
std::optional<std::string> missing_display() {
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return std::nullopt;
  return std::string(
      "neither DISPLAY nor WAYLAND_DISPLAY is set; run it on a desktop, or set PRANKS_HOST=terminal");
}

// The drivers of the displays the environment names, so that a display that is not there is refused
// instead of SDL trying the console's (KMS/DRM) or a virtual one; empty where SDL_VIDEODRIVER chose.
std::string named_drivers() {
  if (set("SDL_VIDEODRIVER")) return "";
  if (set("WAYLAND_DISPLAY") && set("DISPLAY")) return "wayland,x11";
  return set("WAYLAND_DISPLAY") ? "wayland" : "x11";
}

}  // namespace

WindowHost::WindowHost(std::string program_name) : program_name_(std::move(program_name)) {}

int run_with_video(const std::string& program_name, const VideoRun& run) {
  const NoDisplay no_display = [&](const std::string& why) {
    std::fprintf(stderr, "%s: no display: %s\n", program_name.c_str(), why.c_str());
    return 2;
  };
  if (const auto missing = missing_display()) return no_display(*missing);
  std::string error;
  const SdlVideoLibrary* sdl = load_sdl_video(error);
  if (sdl == nullptr) return no_display(error);
  // The run ends on a signal through the host's own way out, not through SDL's quit event; the window
  // does not keep the desktop's screen saver away, since it mostly shows a still screen.
  sdl->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->set_hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's pixels go to the display as they are (X11's shared memory images): backing them with an
  // OpenGL texture would load a GL driver, its threads and its memory to copy one picture a frame.
  sdl->set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (const std::string drivers = named_drivers(); !drivers.empty())
    sdl->set_hint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  // Before SDL starts a thread of its own, so that every thread the run makes leaves the signals to it.
  const EndSignals signals(*sdl);
  if (sdl->init_sub_system(SDL_INIT_VIDEO) != 0)
    return no_display(std::string("SDL cannot open the display: ") + sdl->get_error());
  const int exit_code = run(*sdl, signals.wake_fd(), no_display);
  if (!display_lost()) sdl->quit_sub_system(SDL_INIT_VIDEO);
  return exit_code;
}

int WindowHost::run(const Program& program) {
  return run_with_video(program_name_, [&](const SdlVideoLibrary& sdl, int wake_fd, const NoDisplay& refuse) {
    WindowSession session(sdl, wake_fd);
    pc::Machine machine(session);
    machine.set_time_of_day_at_power_on(local_time_of_day());
    if (const auto failure = session.open(machine, program_name_.c_str())) return refuse(*failure);
    try {
      return program(machine);
    } catch (const pc::PowerOff& off) {
      return off.exit_code;
    }
  });
}

}  // namespace host
