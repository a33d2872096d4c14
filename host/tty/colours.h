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

// A colour as a terminal cell has it: the terminal's default, an index of its palette or RGB.
struct CellColour {
  enum class Kind : std::uint8_t { terminal_default, indexed, rgb };
  Kind kind = Kind::terminal_default;
  std::uint8_t index = 0;  // for indexed: 0-15 the terminal's own colours, 16-255 xterm's cube and greys
  Rgb rgb{};               // for rgb

  static constexpr CellColour indexed(std::uint8_t n) { return {Kind::indexed, n, {}}; }
  static constexpr CellColour direct(Rgb colour) { return {Kind::rgb, 0, colour}; }
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

// The SGR parameters that set a colour as foreground or background, the one place where they are
// written: ITU T.416's 38 and 48 with RGB (2) or an index (5), "38;2;170;0;0" or "48;5;124"; the
// terminal's own 16 as 30-37 and 40-47, or aixterm's bright 90-97 and 100-107; the default as 39 or
// 49. RGB and the indices from 16 on become the nearest colour that the depth has; the terminal's own 16
// stay its own at every depth.
std::string colour_parameters(const CellColour& colour, bool background, ColourDepth depth);

}  // namespace host
