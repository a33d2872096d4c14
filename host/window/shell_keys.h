// SDL's key events as the bytes that xterm (TERM=xterm-256color) sends a shell: printable text as UTF-8
// from the layout's text input, Enter CR, Backspace DEL, the cursor and editing keys and F-keys as
// xterm's CSI and SS3 sequences (with the modifier parameter 1 + Shift + 2 Alt + 4 Ctrl), Ctrl-letters as
// control codes and Alt as an ESC before the key's bytes.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/window/window_keys.h"

namespace host {

// What xterm sends for a key press: the bytes of a key without text of its own (Enter, arrows, F-keys)
// and of every Ctrl and Alt combination; empty for a key whose bytes come as text input, or that sends
// nothing. `application_cursor` is DECCKM as the shell's programs set it (arrows, Home and End as SS3).
std::string terminal_key_bytes(SDL_Scancode key, SDL_Keycode layout_key, std::uint16_t modifiers,
                               bool application_cursor);

struct ShellKeyOutcome {
  std::string bytes;
  WindowCommand command = WindowCommand::none;
};

// Follows a window's key events in order, as KeyTranslator does for the BIOS: a press, then its text.
class ShellKeyTranslator {
 public:
  ShellKeyOutcome key_down(SDL_Scancode key, SDL_Keycode layout_key, std::uint16_t modifiers,
                           bool application_cursor);
  // The text the press typed, as it is, unless the press already gave the key's bytes.
  std::string text_input(std::string_view utf8);

 private:
  bool text_taken_ = false;  // the press already sent the key's bytes: its text is not a key
  bool alt_prefix_ = false;  // Alt was held: its text goes after an ESC (xterm's metaSendsEscape)
};

}  // namespace host
