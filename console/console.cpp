/*
 * Runs a text console on a pc::Machine: output, keys, sound and delays act on the machine, while
 * the environment and the path search use the host process. Text passes from write_text through
 * write_char to put_glyph, which wraps and scrolls by way of line_feed and scroll_window_up,
 * within window_ and in attribute_. The cursor is kept only in the machine's screen, 0-based,
 * whereas window_ is 1-based, hence the many additions and subtractions of one. All waiting goes
 * through the machine's clock. A key without a character takes two read_key calls, linked by
 * pending_scan_code_.
 */
#include "console/console.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// POSIX leaves the declaration of this array to the program. get_env walks it itself because
// getenv would compare names with regard to case.
extern char** environ;

namespace console {

namespace {

constexpr std::uint8_t blank = ' ';

// The four-iterator form of std::equal also finds names of different lengths unequal. The casts
// are needed because toupper is undefined for a negative char.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

Console::Console(pc::Machine& machine) : machine_(machine) {
  const auto& screen = machine_.screen;
  // Output goes on in the colours found under the cursor, not in the default 07h.
  attribute_ = screen.cell(screen.cursor_column, screen.cursor_row).attribute;
}

// --- window and cursor ---------------------------------------------------------------------------

void Console::move_cursor(int column, int row) {
  const int absolute_column = window_.left + column - 1;
  const int absolute_row = window_.top + row - 1;
  // A position outside the window is ignored, not clamped. With a window from column 11 to 20,
  // column 10 becomes 20 and is accepted; column 11 becomes 21 and leaves the cursor where it was.
  if (column < 1 || row < 1 || absolute_column > window_.right || absolute_row > window_.bottom) return;
  place_cursor(absolute_column, absolute_row);
}

void Console::set_window(int left, int top, int right, int bottom) {
  // Edges that don't fit are refused as a whole and the old window stays, so window_ keeps left <=
  // right and top <= bottom within the screen, which the loops over it rely on.
  if (left < 1 || top < 1 || right > screen_columns() || bottom > screen_rows() || left > right ||
      top > bottom)
    return;
  window_ = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
             static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom)};
  place_cursor(left, top);
}

