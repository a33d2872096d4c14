// Pixels as terminal output: sixel, iTerm's images and colour symbols in the terminal's colour depth
// through libchafa, kitty's images of our own. Where on the screen they go and how large is decided by the
// caller (graphics_layout.h); the encoder scales the pixels to fill that box.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/graphics_layout.h"
#include "host/terminal/graphics_protocol.h"

namespace host {

// Pixels of three bytes each (red, green, blue), row after row.
struct RgbPixels {
  std::span<const std::uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// Appends the bytes that draw `pixels` over the cells of `box`, the cursor left where the protocol
// leaves it (kitty's image leaves it where it was). Symbols move to each row themselves; an image starts
// at the box's top left corner. A kitty image with a `kitty_image_id` (above 0) replaces the image of
// that id, and with it its placement.
void encode_pixels(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels, const CellBox& box,
                   CellSize cell, std::string& out, int kitty_image_id = 0);

}  // namespace host
