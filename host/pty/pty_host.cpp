#include "host/pty/pty_host.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/common/local_time.h"
#include "host/pty/pty_session.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/tty/terminal_capabilities.h"
#include "host/tty/terminal_guard.h"
#include "host/tty/user_terminal.h"

namespace host {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "pty: %s\n", message.c_str());
  return 2;
}

}  // namespace

PtyHost::PtyHost(const Settings& settings) : settings_(settings) {}

int PtyHost::run(const Program& program) {
  std::string error;
  std::optional<UserTerminal> tty = UserTerminal::open(
      settings_, "the shell's screen is drawn whole: run it in a terminal such as xterm", error);
  if (!tty) return fail(error);
  // The shell starts with the modes the user had, before raw mode is switched on for us.
  termios user_modes{};
  if (tcgetattr(tty->fd(), &user_modes) != 0)
    return fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));

  // The shell starts at the terminal's own size, and follows it from then on.
  winsize size{};
  const bool sized = ioctl(tty->fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  const std::unique_ptr<ShellScreen> screen =
      ShellScreen::create(sized ? size.ws_col : pc::text_columns, sized ? size.ws_row : pc::text_rows, error);
  if (!screen) return fail(error);
  const std::unique_ptr<ShellProcess> shell =
      ShellProcess::start(user_shell(), user_modes, screen->columns(), screen->rows(), error);
  if (!shell) return fail(error);

  TerminalGuard guard(tty->fd());
  if (!guard.ok()) return fail(std::string("cannot read the settings of /dev/tty: ") + std::strerror(errno));
  PtySession session(tty->fd(), guard, tty->capabilities, *screen, *shell);
  pc::Machine machine(session);
  machine.set_time_of_day_at_power_on(local_time_of_day());

  if (const std::optional<pc::PowerOff> off = session.acquire(machine)) {
    session.finish();
    return off->exit_code;
  }
  int exit_code = 0;
  try {
    exit_code = program(machine);
  } catch (const pc::PowerOff& off) {
    // The program's own words are said by whoever started it.
    session.finish();
    return off.exit_code;
  }
  std::string last_words;
  if (exit_code == 0) {
    try {
      session.start();
      exit_code = session.run();
    } catch (const pc::PowerOff& off) {
      exit_code = off.exit_code;
      last_words = off.message;
    }
  }
  session.finish();
  if (!last_words.empty()) std::fprintf(stderr, "%s\n", last_words.c_str());
  return exit_code;
}

}  // namespace host
