// A machine for the monitor's tests, and the pixels of a picture by cell and dot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/common/adapter_picture.h"
#include "host/monitor/text_cells.h"
#include "pc/machine.h"
#include "pc/palette.h"
#include "pc/virtual_clock.h"

namespace monitor_test {

struct MonitorRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
};

inline pc::Rgb pixel(const host::AdapterPicture& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x) * 3;
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Dot 0-8 of scan line 0-15 of the text cell at (column, row).
inline pc::Rgb cell_pixel(const host::AdapterPicture& picture, int column, int row, int dot, int line) {
  return pixel(picture, column * host::cell_width_px + dot, row * host::cell_height_px + line);
}

// A pattern for every code that no font has: each line a different mix of bits, the last column (bit 0)
// lit on some lines and not on others.
inline std::uint8_t test_pattern(int code, int line) {
  return static_cast<std::uint8_t>((code * 29 + line * 71 + (code >> 3) * line) ^ (line & 1 ? 0x81 : 0x24));
}
inline void load_test_font(pc::Font& font) {
  for (int code = 0; code < 256; ++code)
    for (int line = 0; line < pc::glyph_height; ++line)
      font.patterns[static_cast<std::size_t>(code * pc::glyph_height + line)] = test_pattern(code, line);
}

}  // namespace monitor_test
