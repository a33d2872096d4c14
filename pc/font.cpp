/*
 * Spreads closely packed patterns over the fixed 16-line slots of font memory, and marks those
 * codes as loaded.
 */
#include "pc/font.h"

#include <algorithm>

namespace pc {

void Font::load_user_patterns(std::uint8_t first, int count, int height, std::span<const std::uint8_t> bytes,
                              std::span<const char32_t> stand_ins) {
  height = std::clamp(height, 0, glyph_height);
  for (int i = 0; i < count && first + i < 256; ++i) {
    std::uint8_t* glyph = patterns.data() + (first + i) * glyph_height;
    for (int line = 0; line < glyph_height; ++line) {
      const std::size_t from = static_cast<std::size_t>(i * height + line);
      glyph[line] = (line < height && from < bytes.size()) ? bytes[from] : 0;
    }
    const std::size_t code = static_cast<std::size_t>(first + i);
    user_loaded[code] = true;
    stand_in[code] =
        static_cast<std::size_t>(i) < stand_ins.size() ? stand_ins[static_cast<std::size_t>(i)] : 0;
  }
}

}  // namespace pc
