#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/common/local_time.h"
#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_guard.h"
#include "host/terminal/terminal_session.h"

namespace host {

namespace {

// Closes the descriptor on every way out of run().
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int TerminalHost::run(const Program& program) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "terminal: standard input and output must be a terminal (for a scripted run without one, "
                 "set PRANKS_HOST=headless)\n");
    return 2;
  }
  Descriptor tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (tty.fd < 0) {
    std::fprintf(stderr, "terminal: cannot open /dev/tty: %s\n", std::strerror(errno));
    return 2;
  }
  TerminalGuard guard(tty.fd);
  if (!guard.ok()) {
    std::fprintf(stderr, "terminal: cannot switch /dev/tty to raw mode: %s\n", std::strerror(errno));
    return 2;
  }
  TerminalSession session(tty.fd, guard, read_terminal_capabilities(tty.fd));
  pc::Machine machine(session);
  machine.set_time_of_day_at_power_on(local_time_of_day());
  if (on_power_on) on_power_on(machine);

  int exit_code = 0;
  try {
    session.start(machine);
    exit_code = program(machine);
  } catch (const pc::PowerOff& off) {
    exit_code = off.exit_code;
  }
  session.finish();
  return exit_code;
}

}  // namespace host
