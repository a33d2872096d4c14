// The keystrokes a PC keyboard gives through interrupt 16h function 00h, as data: every key a host can
// name, with its (character, scan code) for each modifier.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

enum class Special : std::uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  escape,
  enter,
  backspace,
  tab,
};

enum class Modifier : std::uint8_t { none, shift, ctrl, alt };

// The keystroke of a named key with one modifier; none where the PC has no such key (Alt-Tab).
std::optional<pc::Keystroke> special_keystroke(Special key, Modifier modifier);

// A character typed as it stands: printable ASCII with its US scan code, control codes 01h-1Fh as
// Ctrl and a letter, code page 866 Cyrillic with the scan code of its key on the Russian layout, other
// code page 866 bytes with scan code 0.
pc::Keystroke character_keystroke(std::uint8_t cp866);

// The character on the key of a Cyrillic letter (code page 866) on the US layout, lower case: 'c' for
// с and С, '[' for х; none for other bytes.
std::optional<char> latin_key(std::uint8_t cp866);

// Alt and a letter or digit: (0, scan code); none for other characters.
std::optional<pc::Keystroke> alt_keystroke(char ascii);

// A key by its name in a key script or a setting: "Up", "Shift-F3", "Ctrl-Q", "Alt-X", "Esc", "Enter",
// "Ctrl-Break", "Space"; names compare without regard to case. None for an unknown name.
std::optional<pc::Keystroke> keystroke_by_name(std::string_view name);

}  // namespace host
