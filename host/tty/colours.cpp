/*
 * Turns a cell's colour into the SGR parameters that select it at a given colour depth. The
 * default and indices below 16 are written without a search; RGB at a palette depth, and higher
 * indices at 16 colours, become the entry with the least squared distance. Nothing is kept between
 * calls.
 */
#include "host/tty/colours.h"

namespace host {

namespace {

// The six levels of each primary in xterm's colour cube (256colres.pl).
constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

// No square root is taken, since the order of distances is the same without it.
int distance(Rgb a, Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb xterm_palette_colour(int index) {
  // Indices outside 16-255 get a value-initialised Rgb, not an error.
  if (index < 16 || index > 255) return {};
  if (index >= 232) {
    // The greys run from 8 at index 232 to 238 at 255.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  // Red is the most significant base-6 digit: 124 gives 108, digits 3, 0, 0, so red 175.
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(cube / 36)]),
          static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(cube / 6 % 6)]),
          static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(cube % 6)])};
}

int nearest_256(Rgb colour) {
  int best = 16;
  int best_distance = distance(colour, xterm_palette_colour(16));
  for (int i = 17; i < 256; ++i) {
    const int d = distance(colour, xterm_palette_colour(i));
    // Strictly less, so on a tie the lower index stays.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

int nearest_16(Rgb colour) {
  int best = 0;
  int best_distance = distance(colour, ansi_colours[0]);
  for (int i = 1; i < 16; ++i) {
    const int d = distance(colour, ansi_colours[static_cast<std::size_t>(i)]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

std::string colour_parameters(const CellColour& colour, bool background, ColourDepth depth) {
  const auto ansi = [background](int n) {
    // Bright blue, 12, as background: 90 + 10 + 4 = 104.
    return std::to_string((n < 8 ? 30 : 90) + (background ? 10 : 0) + n % 8);
  };
  const std::string lead = background ? "48" : "38";
  switch (colour.kind) {
    case CellColour::Kind::terminal_default:
      return background ? "49" : "39";
    case CellColour::Kind::indexed:
      if (colour.index < 16) return ansi(colour.index);
      if (depth == ColourDepth::indexed_16) return ansi(nearest_16(xterm_palette_colour(colour.index)));
      return lead + ";5;" + std::to_string(colour.index);
    case CellColour::Kind::rgb:
      break;
  }
  switch (depth) {
    case ColourDepth::direct:
      return lead + ";2;" + std::to_string(colour.rgb.red) + ';' + std::to_string(colour.rgb.green) + ';' +
             std::to_string(colour.rgb.blue);
    case ColourDepth::indexed_256:
      return lead + ";5;" + std::to_string(nearest_256(colour.rgb));
    case ColourDepth::indexed_16:
      break;
  }
  // Only RGB at 16 colours gets here.
  return ansi(nearest_16(colour.rgb));
}

}  // namespace host
