// SDL's key events as BIOS keystrokes. A key that types a character waits for SDL's text input, which
// knows the user's layout (a Cyrillic one types code page 866); its scan code is the physical key's.
// Keys without a character, and every Ctrl and Alt combination, come from the key event alone.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"

namespace host {

// The PC keyboard's scan code (set 1 make code) of the physical key; 0 for a key the PC has not.
std::uint8_t pc_scan_code(SDL_Scancode key);

// What one key press asks of the window besides keystrokes.
enum class WindowCommand : std::uint8_t { none, toggle_full_screen };

struct KeyOutcome {
  std::vector<pc::Keystroke> keystrokes;
  WindowCommand command = WindowCommand::none;
};

// Follows a window's key events in order: a press, then the text it typed, if any.
class KeyTranslator {
 public:
  // A key press (or a repeat of it): the physical key, the layout's key there and SDL's modifiers.
  KeyOutcome key_down(SDL_Scancode key, SDL_Keycode layout_key, std::uint16_t modifiers);
  // SDL's text input (UTF-8), after the press that typed it.
  std::vector<pc::Keystroke> text_input(std::string_view utf8);

 private:
  std::uint8_t last_scan_code_ = 0;  // the physical key of the text that follows
  bool text_taken_ = false;          // the press already gave its keystroke: its text is not a key
};

}  // namespace host
