/*
 * Fills text memory, characters at even offsets and attributes at odd.
 */
#include "pc/text_screen.h"

namespace pc {

void TextScreen::fill(Cell c) {
  for (std::size_t i = 0; i < text_bytes; i += 2) {
    memory[i] = c.character;
    memory[i + 1] = c.attribute;
  }
}

}  // namespace pc
