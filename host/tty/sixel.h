// Sixel graphics (DEC VT330/VT340 manual, chapter 14) as terminal output: a picture of palette indices,
// each band of six pixel rows written colour by colour with run lengths.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pc/palette.h"

namespace host {

// Pixels as indices into `palette` (at most 256 colours), row after row. A pixel whose index lies beyond
// the palette is left unset: the terminal keeps what it showed there.
struct IndexedPixels {
  std::span<const pc::Rgb> palette;
  std::span<const std::uint16_t> indices;
  int width = 0;
  int height = 0;
};

// Appends the sixel image (DCS P1 ; P2 q ... ST) at the cursor. P2 = 1: pixels not set keep what is
// under them, so that an unset pixel shows the terminal's own background. The raster attributes declare
// the whole height; the last band's rows below it are never set, so nothing is painted below the image.
void write_sixel(const IndexedPixels& pixels, std::string& out);

}  // namespace host
