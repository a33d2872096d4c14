// Character cells as a VGA draws them in its 400-line text modes: 9 dots by 16 scan lines a cell, the
// glyph's 8 columns in the foreground colour over the background, and a ninth column that is blank, or
// repeats the eighth for the line-drawing codes. The cells may come from the PC's screen memory or from
// anywhere else (a shell's screen with exact colours and glyphs of its own).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "host/common/adapter_picture.h"
#include "pc/font.h"
#include "pc/palette.h"

namespace host {

inline constexpr int cell_width_px = 9;
inline constexpr int cell_height_px = pc::glyph_height;

// The line-drawing codes C0h-DFh of the code pages, whose ninth column repeats their eighth so that
// horizontal lines join (the attribute controller's line graphics enable, which the BIOS sets).
constexpr bool is_line_graphics_code(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xDF;
}

struct MonitorCell {
  // One byte a scan line, top first, bit 7 the leftmost dot.
  std::array<std::uint8_t, pc::glyph_height> glyph{};
  pc::Rgb foreground{};
  pc::Rgb background{};
  bool ninth_column_repeats = false;
  // The last scan line lit across all nine dots in the foreground (the monochrome underline).
  bool underline = false;
  friend bool operator==(const MonitorCell&, const MonitorCell&) = default;
};

// The cursor as the CRTC draws it: scan lines first_line to last_line of its cell, the whole cell wide,
// in the cell's foreground colour. No line shows when first_line > last_line.
struct CellCursor {
  int column = 0;
  int row = 0;
  int first_line = 0;
  int last_line = -1;
  friend bool operator==(const CellCursor&, const CellCursor&) = default;
};

// `cells` row by row, `columns` x `rows` of them, as columns x 9 by rows x 16 pixels; missing cells are
// black. A cursor outside the cells is not drawn. Into `picture`, whose buffer is kept between frames.
void draw_text_cells(std::span<const MonitorCell> cells, int columns, int rows,
                     const std::optional<CellCursor>& cursor, AdapterPicture& picture);
AdapterPicture draw_text_cells(std::span<const MonitorCell> cells, int columns, int rows,
                               const std::optional<CellCursor>& cursor = std::nullopt);

}  // namespace host
