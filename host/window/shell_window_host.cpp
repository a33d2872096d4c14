#include "host/window/shell_window_host.h"

#include <termios.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "host/common/font_file.h"
#include "host/common/local_time.h"
#include "host/pty/shell_process.h"
#include "host/pty/shell_screen.h"
#include "host/window/shell_window_session.h"
#include "host/window/window_host.h"

namespace host {

namespace {

// The modes a new terminal gives its shell (those of `stty sane` with UTF-8 input), since the window is
// the shell's terminal whatever terminal started it: erase is DEL, as the window's Backspace sends.
termios window_terminal_modes() {
  termios modes{};
  modes.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  modes.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  modes.c_cc[VINTR] = 0x03;     // Ctrl-C
  modes.c_cc[VQUIT] = 0x1C;     // Ctrl-Backslash
  modes.c_cc[VERASE] = 0x7F;    // DEL
  modes.c_cc[VKILL] = 0x15;     // Ctrl-U
  modes.c_cc[VEOF] = 0x04;      // Ctrl-D
  modes.c_cc[VSTART] = 0x11;    // Ctrl-Q
  modes.c_cc[VSTOP] = 0x13;     // Ctrl-S
  modes.c_cc[VSUSP] = 0x1A;     // Ctrl-Z
  modes.c_cc[VREPRINT] = 0x12;  // Ctrl-R
  modes.c_cc[VWERASE] = 0x17;   // Ctrl-W
  modes.c_cc[VLNEXT] = 0x16;    // Ctrl-V
  modes.c_cc[VDISCARD] = 0x0F;  // Ctrl-O
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

}  // namespace

ShellWindowHost::ShellWindowHost(const Settings& settings, std::string program_name)
    : settings_(settings), program_name_(std::move(program_name)) {}

int ShellWindowHost::run(const Program& program) {
  return run_with_video(program_name_, [&](const SdlVideoLibrary& sdl, int wake_fd, const NoDisplay& refuse) {
    const auto fail = [&](const std::string& message) {
      std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), message.c_str());
      return 2;
    };
    std::string error;
    const auto glyphs = load_unicode_glyphs(settings_.font_path, error);
    if (!glyphs) return fail(error);
    std::unique_ptr<ShellScreen> screen = ShellScreen::create(pc::text_columns, pc::text_rows, error);
    if (!screen) return fail(error);

    ShellWindowSession session(sdl, wake_fd, *glyphs, program_name_);
    pc::Machine machine(session);
    machine.set_time_of_day_at_power_on(local_time_of_day());
    if (const auto failure = session.open(machine, program_name_.c_str())) return refuse(*failure);
    try {
      const int exit_code = program(machine);
      // A program that does not stay resident has no shell to run under it.
      if (exit_code != 0) return exit_code;
      const std::unique_ptr<ShellProcess> shell = ShellProcess::start(
          user_shell(), window_terminal_modes(), screen->columns(), screen->rows(), error);
      if (!shell) return fail(error);
      return session.run(*screen, *shell);
    } catch (const pc::PowerOff& off) {
      return off.exit_code;
    }
  });
}

}  // namespace host
