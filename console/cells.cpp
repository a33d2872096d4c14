// Absolute cell operations for the menu engine, which writes straight into screen memory, and the
// hardware cursor's position and shape.
#include <algorithm>

#include "console/console.h"
#include "pc/attribute.h"
#include "pc/cursor_shape.h"
#include "pc/video_modes.h"

namespace console {

void Console::write_at(std::string_view text, int row, int column, std::uint8_t attribute) {
  // A bad row or a column below 1 drops the whole text. There is no test against the right edge:
  // the offset just grows by two bytes a character, whatever the window or the row's end.
  if (row < 1 || row > screen_rows() || column < 1) return;
  std::size_t offset = pc::TextScreen::offset(column - 1, row - 1);
  auto& memory = machine_.screen.memory;
  for (char c : text) {
    if (offset + 1 >= memory.size()) break;  // screen memory ends here; nothing past it is written
    memory[offset] = static_cast<std::uint8_t>(c);
    memory[offset + 1] = attribute;
    offset += 2;
  }
}

// The rectangle is clipped to the screen first: on 80 x 25 cells, (70, 20) to (90, 30) becomes 11
// x 6 cells, 132 bytes. One that lies wholly outside gives an empty buffer, whereas nullopt means
// that the heap refused the request.
std::optional<CellBuffer> Console::save_rectangle(int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, screen_columns());
  bottom = std::min(bottom, screen_rows());
  const std::size_t cells =
      right < left || bottom < top ? 0 : static_cast<std::size_t>((right - left + 1) * (bottom - top + 1));
  if (!machine_.heap.allocate(cells * 2)) return std::nullopt;
  CellBuffer buffer;
  buffer.reserve(cells * 2);
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      const pc::Cell cell = machine_.screen.cell(column - 1, row - 1);
      buffer.push_back(cell.character);
      buffer.push_back(cell.attribute);
    }
  return buffer;
}

// Clips exactly as save_rectangle does, so the same corners must be passed for the bytes to fall
// on their old cells. A short buffer leaves the remaining cells as they are.
void Console::restore_rectangle(int left, int top, int right, int bottom, CellBuffer buffer) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, screen_columns());
  bottom = std::min(bottom, screen_rows());
  std::size_t i = 0;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right && i + 1 < buffer.size(); ++column, i += 2)
      machine_.screen.set_cell(column - 1, row - 1, {buffer[i], buffer[i + 1]});
}

std::uint8_t Console::adjust_colour(std::uint8_t attribute) const {
  const auto mode = pc::video_mode(machine_.screen.video_mode);
  // An unknown mode yields no value and counts as one with colours, so the attribute passes
  // unchanged and the later uses of mode are reached only when it has a value.
  const bool without_colours = mode && mode->is_text() && (mode->grey || mode->is_monochrome());
  if (!without_colours || machine_.adapter == pc::Adapter::hercules_incolor) return attribute;
  constexpr std::uint8_t grey[16] = {0, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15};
  const pc::Attribute given{attribute};
  int f = grey[given.foreground()];
  int b = grey[given.background()];
  // Monochrome keeps just two looks, apart from black on black: foreground 14 on background 4 maps
  // to 15 on 7 and becomes 0 on 7, while 14 on 1 maps to 15 on 1 and becomes 15 on 0.
  if (mode->is_monochrome() && (f != 0 || b != 0)) {
    if (f == 0 || b == 7) {
      f = 0;
      b = 7;
    } else if (b != 0) {
      b = 0;
    }
  }
  return pc::Attribute::of(f, b, given.blink()).byte();
}

void Console::hide_cursor() {
  machine_.screen.cursor_shape = pc::hidden_cursor_shape;
}

void Console::show_cursor() {
  machine_.screen.cursor_shape = pc::normal_cursor_shape(machine_.screen.video_mode);
}

// Takes absolute 1-based positions and stores them 0-based; column 0 lands on the first column
// instead of being refused.
void Console::place_cursor(int column, int row) {
  machine_.screen.cursor_column = static_cast<std::uint8_t>(std::clamp(column, 1, screen_columns()) - 1);
  machine_.screen.cursor_row = static_cast<std::uint8_t>(std::clamp(row, 1, screen_rows()) - 1);
}

CursorState Console::cursor_state() const {
  const auto& screen = machine_.screen;
  return {static_cast<std::uint8_t>(screen.cursor_column + 1),
          static_cast<std::uint8_t>(screen.cursor_row + 1), screen.cursor_shape};
}

void Console::restore_cursor_state(const CursorState& state) {
  place_cursor(state.column, state.row);
  machine_.screen.cursor_shape = state.shape;
}

}  // namespace console
