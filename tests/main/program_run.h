// Runs the built fakeide binary as a user would, with its settings in the environment: on pipes (the
// headless host, or a terminal host that finds no terminal), or on a pseudo-terminal of 80 x 25.
// A run that blocks is left to the test's CTest timeout, so nothing here waits on the clock.
#pragma once

#include <string>
#include <vector>

namespace main_test {

struct ProgramRun {
  int exit_code = -1;  // -1 unless the program exited by itself
  std::string out;     // stdout, or all that the pseudo-terminal showed
  std::string err;     // stderr (empty on a pseudo-terminal, where it is in `out`)
};

// `assignments` ("NAME=value") go over the test's own environment, from which every PRANKS_ variable
// and NO_COLOR are taken out first. Standard input is /dev/null.
ProgramRun run_on_pipes(const std::vector<std::string>& assignments);

// The program on a pseudo-terminal of its own, as the controlling terminal of its session. Stops reading
// at the first escape character (the host has started to draw) and then ends the program: a run that
// should have drawn nothing does not wait for a key that never comes.
ProgramRun run_on_pty_until_drawn(const std::vector<std::string>& assignments);

}  // namespace main_test
