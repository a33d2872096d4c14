// The command line: the DOS command tail made from the program's arguments, and the options it holds.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "picshow/format/layout.h"

namespace picshow {

// A DOS command tail holds 126 characters at most (its length byte and the CR after it fill the
// prefix's last 129 bytes); what goes beyond is cut off, as COMMAND.COM cuts a long line.
inline constexpr std::size_t longest_command_tail = 126;

// The arguments as DOS passes them: each after a blank, the whole cut to 126 characters.
std::string command_tail(std::span<const std::string> arguments);

enum class OptionAction { select_adapter, show_version };

struct Option {
  std::string_view text;  // four characters, compared with letters folded to upper case
  OptionAction action;
  AdapterCode adapter;
};

inline constexpr std::size_t option_length = 4;
inline constexpr std::array<Option, 5> options = {{
    {"/CGA", OptionAction::select_adapter, AdapterCode::cga},
    {"/EGA", OptionAction::select_adapter, AdapterCode::ega},
    {"/VGA", OptionAction::select_adapter, AdapterCode::vga},
    {"/HER", OptionAction::select_adapter, AdapterCode::hercules},
    {"/VER", OptionAction::show_version, AdapterCode::none},
}};
static_assert([] {
  for (const Option& o : options)
    if (o.text.size() != option_length) return false;
  return true;
}());

enum class CommandLineAction { use_adapter, show_version, show_help_and_version };

struct CommandLine {
  CommandLineAction action = CommandLineAction::use_adapter;
  AdapterCode adapter = AdapterCode::none;  // none: detect it
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// What the tail asks for. The printing and the end that the help and version texts lead to are the
// caller's, so that this stays a plain function of the tail.
CommandLine parse_command_line(std::string_view tail);

}  // namespace picshow
