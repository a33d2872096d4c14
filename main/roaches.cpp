#include "roaches/roaches.h"

#include <string>
#include <vector>

#include "main/launch.h"

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return launch::launch(
      "roaches", [&](pc::Machine& machine) { return roaches::run_roaches(machine, parameters); },
      host::HostKind::terminal, launch::Residence::resident);
}