// Turns the stored 0-based column into a window-relative one: 14 in a window that starts at 11
// gives 5. The result falls below 1 when place_cursor has put the cursor left of the window.
int Console::cursor_column() const {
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

// Each row from first_row takes the row below it, and the bottom row is blanked in the current
// attribute. The copy must run downwards, or a row would be overwritten before it is read. Since
// cell rows are 0-based, reading at `row` fetches the 1-based row + 1. With first_row at the
// bottom only the blanking remains.
void Console::scroll_window_up(int first_row) {
  auto& screen = machine_.screen;
  for (int row = first_row; row < window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      screen.set_cell(column - 1, row - 1, screen.cell(column - 1, row));
  for (int column = window_.left; column <= window_.right; ++column)
    screen.set_cell(column - 1, window_.bottom - 1, {blank, attribute_});
}

// --- attribute -----------------------------------------------------------------------------------

void Console::set_text_colour(std::uint8_t value) {
  // The blink bit is dropped here and set again only for values from 16 up: with attribute 1Fh, 20
  // gives 94h, and 4 gives 14h.
  const std::uint8_t background = attribute_ & 0x70;
  attribute_ = value >= 16 ? static_cast<std::uint8_t>(background | (value & 0x0F) | 0x80)
                           : static_cast<std::uint8_t>(background | value);
}

void Console::set_back_colour(std::uint8_t value) {
  // Foreground and blink stay; only three bits of the value count, so 9 sets the same background
  // as 1.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((value & 7) << 4));
}

// --- output --------------------------------------------------------------------------------------

void Console::write_text(std::string_view text) {
  for (char c : text) write_char(static_cast<std::uint8_t>(c));
}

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
      // Only moves the cursor: the character stays on the screen, and the window's left edge stops
      // it.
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
  // The wrap comes at once after the window's last column is filled, not with the next character,
  // so a glyph in the bottom right cell already scrolls the window.
  if (screen.cursor_column + 1 < window_.right) {
    ++screen.cursor_column;
    return;
  }
  screen.cursor_column = static_cast<std::uint8_t>(window_.left - 1);
  line_feed();
}

// Keeps the column; a new line at the left edge needs a carriage return too, as write_line sends.
// On the window's last row the text moves up and the cursor stays.
void Console::line_feed() {
  auto& screen = machine_.screen;
  if (screen.cursor_row + 1 < window_.bottom) {
    ++screen.cursor_row;
    return;
  }
  scroll_window_up(window_.top);
}

void Console::write_int(long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", std::clamp(width, 0, 255), value);
  write_text(text);
}

void Console::write_real(double value, int width, int decimals) {
  // Enough for the largest double: a sign, 309 digits, the point and 30 decimals make 341
  // characters.
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", std::clamp(width, 0, 255), std::clamp(decimals, 0, 30), value);
  write_text(text);
}

void Console::write_line() {
  write_char('\r');
  write_char('\n');
}

void Console::beep() {
  // The BIOS teletype's bell: about 880 Hz for a quarter of a second.
  speaker_on(880);
  // The caller is held up for this time, and a tone that was sounding before the bell is off
  // afterwards.
  delay_ms(250);
  speaker_off();
}

// --- keys ----------------------------------------------------------------------------------------

pc::Keystroke Console::read_keystroke() {
  machine_.clock().wait_for_key();
  // The dereference relies on wait_for_key returning only once a key is queued.
  return *machine_.keyboard.pop();
}

bool Console::key_pressed() {
  // The second half of a key already read counts as a key; otherwise a polling caller would miss
  // it.
  if (pending_scan_code_) return true;
  // A host reads the user's input only while time passes, so a poll lets the clock run for no time.
  auto& clock = machine_.clock();
  clock.wait_until(clock.now());
  return !machine_.keyboard.empty();
}

// A key without a character comes as 0, then its scan code on the next call: F1 gives 0, then 3Bh.
// A keystroke of two zeros returns 3 at once and leaves nothing pending.
std::uint8_t Console::read_key() {
  if (pending_scan_code_) {
    const std::uint8_t scan_code = *pending_scan_code_;
    pending_scan_code_.reset();
    return scan_code;
  }
  const pc::Keystroke key = read_keystroke();
  if (key.character == 0 && key.scan_code == 0) return 3;  // Ctrl-Break
  if (key.character == 0) pending_scan_code_ = key.scan_code;
  return key.character;
}

// --- cursor --------------------------------------------------------------------------------------

void Console::hide_cursor() {
  machine_.screen.cursor_shape = {0x20, 0x00};
}

void Console::show_cursor() {
  // Mode 7 draws its characters in taller cells, so the underline cursor sits on lower scan lines
  // there.
  machine_.screen.cursor_shape =
      machine_.screen.video_mode == 7 ? pc::CursorShape{11, 12} : pc::CursorShape{6, 7};
}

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

// --- time and sound ------------------------------------------------------------------------------

void Console::delay_ms(long milliseconds) {
  if (milliseconds <= 0) return;
  auto& clock = machine_.clock();
  clock.wait_until(clock.now() + pc::milliseconds(milliseconds));
}

void Console::speaker_on(unsigned frequency_hz) {
  // The divisor must fit in 16 bits: 18 Hz would need 66287, while 19 Hz needs 62798.
  if (frequency_hz <= 18) return;
  const std::uint8_t port_b = machine_.in(pc::Port::ppi_port_b);
  // The timer channel is set up only when both speaker bits are off. While a tone sounds, a new
  // frequency just loads another divisor. The control word must come before the two counter bytes,
  // as it sets their order.
  if ((port_b & 3) == 0) {
    machine_.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(port_b | 3));
    machine_.out(pc::Port::timer_control, 0xB6);  // channel 2, low then high byte, mode 3 (square wave)
  }
  // 880 Hz gives 1355, or 054Bh, sent as 4Bh and then 05h.
  const unsigned divisor = 1193180u / frequency_hz;
  machine_.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

void Console::speaker_off() {
  // Reads the port first so that its other bits, which don't belong to the speaker, keep their
  // values.
  machine_.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(machine_.in(pc::Port::ppi_port_b) & ~3));
}

pc::TimeOfDay Console::get_time() {
  return machine_.time_of_day();
}

// --- environment and files -----------------------------------------------------------------------

