#include "host/tty/graphics_layout.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

// The monitor's shape: 4 wide to 3 tall.
constexpr std::int64_t aspect_width = 4;
constexpr std::int64_t aspect_height = 3;

// a / b rounded to the nearest whole number, for positive numbers.
std::int64_t rounded_quotient(std::int64_t a, std::int64_t b) {
  return (2 * a + b) / (2 * b);
}

}  // namespace

CellBox fit_picture(int columns, int rows, CellSize cell, bool image, PixelLimit limit) {
  const int usable_rows = std::max(1, image ? rows - 1 : rows);
  columns = std::max(1, columns);
  const std::int64_t cell_width = std::max(1, cell.width_px);
  const std::int64_t cell_height = std::max(1, cell.height_px);
  // The cells that the limit's pixels hold; the picture is the largest 4:3 box within them.
  const int room_columns =
      limit.width_px > 0 ? static_cast<int>(std::clamp<std::int64_t>(limit.width_px / cell_width, 1, columns))
                         : columns;
  const int room_rows =
      limit.height_px > 0
          ? static_cast<int>(std::clamp<std::int64_t>(limit.height_px / cell_height, 1, usable_rows))
          : usable_rows;
  const std::int64_t width_px = room_columns * cell_width;
  const std::int64_t height_px = room_rows * cell_height;
  CellBox box;
  if (width_px * aspect_height > height_px * aspect_width) {
    // Wider than 4:3: the height decides.
    box.rows = room_rows;
    box.columns = static_cast<int>(rounded_quotient(height_px * aspect_width, aspect_height * cell_width));
  } else {
    box.columns = room_columns;
    box.rows = static_cast<int>(rounded_quotient(width_px * aspect_height, aspect_width * cell_height));
  }
  box.columns = std::clamp(box.columns, 1, room_columns);
  box.rows = std::clamp(box.rows, 1, room_rows);
  box.column = (columns - box.columns) / 2;
  box.row = (usable_rows - box.rows) / 2;
  return box;
}

}  // namespace host
