// The window host for a resident program: the program runs first on the machine in the window (it
// prints its banner and installs its tick handler, then returns), and then the user's shell runs under it
// on a pseudo-terminal of 80 x 25, the PC's screen, which the window shows as the monitor draws it. The
// run ends when the shell does, with its exit status.
#pragma once

#include <string>

#include "host/common/host.h"
#include "host/common/settings.h"

namespace host {

class ShellWindowHost : public Host {
 public:
  // Takes the font file (PRANKS_FONT) from the settings, for the shell's characters beyond code page
  // 866; `program_name` titles the window and begins its messages.
  ShellWindowHost(const Settings& settings, std::string program_name);

  // Returns the shell's exit status (128 + n for a shell that signal n killed: 129 when closing the
  // window or losing the display hung it up), or the program's exit code when it does not return 0
  // (and then no shell runs); 2 with one line on stderr when there is no display, or the font, the
  // shell or its pseudo-terminal cannot be had.
  int run(const Program& program) override;

 private:
  Settings settings_;
  std::string program_name_;
};

}  // namespace host
