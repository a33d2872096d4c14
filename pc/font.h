// Font memory of the text mode: 256 character patterns of 16 scan lines each (VGA plane 2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

inline constexpr int glyph_height = 16;

struct Font {
  std::array<std::uint8_t, 256 * glyph_height> patterns{};
  // Which patterns a program loaded, and the character that stands for each of them where a host cannot
  // load a font (a terminal): 0 where the program gave none, so that the host draws the bits themselves.
  std::array<bool, 256> user_loaded{};
  std::array<char32_t, 256> stand_in{};

  std::span<const std::uint8_t, glyph_height> glyph(std::uint8_t code) const {
    return std::span<const std::uint8_t, glyph_height>(patterns.data() + code * glyph_height, glyph_height);
  }
  // Interrupt 10h function 1100h: load `count` user patterns of `height` bytes from `first` on;
  // scan lines beyond `height` become blank. `stand_ins`, where given, holds one character a pattern.
  void load_user_patterns(std::uint8_t first, int count, int height, std::span<const std::uint8_t> bytes,
                          std::span<const char32_t> stand_ins = {});
};

}  // namespace pc
