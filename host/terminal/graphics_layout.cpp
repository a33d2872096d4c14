/*
 * Fits a 4:3 picture into a grid of character cells: shapes are compared in pixels, since cells
 * need not be square, then the limiting side sets the other and the box is centred.
 */
#include "host/terminal/graphics_layout.h"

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

CellBox fit_picture(int columns, int rows, CellSize cell, bool image) {
  // An image leaves the bottom row free, unless there is only one row.
  const int usable_rows = std::max(1, image ? rows - 1 : rows);
  columns = std::max(1, columns);
  const std::int64_t cell_width = std::max(1, cell.width_px);
  const std::int64_t cell_height = std::max(1, cell.height_px);
  const std::int64_t width_px = columns * cell_width;
  const std::int64_t height_px = usable_rows * cell_height;
  CellBox box;
  if (width_px * aspect_height > height_px * aspect_width) {
    // Wider than 4:3: the height decides.
    box.rows = usable_rows;
    // An image on 80 by 25 cells of 8 by 16 pixels has 640 by 384: 1536 / 24 gives 64 columns.
    box.columns = static_cast<int>(rounded_quotient(height_px * aspect_width, aspect_height * cell_width));
  } else {
    box.columns = columns;
    box.rows = static_cast<int>(rounded_quotient(width_px * aspect_height, aspect_width * cell_height));
  }
  // A very small area can round to 0 cells.
  box.columns = std::clamp(box.columns, 1, columns);
  box.rows = std::clamp(box.rows, 1, usable_rows);
  // An odd spare cell goes to the right, or below.
  box.column = (columns - box.columns) / 2;
  box.row = (usable_rows - box.rows) / 2;
  return box;
}

}  // namespace host
