// What every host does for a program: make a pc::Machine real, run the program's entry on it, and end
// with its exit code. The hosts (headless, terminal, window, pty) implement this one narrow interface.
#pragma once

#include <functional>
#include <string_view>

#include "host/common/settings.h"
#include "pc/machine.h"

namespace host {

// A program's entry function: runs on the machine, returns the exit code.
using Program = std::function<int(pc::Machine&)>;

class Host {
 public:
  virtual ~Host() = default;
  // Runs the program to its end (or until the machine is switched off under it) and returns the exit
  // code; the host's own resources (terminal modes, windows, audio) are put back before it returns.
  virtual int run(const Program& program) = 0;
};

}  // namespace host
