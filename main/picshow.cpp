#include "picshow/program/picshow.h"

#include <string>
#include <vector>

#include "main/launch.h"
#include "picshow/program/command_line.h"
#include "picshow/shipped/shipped_picture.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string tail = picshow::command_tail(arguments);
  return launch::launch(
      "picshow",
      [&](pc::Machine& machine) { return picshow::run_picshow(machine, tail, picshow::shipped_picture()); },
      host::HostKind::terminal);
}
