// sdpic show [OPTION...] PICTURE.EXE: the picture as picshow's own viewer shows it, with the options it
// takes (/CGA, /EGA, /VGA, /HER), on the host and adapter that the settings choose. A program of its own
// that sdpic hands `show` to, so that sdpic's other commands start without the hosts' libraries.
#include <filesystem>
#include <string>
#include <vector>

#include "main/command_help.h"
#include "main/launch.h"
#include "picshow/program/command_line.h"
#include "picshow/program/picshow.h"
#include "picshow/tool/commands.h"

namespace {

// As sdpic itself says its version: this is its `show`.
constexpr launch::CommandHelp help{
    .program_name = "sdpic",
    .text =
        "Usage: sdpic show [/CGA | /EGA | /VGA | /HER] PICTURE.EXE\n"
        "Shows a self-displaying picture as picshow's own viewer would, with the same options, on the\n"
        "adapter that the settings give, until a key is pressed; `sdpic --help` tells the other commands.\n"
        "The exit status is the viewer's (0 shown, 1 no graphics card, 2 the picture does not suit the\n"
        "adapter), or 2 for a file that is no such picture.\n",
    .manual = "man 1 sdpic",
};

}  // namespace

int main(int argc, char** argv) {
  using namespace picshow::tool;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = launch::answer_help_or_version(arguments, help)) return *answered;
  StandardStreams standard;
  Streams& streams = standard.streams;
  if (arguments.empty()) return usage_error(streams, "show", "it needs a picture file");
  const std::filesystem::path path = arguments.back();
  std::string error;
  auto bytes = read_executable_bytes(path, error);
  if (!bytes) return complain(streams, path, error, exit_bad_input);
  // Checked here, so that a bad file gets the tool's message instead of the viewer's.
  if (!picshow::read_picture_file(*bytes, error)) return complain(streams, path, error, exit_bad_input);
  const std::string tail = picshow::command_tail(std::span(arguments).first(arguments.size() - 1));
  // Every message of the run names the file, as the tool's own do.
  const std::string program_name = "sdpic: " + path.string();
  return launch::launch(
      program_name.c_str(), [&](pc::Machine& machine) { return picshow::run_picshow(machine, tail, *bytes); },
      host::HostKind::terminal);
}
