#include "host/pty/pty_host.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

}  // namespace

int PtyHost::run(const Program& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return fail("standard input and output must be a terminal");
  Descriptor tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (tty.fd < 0) return fail(std::string("cannot open /dev/tty: ") + std::strerror(errno));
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
  if (!guard.ok()) return fail(std::string("cannot switch /dev/tty to raw mode: ") + std::strerror(errno));
  PtySession session(tty.fd, guard, read_terminal_capabilities(tty.fd).depth, *screen, *shell);
  pc::Machine machine(session);
  session.attach(machine);
  machine.set_time_of_day_at_power_on(local_time_of_day());
  if (on_power_on) on_power_on(machine);

  int exit_code = 0;
  try {
    exit_code = program(machine);
    if (exit_code == 0) {
      session.start();
      exit_code = session.run();
    }
  } catch (const pc::PowerOff& off) {
    exit_code = off.exit_code;
  }
  session.finish();
  return exit_code;
}

}  // namespace host
