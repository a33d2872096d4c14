#include "picshow/tool/sdpic.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "main/launch.h"
#include "picshow/program/command_line.h"
#include "picshow/program/picshow.h"
#include "picshow/tool/commands.h"

namespace {

// sdpic show [OPTION...] PICTURE.EXE: the picture as picshow's own viewer shows it, with the options
// it takes (/CGA, /EGA, /VGA, /HER), on the host and adapter that the settings choose.
int run_show(std::span<const std::string> arguments, picshow::tool::Streams& streams) {
  using namespace picshow::tool;
  if (arguments.empty()) return usage_error(streams, "show", "it needs a picture file");
  const std::filesystem::path path = arguments.back();
  std::string error;
  auto bytes = read_executable_bytes(path, error);
  if (!bytes) return complain(streams, path, error, exit_bad_input);
  // Checked here, so that a bad file gets the tool's message instead of the viewer's.
  if (!picshow::read_picture_file(*bytes, error)) return complain(streams, path, error, exit_bad_input);
  const std::string tail = picshow::command_tail(arguments.first(arguments.size() - 1));
  return launch::launch(
      "sdpic", [&](pc::Machine& machine) { return picshow::run_picshow(machine, tail, *bytes); },
      host::HostKind::terminal);
}

constexpr std::array host_commands{
    picshow::tool::Command{"show", "[/CGA|/EGA|/VGA|/HER] PICTURE.EXE",
                           "show the picture as its viewer would, on the adapter the settings give",
                           run_show},
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  picshow::tool::Streams streams{std::cout, std::cerr};
  return picshow::tool::sdpic_main(arguments, streams, host_commands);
}
