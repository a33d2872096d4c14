// The picture that picshow carries: a desktop of the early nineties behind glass that something has hit,
// cracks running out from the point of impact. Drawn from a fixed seed, so every build gets the same.
#pragma once

#include "picshow/format/picture_writer.h"

namespace picshow {

inline constexpr std::uint16_t broken_screen_width = 640;
inline constexpr std::uint16_t broken_screen_height = 480;

// 640 × 480 in the 16 standard colours, 4 planes.
Picture draw_broken_screen();

}  // namespace picshow
