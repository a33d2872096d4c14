// The scan lines that the VGA's CRTC draws the text cursor on, from the shape interrupt 10h function 01h
// was given. The VGA BIOS emulates the shapes of the CGA's 8-line cells in its taller ones (the cursor
// emulation bit of 0040:0087h is clear by default): the underline of lines 6-7 becomes the cell's
// last lines but one, a block stays a block.
#pragma once

#include <optional>

#include "pc/text_screen.h"

namespace host {

struct CursorLines {
  int first = 0;
  int last = 0;
  friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// nullopt when no line shows: the shape is hidden (bit 5 of the start), or starts below its end or
// below the cell.
std::optional<CursorLines> cursor_lines(pc::CursorShape shape, int character_height);

}  // namespace host
