// Turns keystrokes into menu commands by the menu key table: a sequence of key bytes grows one keystroke
// at a time until a table entry fits it whole or none can.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"
#include "fakeide/menu/key_table.h"
#include "pc/keyboard.h"

namespace fakeide::menu {

enum class Fit : std::uint8_t { none, partial, full };

struct TableMatch {
  Fit fit = Fit::none;
  std::uint8_t command = 0;  // the entry's command byte on a full fit
};

// The first entry, in table order, whose key bytes equal `sequence` (full) or begin with it (partial).
// An entry that would run past the end of the table area ends the table.
TableMatch match_sequence(std::span<const std::uint8_t> table, std::span<const std::uint8_t> sequence);

// The second and later characters of a sequence: letters to capitals, then capitals and the five signs
// after them to their control codes, so that R, r and Ctrl-R all give 12h.
constexpr std::uint8_t convert_following_key(std::uint8_t character) {
  if (character >= 'a' && character <= 'z') character = static_cast<std::uint8_t>(character - 0x20);
  if (character >= 0x41 && character <= 0x5F) character = static_cast<std::uint8_t>(character - 0x40);
  return character;
}

struct KeyCommand {
  Command command = Command::none;
  pc::Keystroke last;  // the last keystroke read
};

// Reads keystrokes until they make one command.
KeyCommand read_command(console::Console& console, std::span<const std::uint8_t> table);

}  // namespace fakeide::menu
