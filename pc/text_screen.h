// The colour text screen at B800h: 80 x 25 cells of character and attribute, row-major, with the BIOS
// state that goes with it (video mode byte 0040:0049h, character height 0040:0085h, cursor).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/video_modes.h"

namespace pc {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;
inline constexpr std::size_t text_bytes = text_columns * text_rows * 2;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Cursor start and end scan lines as set by interrupt 10h function 01h; bit 5 of the start line hides
// the cursor.
struct CursorShape {
  std::uint8_t start = 6;
  std::uint8_t end = 7;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct TextScreen {
  // Power-on state: every cell a blank in light grey on black.
  TextScreen() { fill({' ', 0x07}); }

  std::array<std::uint8_t, text_bytes> memory{};
  std::uint8_t video_mode = colour_text_mode;
  std::uint8_t char_height = 16;
  // 0-based cursor position of display page 0.
  std::uint8_t cursor_column = 0;
  std::uint8_t cursor_row = 0;
  CursorShape cursor_shape{};

  static constexpr std::size_t offset(int column, int row) {
    return (static_cast<std::size_t>(row) * text_columns + column) * 2;
  }
  Cell cell(int column, int row) const {
    return {memory[offset(column, row)], memory[offset(column, row) + 1]};
  }
  void set_cell(int column, int row, Cell c) {
    memory[offset(column, row)] = c.character;
    memory[offset(column, row) + 1] = c.attribute;
  }
  bool cursor_visible() const {
    return (cursor_shape.start & 0x20) == 0 && cursor_shape.start <= cursor_shape.end;
  }
  // Every cell blank in the given attribute.
  void fill(Cell c);
};

}  // namespace pc
