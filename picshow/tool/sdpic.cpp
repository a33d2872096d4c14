/*
 * Takes the program's arguments, answers the general options itself and hands the rest to the
 * command named first. One table holds the name, usage, summary and function of each of the tool's
 * own commands, and the caller may pass a second table; the lookup and the help both walk the two
 * in the same order. A command's return value becomes that of sdpic_main. Text goes to the
 * caller's streams, which are not flushed here, so a buffered help text is written only when the
 * caller flushes it.
 */
#include "picshow/tool/sdpic.h"

#include <array>

#include "picshow/tool/commands.h"

namespace picshow::tool {

namespace {

// One row a command; the help lists them in this order.
constexpr std::array commands{
    Command{"make",
            "[--colours=16|2|256|standard] [--size=WIDTHxHEIGHT | --no-scale] [--format=exe] IMAGE.png "
            "PICTURE.exe",
            "make a self-displaying picture from a PNG image: 16 colours that suit it (4 planes) by default; "
            "2 (1 plane, lit on black), 256 (a byte a pixel) or the 16 standard colours, dithered. An image "
            "larger than the largest screen of its colours (640 x 480; 320 x 200 for 256) is made smaller "
            "to fit it, keeping its aspect; --size gives the size exactly, --no-scale keeps the image's own",
            run_make},
    Command{"info", "PICTURE.exe...", "tell what a self-displaying picture holds", run_info},
    Command{"unpack", "[--format=png|ppm] PICTURE.exe IMAGE.png|IMAGE.ppm|IMAGE.pnm",
            "write a self-displaying picture's picture as a PNG image, or a PPM image for a name ending in "
            ".ppm or .pnm",
            run_unpack},
};

// `text` in lines of at most 80 columns, broken between words, each indented by `indent` blanks.
std::string wrapped(std::string_view text, std::size_t indent) {
  // The indent counts towards the 80, as does the blank before a word: on a line of 75 columns a
  // word of 4 still fits, at exactly 80, while one of 5 would make 81 and starts a new line.
  constexpr std::size_t columns = 80;
  std::string lines;
  std::size_t line_start = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // Zero when nothing is on the line yet; the first word is then placed without a test, so a
    // word too long for any line gets one to itself instead of a break before it.
    const std::size_t line_length = lines.size() - line_start;
    if (line_length > 0 && line_length + 1 + word.size() > columns) {
      lines += "\n";
      line_start = lines.size();
    }
    lines += lines.size() == line_start ? std::string(indent, ' ') : " ";
    lines += word;
    // The last word has to be told apart: npos + 1 wraps round to 0, and substr(0) would give the
    // same text again, without end.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  // The newline is added here, so callers add none; an empty text gives a lone newline.
  return lines + "\n";
}

void print_help(TextOut& out, std::span<const Command> host_commands) {
  out << "Usage: sdpic COMMAND ARGUMENTS...\n"
         "       sdpic --help | --version\n"
         "Makes, inspects, unpacks and shows self-displaying pictures: DOS programs that\n"
         "carry a picture and show it.\n"
         "\nCommands:\n";
  // Both tables go through the same loop, so a command added to either appears in the help without
  // further change.
  for (const auto table : {std::span<const Command>(commands), host_commands})
    for (const Command& command : table)
      out << "  sdpic " << command.name << " " << command.usage << "\n" << wrapped(command.summary, 6);
  out << "\nAn output's extension, in any case, says what it is (.exe or .com; .png, .ppm or .pnm); another\n"
         "is refused unless --format says it. Outputs are written whole or not at all: to a new file\n"
         "beside the old one, which it replaces with the old one's permissions only once it is complete.\n"
         "An output that is the input, by any name or link, is refused.\n"
         "\nOptions:\n"
         "  -h, --help     show this help and end (COMMAND --help: that command's)\n"
         "  -V, --version  show the version and end\n"
         "\nEnvironment:\n"
         "  OMP_WAIT_POLICY  make: how the quantiser's threads wait (passive unless set)\n"
         "  PRANKS_HOST, PRANKS_ADAPTER, PRANKS_KEYS and the other PRANKS_ settings: show, as for picshow\n"
         "\nExit status: 0 done, 1 an output (a file, or the standard output) could not be written, 2 a bad\n"
         "file or command line; show ends with the viewer's own code, 127 when sdpic-show is not beside\n"
         "sdpic, 126 when it cannot run.\n"
         "\nThe manual: man 1 sdpic\n";
}

// The tool's own table is searched first, so its command wins over a host's of the same name. The
// pointer leads into the table itself, not a copy, and is good for as long as that table; null
// means no such command. Names must match exactly, case included.
const Command* find_command(std::string_view name, std::span<const Command> host_commands) {
  for (const auto table : {std::span<const Command>(commands), host_commands})
    for (const Command& command : table)
      if (command.name == name) return &command;
  return nullptr;
}

}  // namespace

int sdpic_main(std::span<const std::string> arguments, Streams& streams,
               std::span<const Command> host_commands) {
  if (arguments.empty()) return usage_error(streams, "", "needs a command");
  const std::string& first = arguments.front();
  // Compared before the tables are searched, so a command named `help` in either table could not
  // be reached.
  if (first == "--help" || first == "-h" || first == "help") {
    print_help(streams.out, host_commands);
    return exit_done;
  }
  if (first == "--version" || first == "-V") {
    streams.out << sdpic_version << "\n";
    return exit_done;
  }
  const Command* command = find_command(first, host_commands);
  if (command == nullptr) return usage_error(streams, "", "unknown command '" + first + "'");
  const auto rest = arguments.subspan(1);
  // Only the first argument after the command's name is looked at; a --help further along is
  // passed on to the command with the others.
  if (!rest.empty() && (rest.front() == "--help" || rest.front() == "-h")) {
    streams.out << "Usage: sdpic " << command->name << " " << command->usage << "\n"
                << wrapped(command->summary, 0);
    return exit_done;
  }
  // `rest` is a view of the caller's strings, without the command's name, and may be empty; what
  // to do without arguments is left to each command.
  return command->run(rest, streams);
}

}  // namespace picshow::tool
