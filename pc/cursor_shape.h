// The cursor shapes of interrupt 10h: the normal one that a text mode set gives, and the hidden one.
#pragma once

#include <cstdint>

#include "pc/text_screen.h"
#include "pc/video_modes.h"

namespace pc {

// The last two scan lines of a character cell: 6-7 of the colour modes' 8 lines, 11-12 of the
// monochrome mode's 14.
constexpr CursorShape normal_cursor_shape(std::uint8_t video_mode) {
  return mode_kind(video_mode) == ModeKind::monochrome_text ? CursorShape{11, 12} : CursorShape{6, 7};
}

// Bit 5 of the start line switches the cursor off.
inline constexpr CursorShape hidden_cursor_shape{0x20, 0x00};

}  // namespace pc
