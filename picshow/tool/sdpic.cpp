#include "picshow/tool/sdpic.h"

#include <array>

#include "picshow/tool/commands.h"

namespace picshow::tool {

namespace {

// One row a command; the help lists them in this order.
constexpr std::array commands{
    Command{"make", "[--colours=16|2|256|standard] IMAGE.png PICTURE.EXE",
            "make a self-displaying picture from a PNG image: 16 colours that suit it (4 planes) by default; "
            "2 (1 plane, lit on black), 256 (a byte a pixel) or the 16 standard colours, dithered",
            run_make},
    Command{"info", "PICTURE.EXE...", "tell what a self-displaying picture holds", run_info},
    Command{"unpack", "PICTURE.EXE IMAGE.png", "write a self-displaying picture's picture as a PNG image",
            run_unpack},
};

void print_help(std::ostream& out) {
  out << "Usage: sdpic COMMAND ARGUMENTS...\n"
         "       sdpic --help | --version\n"
         "Makes, inspects and unpacks self-displaying pictures: DOS programs that carry a picture and show "
         "it.\n"
         "\nCommands:\n";
  for (const Command& command : commands)
    out << "  sdpic " << command.name << " " << command.usage << "\n      " << command.summary << "\n";
  out << "\nOptions:\n"
         "  -h, --help     show this help and end\n"
         "  -V, --version  show the version and end\n"
         "\nExit status: 0 done, 1 an output file could not be written, 2 a bad file or command line.\n";
}

}  // namespace

int sdpic_main(std::span<const std::string> arguments, Streams& streams) {
  if (arguments.empty()) return usage_error(streams, "", "needs a command");
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h" || first == "help") {
    print_help(streams.out);
    return exit_done;
  }
  if (first == "--version" || first == "-V") {
    streams.out << sdpic_version << "\n";
    return exit_done;
  }
  for (const Command& command : commands) {
    if (command.name != first) continue;
    const auto rest = arguments.subspan(1);
    if (!rest.empty() && (rest.front() == "--help" || rest.front() == "-h")) {
      streams.out << "Usage: sdpic " << command.name << " " << command.usage << "\n"
                  << command.summary << "\n";
      return exit_done;
    }
    return command.run(rest, streams);
  }
  return usage_error(streams, "", "unknown command '" + first + "'");
}

}  // namespace picshow::tool
