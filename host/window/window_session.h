// One run of a program in a window: the machine's clock in real time, whose waits read the window's
// events (keys, closing, resizing), run the timer and draw the monitor's picture. A wait sleeps (on the
// X connection, else in SDL) until an event, the end of the wait, the next timer tick that a program's
// tick handler needs, the next blink change of a screen that blinks, or the next frame of a picture held
// back by the pace.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/monitor/monitor.h"
#include "host/window/monitor_window.h"
#include "host/window/sdl_video_library.h"
#include "host/window/window_keys.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class WindowSession final : public pc::Clock {
 public:
  // `wake_fd` becomes readable when something from outside asks the run to end (EndSignals).
  WindowSession(const SdlVideoLibrary& sdl, int wake_fd);
  ~WindowSession() override;
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  pc::Nanos now() override;
  void wait_until(pc::Nanos t) override;
  void wait_for_key() override;

  // Opens the window for the machine's first picture, titled `title`; the reason when it cannot.
  std::optional<std::string> open(pc::Machine& machine, const char* title);

 private:
  void service(std::optional<pc::Nanos> deadline);
  void take(const SDL_Event& event);
  // Draws the picture where it changed; whether a frame is still to come (the pace held it back).
  bool render();

  const SdlVideoLibrary& sdl_;
  MonitorWindow window_;
  pc::Machine* machine_ = nullptr;
  std::chrono::steady_clock::time_point power_on_ = std::chrono::steady_clock::now();
  KeyTranslator keys_;
  MonitorPicture drawn_;  // the picture drawn last, to compare with the one shown
  BlinkPhase shown_phase_;
  bool stale_ = true;  // the machine may have changed since the picture was drawn
  std::uint32_t ticks_seen_ = 0;
};

// The way a run in the window ends when the window closes or its display goes: as a terminal's hang-up
// ends a program in a terminal.
pc::PowerOff window_closed();

}  // namespace host
