// The VGA's 16 text colours in a terminal: exact RGB where the terminal takes 24-bit colour (ITU T.416
// SGR 38;2 and 48;2), else the nearest colour of xterm's 256-colour palette or of the 16 ANSI colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/palette.h"

namespace host {

using pc::Rgb;
using pc::vga_colours;

// The 16 ANSI colours (SGR 30-37, 90-97) as the Linux console and PuTTY show them by default: the VGA
// palette in ANSI order (bit 0 red, bit 1 green, bit 2 blue), so that colour n is VGA colour n with its
// red and blue bits swapped.
inline constexpr std::array<Rgb, 16> ansi_colours = [] {
  std::array<Rgb, 16> colours{};
  for (std::size_t n = 0; n < colours.size(); ++n)
    colours[n] = vga_colours[(n & 0b1010) | ((n & 1) << 2) | ((n >> 2) & 1)];
  return colours;
}();

enum class ColourDepth : std::uint8_t { direct, indexed_256, indexed_16 };

// The RGB of an entry of xterm's 256-colour palette from 16 on: a 6 x 6 x 6 cube, then 24 greys.
Rgb xterm_palette_colour(int index);

// The nearest entry by squared distance in RGB. For 256 colours only the fixed entries 16-255 count,
// since a terminal's first 16 are its own choice.
int nearest_256(Rgb colour);
int nearest_16(Rgb colour);

// The SGR parameters that set a VGA colour as foreground or background: "38;2;170;0;0", "38;5;124",
// "31" or "91".
std::string colour_parameters(int vga_colour, bool background, ColourDepth depth);

}  // namespace host
