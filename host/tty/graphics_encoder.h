// Pixels as terminal output: sixel (sixel.h) and kitty's images (kitty_graphics.h) of our own, iTerm's
// images and colour symbols in the terminal's colour depth through libchafa. Where on the screen they go
// and how large is decided by the caller (graphics_layout.h); the encoder scales the pixels to fill that
// box.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/tty/colours.h"
#include "host/tty/graphics_layout.h"
#include "host/tty/graphics_protocol.h"

namespace host {

// Pixels of three bytes each (red, green, blue), or of four with alpha, row after row.
struct RgbPixels {
  std::span<const std::uint8_t> bytes;
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// Appends the bytes that draw `pixels` over the cells of `box`, the cursor left where the protocol
// leaves it (kitty's image leaves it where it was). Symbols move to each row themselves; an image starts
// at the box's top left corner. A sixel leaves the pixels of alpha below 128 unset.
void encode_pixels(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels, const CellBox& box,
                   CellSize cell, std::string& out);

// Appends iTerm's image or the colour symbol of one cell at the cursor. Pixels of alpha 0 show the
// terminal's own background.
void encode_cell_through_chafa(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels,
                               CellSize cell, std::string& out);

}  // namespace host
