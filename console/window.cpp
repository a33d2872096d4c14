// The window, the current attribute and teletype output: writes at the cursor that wrap at the window's
// right edge and scroll it up from its last line.
#include <algorithm>
#include <cstdio>

#include "console/console.h"

namespace console {

namespace {

constexpr std::uint8_t blank = ' ';

// A text colour of 16 or more blinks: colour + 16 x n, as the colour numbers of the console go.
constexpr std::uint8_t text_colours = 16;

}  // namespace

// The starting attribute is that of the cell under the cursor, so the first output keeps the
// colours already there.
Console::Console(pc::Machine& machine) : machine_(machine) {
  const auto& screen = machine_.screen;
  attribute_ = screen.cell(screen.cursor_column, screen.cursor_row).attribute;
}

// --- window and cursor ---------------------------------------------------------------------------

void Console::move_cursor(int column, int row) {
  // The window's edges are absolute and count from 1, so with the left edge at 20, column 3 is
  // absolute column 22.
  const int absolute_column = window_.left + column - 1;
  const int absolute_row = window_.top + row - 1;
  // A position outside the window leaves the cursor where it was.
  if (column < 1 || row < 1 || absolute_column > window_.right || absolute_row > window_.bottom) return;
  place_cursor(absolute_column, absolute_row);
}

// A rectangle that is reversed or leaves the screen changes neither the window nor the cursor.
void Console::set_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > screen_columns() || bottom > screen_rows() || left > right ||
      top > bottom)
    return;
  window_ = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
             static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom)};
  place_cursor(left, top);
}

int Console::cursor_column() const {
  // The screen's cursor counts from 0, the window from 1: screen column 21 in a window from 20
  // gives 21 + 1 - 20 + 1 = 3.
  return machine_.screen.cursor_column + 1 - window_.left + 1;
}
int Console::cursor_row() const {
  return machine_.screen.cursor_row + 1 - window_.top + 1;
}

void Console::clear_window() {
  for (int row = window_.top; row <= window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      machine_.screen.set_cell(column - 1, row - 1, {blank, attribute_});
  place_cursor(window_.left, window_.top);
}

void Console::delete_line() {
  scroll_window_up(machine_.screen.cursor_row + 1);
}

void Console::scroll_window_up(int first_row) {
  auto& screen = machine_.screen;
  // Rows go from top to bottom so that each is read before it is overwritten. set_cell and cell
  // count from 0, so the source `row` is the line below the target `row - 1`. From the window's
  // last row nothing is copied and only the blanking remains.
  for (int row = first_row; row < window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      screen.set_cell(column - 1, row - 1, screen.cell(column - 1, row));
  for (int column = window_.left; column <= window_.right; ++column)
    screen.set_cell(column - 1, window_.bottom - 1, {blank, attribute_});
}

// --- attribute -----------------------------------------------------------------------------------

void Console::set_text_colour(std::uint8_t value) {
  // 20 gives 20 % 16 = 4 with blink on; the background stays as it is.
  attribute_ =
      pc::Attribute::of(value % text_colours, pc::Attribute{attribute_}.background(), value >= text_colours)
          .byte();
}

void Console::set_back_colour(std::uint8_t value) {
  attribute_ = pc::Attribute{attribute_}.with_background(value).byte();
}

// --- output --------------------------------------------------------------------------------------

void Console::write_text(std::string_view text) {
  for (char c : text) write_char(static_cast<std::uint8_t>(c));
}

// Four control codes act instead of showing a glyph. A line feed keeps the column, which is why
// write_line sends a carriage return first.
void Console::write_char(std::uint8_t ch) {
  auto& screen = machine_.screen;
  switch (ch) {
    case '\r':
      screen.cursor_column = static_cast<std::uint8_t>(window_.left - 1);
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      // Backspace stops at the window's left edge and erases nothing.
      if (screen.cursor_column + 1 > window_.left) --screen.cursor_column;
      return;
    case '\a':
      beep();
      return;
    default:
      put_glyph(ch);
  }
}

void Console::put_glyph(std::uint8_t ch) {
  auto& screen = machine_.screen;
  screen.set_cell(screen.cursor_column, screen.cursor_row, {ch, attribute_});
  // The wrap comes as soon as the last column is filled, not with the next character, so a glyph
  // in the window's bottom right cell scrolls the window at once.
  if (screen.cursor_column + 1 < window_.right) {
    ++screen.cursor_column;
    return;
  }
  screen.cursor_column = static_cast<std::uint8_t>(window_.left - 1);
  line_feed();
}

void Console::line_feed() {
  auto& screen = machine_.screen;
  if (screen.cursor_row + 1 < window_.bottom) {
    ++screen.cursor_row;
    return;
  }
  // The cursor stays on the bottom row, which the scroll has just blanked.
  scroll_window_up(window_.top);
}

void Console::write_int(long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", std::clamp(width, 0, 255), value);
  write_text(text);
}

void Console::write_real(double value, int width, int decimals) {
  // The longest result fits: a sign, 309 digits, the point and 30 decimals make 341 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", std::clamp(width, 0, 255), std::clamp(decimals, 0, 30), value);
  write_text(text);
}

void Console::write_line() {
  write_char('\r');
  write_char('\n');
}

}  // namespace console
