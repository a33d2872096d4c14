/*
 * Paints character cells into a packed RGB buffer, three bytes a pixel. The picture is sized and
 * blackened first, then the cells are drawn row by row, and the cursor goes last because it
 * overwrites its cell's dots. The drawing helpers do not check bounds: the caller hands them only
 * positions inside the picture.
 */
#include "host/monitor/text_cells.h"

#include <algorithm>
#include <cstddef>

namespace host {

namespace {

void put(std::uint8_t* at, pc::Rgb colour) {
  at[0] = colour.red;
  at[1] = colour.green;
  at[2] = colour.blue;
}

void draw_cell(const MonitorCell& cell, std::uint8_t* top_left, std::size_t stride) {
  for (int line = 0; line < cell_height_px; ++line) {
    const bool underlined = cell.underline && line == cell_height_px - 1;
    const std::uint8_t bits = underlined ? 0xFF : cell.glyph[static_cast<std::size_t>(line)];
    std::uint8_t* at = top_left + static_cast<std::size_t>(line) * stride;
    for (int dot = 0; dot < 8; ++dot, at += 3)
      put(at, (bits >> (7 - dot)) & 1 ? cell.foreground : cell.background);
    // Bit 0 is the eighth dot: with bits 0x01, a repeating cell lights dots eight and nine,
    // another cell only dot eight.
    const bool ninth = underlined || (cell.ninth_column_repeats && (bits & 1) != 0);
    put(at, ninth ? cell.foreground : cell.background);
  }
}

void draw_cursor(const CellCursor& cursor, pc::Rgb colour, std::uint8_t* top_left, std::size_t stride) {
  for (int line = std::max(cursor.first_line, 0); line <= std::min(cursor.last_line, cell_height_px - 1);
       ++line) {
    std::uint8_t* at = top_left + static_cast<std::size_t>(line) * stride;
    for (int dot = 0; dot < cell_width_px; ++dot, at += 3) put(at, colour);
  }
}

}  // namespace

void draw_text_cells(std::span<const MonitorCell> cells, int columns, int rows,
                     const std::optional<CellCursor>& cursor, AdapterPicture& picture) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  picture.width = columns * cell_width_px;
  picture.height = rows * cell_height_px;
  const auto stride = static_cast<std::size_t>(picture.width) * 3;
  // Zeroing the whole buffer wipes the previous frame and leaves cells missing from the span
  // black.
  picture.rgb.assign(stride * static_cast<std::size_t>(picture.height), 0);
  const auto cell_at = [&](int column, int row) {
    return picture.rgb.data() + static_cast<std::size_t>(row * cell_height_px) * stride +
           static_cast<std::size_t>(column * cell_width_px) * 3;
  };
  // Surplus cells are ignored. With no columns the count is 0, so the loop's division by `columns`
  // never runs.
  const auto count =
      std::min(cells.size(), static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < count; ++i)
    draw_cell(cells[i], cell_at(static_cast<int>(i) % columns, static_cast<int>(i) / columns), stride);
  if (cursor && cursor->column >= 0 && cursor->column < columns && cursor->row >= 0 && cursor->row < rows) {
    const auto index = static_cast<std::size_t>(cursor->row * columns + cursor->column);
    // A short span may not reach the cursor's cell, and then there is no foreground colour to draw
    // it in.
    if (index < count)
      draw_cursor(*cursor, cells[index].foreground, cell_at(cursor->column, cursor->row), stride);
  }
}

AdapterPicture draw_text_cells(std::span<const MonitorCell> cells, int columns, int rows,
                               const std::optional<CellCursor>& cursor) {
  AdapterPicture picture;
  draw_text_cells(cells, columns, rows, cursor, picture);
  return picture;
}

}  // namespace host
