#include "host/pty/pty_host.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/common/display_on_demand.h"
#include "host/common/local_time.h"
#include "host/pty/pty_session.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/tty/terminal_capabilities.h"
#include "host/tty/terminal_guard.h"
#include "host/tty/user_terminal.h"

namespace host {

PtyHost::PtyHost(const Settings& settings, std::string program_name)
    : settings_(settings), program_name_(std::move(program_name)) {}

int PtyHost::run(const Program& program) {
  std::optional<UserTerminal> tty;
  std::unique_ptr<ShellScreen> screen;
  std::unique_ptr<ShellProcess> shell;
  std::optional<TerminalGuard> guard;
  std::optional<PtySession> session;
  pc::Machine* running = nullptr;
  DisplayOnDemand clock(
      [&](DisplayOnDemand::Need need, std::chrono::steady_clock::time_point epoch) -> pc::Clock& {
        // Said at once, with the terminal untouched; the run then ends without another word.
        const auto fail = [&](const std::string& message) {
          std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), message.c_str());
          return pc::PowerOff(2);
        };
        // Keys go to the shell: no shell need start for a program that waits for one.
        if (need == DisplayOnDemand::Need::keys) throw fail(std::string(PtySession::key_wait_refusal));
        std::string error;
        std::optional<UserTerminal> opened = UserTerminal::open(
            settings_, "the shell's screen is drawn whole: run it in a terminal such as xterm", error);
        if (!opened) throw fail(error);
        tty.emplace(std::move(*opened));
        // The shell starts with the modes the user had, before raw mode is switched on for us.
        termios user_modes{};
        if (tcgetattr(tty->fd(), &user_modes) != 0)
          throw fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));

        // The shell starts at the terminal's own size, and follows it from then on.
        winsize size{};
        const bool sized = ioctl(tty->fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
        screen = ShellScreen::create(sized ? size.ws_col : pc::text_columns,
                                     sized ? size.ws_row : pc::text_rows, error);
        if (!screen) throw fail(error);
        shell = ShellProcess::start(user_shell(), user_modes, screen->columns(), screen->rows(), error);
        if (!shell) throw fail(error);

        guard.emplace(tty->fd());
        if (!guard->ok())
          throw fail(std::string("cannot read the settings of /dev/tty: ") + std::strerror(errno));
        session.emplace(tty->fd(), *guard, tty->capabilities, *screen, *shell, program_name_, epoch);
        if (const std::optional<pc::PowerOff> off = session->acquire(*running)) throw *off;
        return *session;
      });
  pc::Machine machine(clock);
  running = &machine;
  clock.watch(machine);
  machine.set_time_of_day_at_power_on(local_time_of_day());

  int exit_code = 0;
  try {
    exit_code = program(machine);
  } catch (const pc::PowerOff& off) {
    // The program's own words are said by whoever started it.
    if (session) session->finish();
    return off.exit_code;
  }
  std::string last_words;
  if (exit_code == 0) {
    // The program stays resident: the shell runs under it.
    try {
      clock.take();
      session->start();
      exit_code = session->run();
    } catch (const pc::PowerOff& off) {
      exit_code = off.exit_code;
      last_words = off.message;
    }
  }
  if (session) session->finish();
  if (!last_words.empty()) std::fprintf(stderr, "%s\n", last_words.c_str());
  return exit_code;
}

}  // namespace host
