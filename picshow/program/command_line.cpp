/*
 * Joins the program's arguments into a DOS command tail and reads one option from its start. Text
 * that matches nothing is ignored and leaves the adapter to be detected.
 */
#include "picshow/program/command_line.h"

namespace picshow {

namespace {

// Folds ASCII letters only, whatever the locale.
constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string command_tail(std::span<const std::string> arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    tail += ' ';
    tail += argument;
  }
  if (tail.size() > longest_command_tail) tail.resize(longest_command_tail);
  return tail;
}

CommandLine parse_command_line(std::string_view tail) {
  if (tail.empty()) return {};
  const std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  // From here rest holds at least one character, so front() below is valid.
  const std::string_view rest = tail.substr(start);
  // Only characters of the tail take part: a shorter rest matches no option.
  if (rest.size() >= option_length) {
    // Only the first four characters count, so "/vga2" selects VGA just as "/VGA" does.
    for (const Option& option : options) {
      bool match = true;
      for (std::size_t i = 0; i < option_length && match; ++i)
        match = upper(rest[i]) == upper(option.text[i]);
      if (!match) continue;
      if (option.action == OptionAction::show_version)
        return {CommandLineAction::show_version, AdapterCode::none};
      return {CommandLineAction::use_adapter, option.adapter};
    }
  }
  if (rest.front() == '?') return {CommandLineAction::show_help_and_version, AdapterCode::none};
  return {};
}

}  // namespace picshow
