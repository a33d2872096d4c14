// sdpic show [OPTION...] PICTURE.EXE: the picture as picshow's own viewer shows it, with the options it
// takes (/CGA, /EGA, /VGA, /HER), on the host and adapter that the settings choose. A program of its own
// that sdpic hands `show` to, so that sdpic's other commands start without the hosts' libraries.
#include <iostream>
#include <string>
#include <vector>

#include "main/launch.h"
#include "picshow/program/command_line.h"
#include "picshow/program/picshow.h"
#include "picshow/tool/commands.h"

int main(int argc, char** argv) {
  using namespace picshow::tool;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Streams streams{std::cout, std::cerr};
  if (arguments.empty()) return usage_error(streams, "show", "it needs a picture file");
  const std::filesystem::path path = arguments.back();
  std::string error;
  auto bytes = read_executable_bytes(path, error);
  if (!bytes) return complain(streams, path, error, exit_bad_input);
  // Checked here, so that a bad file gets the tool's message instead of the viewer's.
  if (!picshow::read_picture_file(*bytes, error)) return complain(streams, path, error, exit_bad_input);
  const std::string tail = picshow::command_tail(std::span(arguments).first(arguments.size() - 1));
  return launch::launch(
      "sdpic", [&](pc::Machine& machine) { return picshow::run_picshow(machine, tail, *bytes); },
      host::HostKind::terminal);
}
