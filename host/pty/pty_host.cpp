#include "host/pty/pty_host.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/common/local_time.h"
#include "host/pty/pty_session.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_guard.h"

namespace host {

namespace {

// Closes the descriptor on every way out of run().
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

int fail(const std::string& message) {
  std::fprintf(stderr, "pty: %s\n", message.c_str());
  return 2;
}

// Calls the hook when it goes, before the machine declared ahead of it.
struct PowerOffCall {
  const std::function<void()>& call;
  ~PowerOffCall() {
    if (call) call();
  }
};

}  // namespace

PtyHost::PtyHost(const Settings& settings) : settings_(settings) {}

int PtyHost::run(const Program& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return fail(
        "standard input and output must be a terminal (for a scripted run without one, set "
        "PRANKS_HOST=headless)");
  Descriptor tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (tty.fd < 0) return fail(std::string("cannot open /dev/tty: ") + std::strerror(errno));
  const TerminalCapabilities capabilities =
      read_terminal_capabilities(tty.fd, settings_.colours, settings_.graphics);
  if (!capabilities.cursor_addressing) {
    const char* term = std::getenv("TERM");
    return fail(std::string("this terminal (TERM=") + (term ? term : "") +
                ") cannot move its cursor, and the shell's screen is drawn whole: run it in a terminal "
                "such as xterm");
  }
  // The shell starts with the modes the user had, before raw mode is switched on for us.
  termios user_modes{};
  if (tcgetattr(tty.fd, &user_modes) != 0)
    return fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));

  std::string error;
  const std::unique_ptr<ShellScreen> screen = ShellScreen::create(error);
  if (!screen) return fail(error);
  const std::unique_ptr<ShellProcess> shell = ShellProcess::start(user_shell(), user_modes, error);
  if (!shell) return fail(error);

  TerminalGuard guard(tty.fd);
  if (!guard.ok()) return fail(std::string("cannot read the settings of /dev/tty: ") + std::strerror(errno));
  PtySession session(tty.fd, guard, capabilities, *screen, *shell);
  pc::Machine machine(session);
  const PowerOffCall power_off{on_power_off};
  machine.set_time_of_day_at_power_on(local_time_of_day());

  try {
    session.acquire(machine);
  } catch (const pc::PowerOff& off) {
    // Before the program: no one else has its words to say.
    session.finish();
    if (!off.message.empty()) std::fprintf(stderr, "%s\n", off.message.c_str());
    return off.exit_code;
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
