// The SDL window that shows the monitor's pictures: opened at the largest whole scale of the first
// picture that fits the desktop, each picture scaled to a 4:3 aspect with black bars, only the rows that
// changed sent to the display, at most one picture a display refresh, full screen on request; and the
// wait on the display's connection that the window's sessions sleep in.
#pragma once

#include <poll.h>

#include <optional>
#include <span>
#include <string>

#include "host/monitor/monitor.h"
#include "host/window/sdl_video_library.h"
#include "pc/time.h"

namespace host {

class MonitorWindow {
 public:
  // `wake_fd` becomes readable when something from outside asks the run to end (EndSignals).
  MonitorWindow(const SdlVideoLibrary& sdl, int wake_fd);
  ~MonitorWindow();
  MonitorWindow(const MonitorWindow&) = delete;
  MonitorWindow& operator=(const MonitorWindow&) = delete;

  // Opens the window, titled `title`, at the size that `first` takes; the reason when it cannot.
  std::optional<std::string> open(const MonitorPicture& first, const char* title);

  // Whether a new picture may be shown at `t`, or must wait for the next refresh.
  bool frame_due(pc::Nanos t) const { return t >= next_frame_time_; }
  pc::Nanos next_frame_time() const { return next_frame_time_; }
  // Shows `picture` where it differs from the one shown, which it takes; `picture` gets the old buffer.
  void show(MonitorPicture& picture, pc::Nanos t);
  // The window's own events (exposed, resized, closed: then window_closed() is thrown).
  void take_window_event(const SDL_WindowEvent& event);
  void toggle_full_screen();

  // Sleeps until the display, the wake descriptor or one of `more` has something, or `ms` pass; the
  // revents of `more` are set. Where SDL waits itself (no X connection), `more` is looked at every few
  // milliseconds.
  void sleep(int ms, std::span<pollfd> more = {});

 private:
  void present(int first_row, int last_row, bool whole_window);

  const SdlVideoLibrary& sdl_;
  int wake_fd_ = -1;
  int display_fd_ = -1;  // the X connection; -1 where SDL's own wait serves
  SDL_Window* window_ = nullptr;
  pc::Nanos frame_interval_ = std::chrono::nanoseconds(1'000'000'000 / 60);
  pc::Nanos next_frame_time_{};
  MonitorPicture shown_;  // what the window shows
};

// SDL waits in whole milliseconds; a wait rounds up, so it never returns before its deadline.
int wait_ms(pc::Nanos from, pc::Nanos until);

}  // namespace host
