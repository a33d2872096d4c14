#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The BIOS mode of the monochrome adapter, whose text has no colours.
constexpr std::uint8_t monochrome_text_mode = 7;

}  // namespace

TerminalHost::TerminalHost(const Settings& settings) : settings_(settings) {}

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
  TerminalCapabilities capabilities =
      read_terminal_capabilities(tty.fd, settings_.colours, settings_.graphics);
  if (!capabilities.cursor_addressing) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr,
                 "terminal: this terminal (TERM=%s) cannot move its cursor, and the program draws a whole "
                 "screen: run it in a terminal such as xterm, or set PRANKS_HOST=headless\n",
                 term ? term : "");
    return 2;
  }
  TerminalGuard guard(tty.fd);
  if (!guard.ok()) {
    std::fprintf(stderr, "terminal: cannot read the settings of /dev/tty: %s\n", std::strerror(errno));
    return 2;
  }
  TerminalSession session(tty.fd, guard, std::move(capabilities));
  pc::Machine machine(session);
  if (settings_.no_color) {
    machine.adapter = pc::Adapter::mda;
    machine.set_video_mode(monochrome_text_mode);
  }
  machine.set_time_of_day_at_power_on(local_time_of_day());

  try {
    session.start(machine);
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
    exit_code = off.exit_code;
  }
  session.finish();
  return exit_code;
}

}  // namespace host
