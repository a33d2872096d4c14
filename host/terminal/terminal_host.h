// The terminal host: the user's own terminal through /dev/tty, in raw mode. The 80 x 25 screen is drawn
// from the terminal's top-left corner, keys come in as BIOS keystrokes, and the terminal is put back
// on every way out; what the program leaves on the screen stays there after it.
#pragma once

#include <functional>

#include "host/common/host.h"
#include "host/common/settings.h"
#include "pc/machine.h"

namespace host {

class TerminalHost : public Host {
 public:
  TerminalHost() = default;
  explicit TerminalHost(const Settings& settings) : settings_(settings) {}

  // Runs the program on a machine whose clock is real time. Returns its exit code; 128 + the signal
  // for a run that SIGTERM, SIGINT, SIGHUP or SIGQUIT ended; 2 when standard input or output is not a
  // terminal or /dev/tty cannot be used (with a message on stderr).
  int run(const Program& program) override;

  // Called once the machine exists, before the program starts (to attach the sound output).
  std::function<void(pc::Machine&)> on_power_on;

 private:
  Settings settings_;
};

}  // namespace host
