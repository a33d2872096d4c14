// The window host: an SDL2 window that is the PC's VGA monitor. The picture is drawn from the machine's
// memories as the monitor shows it, at a 4:3 aspect with black bars, the largest whole scale that fits
// the desktop at first; F11 and Alt+Enter switch full screen; keys come in as BIOS keystrokes.
#pragma once

#include <functional>
#include <string>

#include "host/common/host.h"
#include "host/common/settings.h"
#include "host/window/sdl_video_library.h"

namespace host {

class WindowHost : public Host {
 public:
  // `program_name` titles the window and begins the message of a run that finds no display.
  explicit WindowHost(std::string program_name);

  // Runs the program on a machine whose clock is real time. Returns its exit code; 129 (as a hang-up)
  // when the window is closed or its display goes, 128 + the signal for SIGINT, SIGTERM, SIGHUP or
  // SIGQUIT; 2, with one line on stderr, when there is no display to open a window on, before anything
  // else happens.
  int run(const Program& program) override;

 private:
  std::string program_name_;
};

// Everything a window's run needs before its window opens: a display named in the environment, SDL2's
// video started on it, the ending signals taken (their wake descriptor goes to `run`). Where one is
// missing, one line "PROGRAM: no display: ..." and 2, before anything else happens. `refuse` says such a
// line for a window that cannot open. SDL's video stops after `run`, unless the display went away.
using NoDisplay = std::function<int(const std::string& why)>;
using VideoRun = std::function<int(const SdlVideoLibrary& sdl, int wake_fd, const NoDisplay& refuse)>;
int run_with_video(const std::string& program_name, const VideoRun& run);

}  // namespace host
