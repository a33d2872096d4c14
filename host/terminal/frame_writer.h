// The machine's text screen as terminal output. The last frame is kept, so that a frame writes only the
// cells that changed, sets the attribute only where it changes and moves the cursor by the shortest
// sequence; each frame is bracketed by synchronized output (DEC private mode 2026) and drawn with the
// cursor hidden (DECTCEM), which is then shown where the machine's cursor is, if that is visible.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/terminal/colours.h"
#include "pc/text_screen.h"

namespace host {

class FrameWriter {
 public:
  explicit FrameWriter(ColourDepth depth);

  // Appends the bytes that bring the terminal from the last frame to `screen`; nothing when neither a
  // cell nor the cursor changed. A frame after invalidate() (and the first) clears the terminal's
  // screen and writes every cell.
  void write_frame(const pc::TextScreen& screen, std::string& out);
  // Whether write_frame would write anything.
  bool differs(const pc::TextScreen& screen) const;
  // The terminal's screen is unknown (first frame, after a suspend, after a message in its place).
  void invalidate();

  // Puts the terminal's cursor on column 1 of the row below `row` (0-based), with default colours
  // and the cursor shown, as a DOS prompt would follow the program.
  void write_farewell(int row, std::string& out);

 private:
  void move_to(int column, int row, std::string& out);
  std::string move(int column, int row) const;
  void set_attribute(std::uint8_t attribute, std::string& out);
  void show_cursor(bool shown, std::string& out);

  std::array<std::string, 8> background_;
  std::array<std::string, 16> foreground_;

  bool known_ = false;  // whether last_ is what the terminal shows
  std::array<std::uint8_t, pc::text_bytes> last_{};
  bool cursor_was_visible_ = false;
  int cursor_was_column_ = 0;
  int cursor_was_row_ = 0;

  // The terminal's state as our output left it; -1 where it is not known.
  int column_ = -1;
  int row_ = -1;
  int attribute_ = -1;  // the attribute its SGR state shows; default_attribute after SGR 0
  int cursor_shown_ = -1;
};

}  // namespace host
