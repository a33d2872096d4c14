#include "host/terminal/terminal_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/common/local_time.h"
#include "host/terminal/terminal_session.h"
#include "host/tty/terminal_capabilities.h"
#include "host/tty/terminal_guard.h"
#include "host/tty/user_terminal.h"
#include "pc/video_modes.h"

namespace host {

TerminalHost::TerminalHost(const Settings& settings) : settings_(settings) {}

int TerminalHost::run(const Program& program) {
  std::string error;
  std::optional<UserTerminal> tty = UserTerminal::open(
      settings_,
      "the program draws a whole screen: run it in a terminal such as xterm, or set PRANKS_HOST=headless",
      error);
  if (!tty) {
    std::fprintf(stderr, "terminal: %s\n", error.c_str());
    return 2;
  }
  TerminalGuard guard(tty->fd());
  if (!guard.ok()) {
    std::fprintf(stderr, "terminal: cannot read the settings of /dev/tty: %s\n", std::strerror(errno));
    return 2;
  }
  TerminalSession session(tty->fd(), guard, std::move(tty->capabilities));
  pc::Machine machine(session);
  if (settings_.no_color) {
    machine.adapter = pc::Adapter::mda;
    machine.set_video_mode(pc::monochrome_text_mode);  // the monochrome adapter's text has no colours
  }
  machine.set_time_of_day_at_power_on(local_time_of_day());

  if (const std::optional<pc::PowerOff> off = session.start(machine)) {
    session.finish();
    return off->exit_code;
  }
  int exit_code = 0;
  try {
    exit_code = program(machine);
  } catch (const pc::PowerOff& off) {
    exit_code = off.exit_code;
  }
  session.finish();
  return exit_code;
}

}  // namespace host
