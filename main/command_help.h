// The two long options that every program answers as Linux users expect, before any setting is read or
// any host started: --help and --version. Only these two exact words, as the first argument; every other
// command line keeps the meaning the DOS program gave it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace launch {

struct CommandHelp {
  std::string_view program_name;  // as --version says it, and the messages
  std::string_view text;          // what it does, its command line and how to leave it
  std::string_view manual;        // the manual page, as `man` is called for it
};

// The environment, one line a variable, as every program's --help ends.
extern const std::string_view environment_help;

// For --help or --version as the first argument: the text on standard output and 0, or 1 with a
// message on stderr when standard output does not take it all. nullopt for any other command line.
std::optional<int> answer_help_or_version(std::span<const std::string> arguments, const CommandHelp& help);

}  // namespace launch
