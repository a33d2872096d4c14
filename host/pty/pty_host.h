// The pty host, for a resident program: the program runs first on the machine (it prints its banner and
// installs its tick handler, then returns), and then the user's shell runs under it in a pseudo-terminal
// of the user's terminal's own size; the terminal is taken and the shell started once the program has
// used the display or returned. The top-left 80 x 25 of the shell's screen is mirrored into the
// machine's screen memory, where the resident routine finds it; the user's terminal shows the shell's
// cells exactly and the routine's cells where it drew; input goes to the shell untouched. The run ends
// when the shell does, with its exit status.
#pragma once

#include <string>

#include "host/common/host.h"
#include "host/common/settings.h"
#include "pc/machine.h"

namespace host {

class PtyHost : public Host {
 public:
  // Takes the colour depth (PRANKS_COLOURS) from the settings; `program_name` begins its messages.
  PtyHost(const Settings& settings, std::string program_name);

  // Returns the shell's exit status (128 + n for a shell that signal n killed), or the program's exit
  // code when it does not return 0 (and then no shell runs, nor is the terminal taken unless the
  // program used the display and waited); 2 with a message on stderr when standard input or output is
  // not a terminal, or the shell, the pseudo-terminal or libvterm cannot be had, with the terminal
  // untouched.
  int run(const Program& program) override;

 private:
  Settings settings_;
  std::string program_name_;
};

}  // namespace host
