#include "host/terminal/terminal_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "host/common/display_on_demand.h"
#include "host/common/local_time.h"
#include "host/terminal/terminal_session.h"
#include "host/tty/terminal_capabilities.h"
#include "host/tty/terminal_guard.h"
#include "host/tty/user_terminal.h"
#include "pc/video_modes.h"

namespace host {

TerminalHost::TerminalHost(const Settings& settings, std::string program_name)
    : settings_(settings), program_name_(std::move(program_name)) {}

int TerminalHost::run(const Program& program) {
  std::optional<UserTerminal> tty;
  std::optional<TerminalGuard> guard;
  std::optional<TerminalSession> session;
  pc::Machine* running = nullptr;
  DisplayOnDemand clock([&](DisplayOnDemand::Need,
                            std::chrono::steady_clock::time_point epoch) -> pc::Clock& {
    // Said at once, with the terminal untouched; the run then ends without another word.
    const auto fail = [&](const std::string& message) {
      std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), message.c_str());
      return pc::PowerOff(2);
    };
    std::string error;
    std::optional<UserTerminal> opened = UserTerminal::open(
        settings_,
        "the program draws a whole screen: run it in a terminal such as xterm, or set PRANKS_HOST=headless",
        error);
    if (!opened) throw fail(error);
    tty.emplace(std::move(*opened));
    guard.emplace(tty->fd());
    if (!guard->ok())
      throw fail(std::string("cannot read the settings of /dev/tty: ") + std::strerror(errno));
    session.emplace(tty->fd(), *guard, std::move(tty->capabilities), epoch);
    if (const std::optional<pc::PowerOff> off = session->start(*running)) throw *off;
    return *session;
  });
  pc::Machine machine(clock);
  running = &machine;
  clock.watch(machine);
  if (settings_.no_color) {
    machine.adapter = pc::Adapter::mda;
    machine.set_video_mode(pc::monochrome_text_mode);  // the monochrome adapter's text has no colours
    machine.settle_display();
  }
  machine.set_time_of_day_at_power_on(local_time_of_day());

  int exit_code = 0;
  bool switched_off = false;
  try {
    exit_code = program(machine);
  } catch (const pc::PowerOff& off) {
    exit_code = off.exit_code;  // its words are said by whoever started the program
    switched_off = true;
  }
  // A screen drawn without a wait after it is still shown: it stays when the program has gone.
  if (!switched_off && !clock.taken() && machine.display_used()) {
    try {
      clock.take();
    } catch (const pc::PowerOff& off) {
      exit_code = off.exit_code;
    }
  }
  if (session) session->finish();
  return exit_code;
}

}  // namespace host
