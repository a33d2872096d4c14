// Colour and frame routines that the IDE screen and the gags share. They write through the console:
// at the cursor, in the current attribute, relative to the current window.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

namespace fakeide {

// set_text_colour(foreground) then set_back_colour(background): only the background's low three bits
// count, so (0, 15) gives 70h.
void set_colours(console::Console& con, std::uint8_t foreground, std::uint8_t background);

// The outline of a box from (x1, y1) to (x2, y2), window-relative; style 2 double lines, any other
// single; kind letter 'A' (either case) the line-drawing set, anything else the alternative set;
// shadow exactly 1 adds a shadow in shadow_colour and leaves the foreground at 7.
void draw_frame(console::Console& con, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t style, std::uint8_t kind, std::uint8_t shadow, std::uint8_t shadow_colour);

// Blanks the box from (left, top) to (right, bottom), absolute, in set_colours(foreground, background)
// through a window of its size, then gives the full screen back as the window, the cursor at its top left.
void clear_box(console::Console& con, int left, int top, int right, int bottom, std::uint8_t foreground,
               std::uint8_t background);

// An exact copy of the 4000 bytes of the text screen.
using ScreenBuffer = std::array<std::uint8_t, 4000>;
void save_screen(console::Console& con, ScreenBuffer& buffer);

}  // namespace fakeide