std::string Console::get_env(std::string_view name) const {
  // The first match wins, and a variable that isn't set gives the same empty string as one set to
  // nothing.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view definition(*entry);
    const auto equals = definition.find('=');
    if (equals != std::string_view::npos && same_name_ignoring_case(definition.substr(0, equals), name))
      return std::string(definition.substr(equals + 1));
  }
  return {};
}

std::string Console::find_on_path(std::string_view name, std::string_view list) const {
  namespace fs = std::filesystem;
  // With an error code passed in, the file system calls report failure here instead of throwing,
  // so a directory that can't be read just counts as not holding the file.
  std::error_code error;
  auto holds = [&](const fs::path& directory) {
    const fs::path candidate = directory / fs::path(name);
    if (!fs::is_regular_file(candidate, error)) return std::optional<std::string>();
    // The full name, also for a directory that the list gives relative to the current one.
    const fs::path full = fs::absolute(candidate, error);
    return std::optional<std::string>((error ? candidate : full).lexically_normal().string());
  };
  if (name.empty()) return {};
  // The current directory comes before the list, as in DOS.
  if (auto found = holds(fs::current_path(error))) return *found;
  // DOS separates the directories with semicolons, POSIX with colons; a list may use either.
  std::size_t start = 0;
  // The end of the list acts as a last separator: for "a;b" start goes 0, 2, 4 and the loop ends.
  // Empty entries are skipped.
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(";:", start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view directory = list.substr(start, end - start);
    if (!directory.empty())
      if (auto found = holds(fs::path(directory))) return *found;
    start = end + 1;
  }
  return {};
}

// --- absolute cells ------------------------------------------------------------------------------

void Console::write_at(std::string_view text, int row, int column, std::uint8_t attribute) {
  if (row < 1 || row > screen_rows() || column < 1) return;
  std::size_t offset = pc::TextScreen::offset(column - 1, row - 1);
  auto& memory = machine_.screen.memory;
  for (char c : text) {
    // Both bytes of a cell must fit, so no character is written without its attribute.
    if (offset + 1 >= memory.size()) break;  // screen memory ends here; nothing past it is written
    memory[offset] = static_cast<std::uint8_t>(c);
    memory[offset + 1] = attribute;
    offset += 2;
  }
}

std::optional<CellBuffer> Console::save_rectangle(int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, screen_columns());
  bottom = std::min(bottom, screen_rows());
  const std::size_t cells =
      right < left || bottom < top ? 0 : static_cast<std::size_t>((right - left + 1) * (bottom - top + 1));
  // The machine's heap is asked for two bytes a cell, though the contents live in the vector; a
  // refusal ends the save before any cell is read.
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

void Console::restore_rectangle(int left, int top, int right, int bottom, CellBuffer buffer) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, screen_columns());
  bottom = std::min(bottom, screen_rows());
  std::size_t i = 0;
  // The index moves on only with cells that are drawn, so the buffer must hold the clipped
  // rectangle without gaps.
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right && i + 1 < buffer.size(); ++column, i += 2)
      machine_.screen.set_cell(column - 1, row - 1, {buffer[i], buffer[i + 1]});
}

std::uint8_t Console::adjust_colour(std::uint8_t attribute) const {
  const std::uint8_t mode = machine_.screen.video_mode;
  // Modes 0 and 2 are the grey text modes and 7 is the monochrome one; in all others the attribute
  // passes unchanged.
  if ((mode != 0 && mode != 2 && mode != 7) || machine_.adapter == pc::Adapter::hercules_incolor)
    return attribute;
  constexpr std::uint8_t grey[16] = {0, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15};
  std::uint8_t f = grey[attribute & 15];
  std::uint8_t b = grey[(attribute >> 4) & 7];
  // In mode 2, 1Eh becomes 1Fh by the table alone. In mode 7 the same 1Eh loses its background and
  // gives 0Fh, while 4Eh, whose background maps to 7, turns into reverse video, 70h.
  if (mode == 7 && (f != 0 || b != 0)) {
    if (f == 0 || b == 7) {
      f = 0;
      b = 7;
    } else if (b != 0) {
      b = 0;
    }
  }
  // The blink bit was masked off for the table lookup and returns here, so 9Eh in mode 7 gives
  // 8Fh.
  if (attribute & 0x80) b |= 8;
  return static_cast<std::uint8_t>(b * 16 + f);
}

}  // namespace console
