// Text console services on a pc::Machine: a window, a current attribute, teletype output, keys with the
// pending scan code, delays, the speaker, the DOS clock, the environment, the path search and the writing
// of a file; and the absolute cell operations that the menu engine draws with.
//
// One class, its members defined by concern: window.cpp (window, attribute and output), keys.cpp,
// sound.cpp, time_and_environment.cpp, cells.cpp (absolute cells and the cursor) and files.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/attribute.h"
#include "pc/machine.h"

namespace console {

// Window edges, absolute and 1-based.
struct Window {
  std::uint8_t left = 1;
  std::uint8_t top = 1;
  std::uint8_t right = 80;
  std::uint8_t bottom = 25;
};

// The hardware cursor: absolute, 1-based position and shape.
struct CursorState {
  std::uint8_t column = 1;
  std::uint8_t row = 1;
  pc::CursorShape shape{};
};

// Cells of a saved rectangle, row by row, character then attribute.
using CellBuffer = std::vector<std::uint8_t>;

class Console {
 public:
  explicit Console(pc::Machine& machine);

  pc::Machine& machine() { return machine_; }
  pc::Heap& heap() { return machine_.heap; }

  // --- window and output (window.cpp) ---

  // Window and cursor; positions are window-relative and 1-based.
  void move_cursor(int column, int row);
  void set_window(int left, int top, int right, int bottom);
  Window window() const { return window_; }
  int cursor_column() const;
  int cursor_row() const;
  void clear_window();
  void delete_line();

  // Attribute.
  void set_text_colour(std::uint8_t value);
  void set_back_colour(std::uint8_t value);
  void set_attribute(std::uint8_t value) { attribute_ = value; }
  std::uint8_t attribute() const { return attribute_; }
  // The bright half of the sixteen foreground colours.
  void raise_intensity() { attribute_ = pc::Attribute{attribute_}.with_intensity(true).byte(); }
  void lower_intensity() { attribute_ = pc::Attribute{attribute_}.with_intensity(false).byte(); }

  // Output at the cursor in the current attribute; CR, LF, BS and BEL act as on a terminal.
  void write_text(std::string_view text);
  void write_char(std::uint8_t ch);
  void write_int(long value, int width);
  void write_real(double value, int width, int decimals);
  void write_line();

  // --- keys (keys.cpp); their codes are in console/keys.h ---

  std::uint8_t read_key();
  bool key_pressed();
  pc::Keystroke read_keystroke();

  // --- sound (sound.cpp) ---

  void speaker_on(unsigned frequency_hz);
  void speaker_off();

  // --- time and environment (time_and_environment.cpp) ---

  void delay_ms(long milliseconds);
  pc::TimeOfDay get_time();
  std::string get_env(std::string_view name) const;

  // --- files (files.cpp) ---

  std::string find_on_path(std::string_view name, std::string_view list) const;
  // Creates the file `name`, or replaces what an existing one holds, with `bytes`; true when all of them
  // were written. A name that is a symbolic link, a FIFO, a device or a directory, a file with a second
  // link, and an existing file without write permission for its owner are left as they are; a file that
  // the call itself creates takes mode 0666 less the umask.
  [[nodiscard]] bool write_file(std::string_view name, std::string_view bytes);

  // --- absolute cells and the cursor (cells.cpp) ---

  int screen_columns() const { return pc::text_columns; }
  int screen_rows() const { return pc::text_rows; }
  void write_at(std::string_view text, int row, int column, std::uint8_t attribute);
  std::optional<CellBuffer> save_rectangle(int left, int top, int right, int bottom);
  void restore_rectangle(int left, int top, int right, int bottom, CellBuffer buffer);
  std::uint8_t adjust_colour(std::uint8_t attribute) const;
  void hide_cursor();
  void show_cursor();
  void place_cursor(int column, int row);
  CursorState cursor_state() const;
  void restore_cursor_state(const CursorState& state);

 private:
  void put_glyph(std::uint8_t ch);
  void line_feed();
  void scroll_window_up(int first_row);
  void beep();

  pc::Machine& machine_;
  Window window_;
  std::uint8_t attribute_ = 0x07;
  std::optional<std::uint8_t> pending_scan_code_;
};

}  // namespace console
