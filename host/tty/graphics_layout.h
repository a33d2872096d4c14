// Where a graphics mode's picture goes on the terminal: as large as fits, centred, in the shape of
// the 4:3 monitor that every mode fills (640 x 480, 640 x 350, 640 x 200, 320 x 200 and 720 x 348 alike,
// so that a pixel of 640 x 200 is 2.4 times as tall as wide).
#pragma once

#include "host/tty/graphics_protocol.h"

namespace host {

// A rectangle of cells, 0-based.
struct CellBox {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CellBox&, const CellBox&) = default;
};

// A cell of unknown size is taken as twice as tall as wide, as most terminal fonts are.
inline constexpr CellSize assumed_cell{10, 20};

// The box of the picture on a terminal of `columns` x `rows` cells of `cell` pixels. An image keeps off
// the last row: a picture that reached it would scroll the screen when the cursor moved past it. Its
// cells hold no more pixels than `limit` allows, where one cell does not already hold more.
CellBox fit_picture(int columns, int rows, CellSize cell, bool image, PixelLimit limit = {});

}  // namespace host
