// sdpic, the tool for self-displaying pictures: its command table and its entry.
#pragma once

#include <pranks_version.h>
#include <unistd.h>

#include <span>
#include <string>
#include <string_view>

#include "picshow/tool/text_out.h"

namespace picshow::tool {

inline constexpr std::string_view sdpic_version = "sdpic (" PRANKS_PACKAGE ") " PRANKS_VERSION;

// Exit codes: done; an output (a file, the standard output) could not be written; bad input (a file or
// the command line).
inline constexpr int exit_done = 0;
inline constexpr int exit_output_failed = 1;
inline constexpr int exit_bad_input = 2;

struct Streams {
  TextOut& out;
  TextOut& err;
};

// The process's own standard output and error: the output goes out when flushed, an error at the end
// of each of its lines, after the output before it.
struct StandardStreams {
  TextOut out{STDOUT_FILENO, TextOut::Flushing::when_asked};
  TextOut err{STDERR_FILENO, TextOut::Flushing::every_line, &out};
  Streams streams{out, err};
};

// A command's arguments are those after its name.
using CommandFunction = int (*)(std::span<const std::string> arguments, Streams& streams);

struct Command {
  std::string_view name;
  std::string_view usage;  // what follows the name
  std::string_view summary;
  CommandFunction run;
};

// `arguments` are those after the program's name. `host_commands` are those that need a host to show
// a picture (main/ alone sees the hosts); they follow the tool's own in the help.
int sdpic_main(std::span<const std::string> arguments, Streams& streams,
               std::span<const Command> host_commands = {});

}  // namespace picshow::tool
