// libFuzzer target for the window's key translation: any run of SDL key presses (any scan code, layout
// key and modifiers) and text input (any bytes, broken UTF-8 too) must neither crash nor give more than
// one keystroke a press, none with a window command, or more keystrokes than the text has bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/window/window_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::KeyTranslator translator;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t kind = data[at++];
    if (kind % 2 == 0) {
      // A press: scan code, layout key and modifiers from the next four bytes.
      if (size - at < 4) break;
      const auto key = static_cast<SDL_Scancode>(data[at] % SDL_NUM_SCANCODES);
      const SDL_Keycode layout_key = data[at + 1];
      const auto modifiers = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
      at += 4;
      const host::KeyOutcome outcome = translator.key_down(key, layout_key, modifiers);
      if (outcome.keystrokes.size() > 1) __builtin_trap();
      if (outcome.command != host::WindowCommand::none && !outcome.keystrokes.empty()) __builtin_trap();
    } else {
      // Text of kind / 2 % 16 bytes.
      const std::size_t length = std::min<std::size_t>(kind / 2 % 16, size - at);
      const std::string_view text(reinterpret_cast<const char*>(data + at), length);
      at += length;
      if (translator.text_input(text).size() > text.size()) __builtin_trap();
    }
  }
  return 0;
}
