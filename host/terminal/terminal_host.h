// The terminal host: the user's own terminal through /dev/tty, in raw mode while the program's job is
// in the foreground. The 80 x 25 screen is drawn from the terminal's top-left corner, keys come in as
// BIOS keystrokes, and the terminal is put back on every way out; what the program leaves on the
// screen stays there after it. The terminal is taken only once the program uses the display or waits
// for a key: one that only prints text runs without it.
#pragma once

#include <string>

#include "host/common/host.h"
#include "host/common/settings.h"
#include "pc/machine.h"

namespace host {

class TerminalHost : public Host {
 public:
  // Takes the colour depth (PRANKS_COLOURS) and NO_COLOR's monochrome machine from the settings;
  // `program_name` begins its messages, as the one who started the host names the program (a tool may
  // add the file it shows).
  TerminalHost(const Settings& settings, std::string program_name);

  // Runs the program on a machine whose clock is real time. Returns its exit code; 128 + the signal
  // for a run that SIGTERM, SIGINT, SIGHUP or SIGQUIT ended; 2 when the program needs the terminal and
  // standard input or output is not one, /dev/tty cannot be used, or the terminal cannot place its
  // cursor (with a message on stderr, the terminal untouched).
  int run(const Program& program) override;

 private:
  Settings settings_;
  std::string program_name_;
};

}  // namespace host
