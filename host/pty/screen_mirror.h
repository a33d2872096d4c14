// The shell's screen kept twice: its top-left 80 x 25 cells in the machine's screen memory, as a
// foreground program on the PC writes them (code page 866 codes and the nearest text attributes), and
// beside it the whole screen exactly as the shell's terminal holds it. A cell whose memory still holds
// what was mirrored shows exactly; so does, as it was, a cell whose memory holds again what was mirrored
// before its latest change (a resident routine saved that word, and put it back over newer output). Any
// other cell was drawn by the routine, and shows the routine's character in its foreground colour over
// the exact background. A wide character is one cell for this: where the routine drew on either half,
// neither half shows, and once the routine has put its cells back the character shows whole again.
// Cells beyond the text screen always show exactly.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "host/tty/frame_writer.h"
#include "pc/font.h"
#include "pc/text_screen.h"

namespace host {

// A cell as a foreground program writes it: the character's code page 866 code (code FEh, a special
// one to the routine, for both halves of a wide character, and '?' where the code page has none), and
// the nearest VGA colours as its attribute (the renditions' bright for bold, swapped for inverse).
pc::Cell memory_cell(const FrameCell& exact);

// What a program left on the text screen above its cursor and on the cursor's row, as bytes for a
// terminal (UTF-8 text, SGR in 24-bit colour, CR LF between rows, the cursor placed last): how a
// resident program's banner becomes the first lines of the shell's screen. A shell's screen of
// `columns` x `rows` gets only the cells it has, so that each stays in its place.
std::string text_screen_bytes(const pc::TextScreen& screen, const pc::Font& font,
                              int columns = pc::text_columns, int rows = pc::text_rows);

class ShellScreen;

class ScreenMirror {
 public:
  // For a shell's screen of 80 x 25 until resize() says otherwise.
  ScreenMirror();

  // The shell's screen has a new size. The cells kept stay where they were; a cell of the text screen
  // that the shell's screen no longer reaches is blanked in `memory`, and shows nowhere.
  void resize(int columns, int rows, pc::TextScreen& memory);
  // The shell's cell at (column, row): kept, and written into `memory` where it lies in the text screen;
  // what stood there before is kept too. A cell that is the same as before, or outside, changes nothing.
  void set(int column, int row, const FrameCell& exact, pc::TextScreen& memory);
  // Follows the shell's size, then takes its changes: the two calls above.
  void update(ShellScreen& shell, pc::TextScreen& memory);

  const FrameCell& exact(int column, int row) const { return exact_.at(column, row); }
  // The shell's own cells, without the routine's.
  const Frame& shell_frame() const { return exact_; }

  // Where on the text screen the routine's cells show, a bit a cell, row by row.
  using RoutineCells = std::bitset<pc::text_columns * pc::text_rows>;
  // The cells to show, of the shell's size: the shell's, and the routine's where it drew inside the
  // text screen (marked in `routine` where given); the cursor is left to the caller.
  Frame compose(const pc::TextScreen& memory, const pc::Font& font, RoutineCells* routine = nullptr) const;
  // The same into `frame`, which holds what the last call made (or has another size, and is made
  // whole): only the rows that changed since, or that the routine drew on then or now, are made again.
  void compose_into(Frame& frame, const pc::TextScreen& memory, const pc::Font& font,
                    RoutineCells* routine = nullptr);
  // Whether the routine's cell shows at (column, row): inside both screens, where the memory holds
  // neither what was mirrored there last nor what was before.
  bool drawn(const pc::TextScreen& memory, int column, int row) const;

 private:
  // What a cell of the text screen shows: the shell's cell as it is, as it was before its latest
  // change (a word put back that a routine saved before that change), or the routine's.
  enum class Shown : std::uint8_t { current, previous, routine };

  Shown shown(const pc::TextScreen& memory, int column, int row) const;
  // Whether every cell of the row, all 80 of the text screen, holds what was mirrored there last.
  bool row_current(const pc::TextScreen& memory, int row) const;
  // Whether every cell of the row shows the shell's cell as it is now.
  bool row_shows_shell(const pc::TextScreen& memory, int row) const;
  // The routine's cells and the cells put back from before over row `row` of `frame`, which holds the
  // shell's row; for a row that does not show the shell's cells alone (row_shows_shell).
  void compose_row(const pc::TextScreen& memory, const pc::Font& font, int row, Frame& frame,
                   RoutineCells* routine) const;
  FrameCell routine_cell(const pc::TextScreen& memory, const pc::Font& font, int column, int row,
                         const CellStyle& under) const;

  Frame exact_;
  std::vector<bool> rows_to_compose_ = std::vector<bool>(pc::text_rows, true);  // see compose_into
  // Both inside the text screen only, row by row of 80.
  // What was mirrored into each cell last and before, as the words of screen memory, so that a row
  // of memory that holds what was mirrored last compares whole.
  std::array<pc::Cell, static_cast<std::size_t>(pc::text_columns) * pc::text_rows> mirrored_{};
  std::array<pc::Cell, static_cast<std::size_t>(pc::text_columns) * pc::text_rows> mirrored_before_{};
  std::vector<FrameCell> previous_exact_;
};

}  // namespace host
