// The shell's screen kept twice: in the machine's screen memory, as a foreground program on the PC writes
// it (code page 866 codes and the nearest text attributes), and beside it exactly as the shell's terminal
// holds it. A cell whose memory still holds what was mirrored shows exactly; any other cell was drawn by
// a resident routine, and shows the routine's character in its foreground colour over the exact
// background. A wide character is one cell for this: where the routine drew on either half, neither
// half shows, and once the routine has put its cells back the character shows whole again.
#pragma once

#include <array>
#include <string>

#include "host/terminal/frame_writer.h"
#include "pc/font.h"
#include "pc/text_screen.h"

namespace host {

// A cell as a foreground program writes it: the character's code page 866 code (code FEh, a special
// one to the routine, for both halves of a wide character, and '?' where the code page has none), and
// the nearest VGA colours as its attribute (the renditions' bright for bold, swapped for inverse).
pc::Cell memory_cell(const FrameCell& exact);

// What a program left on the text screen above its cursor and on the cursor's row, as bytes for a
// terminal (UTF-8 text, SGR in 24-bit colour, CR LF between rows, the cursor placed last): how a
// resident program's banner becomes the first lines of the shell's screen.
std::string text_screen_bytes(const pc::TextScreen& screen, const pc::Font& font);

class ScreenMirror {
 public:
  ScreenMirror();

  // The shell's cell at (column, row): kept, and written into `memory`.
  void set(int column, int row, const FrameCell& exact, pc::TextScreen& memory);
  const FrameCell& exact(int column, int row) const { return exact_.at(column, row); }
  // The shell's own cells, without the routine's.
  const Frame& shell_frame() const { return exact_; }

  // The cells to show, the shell's and the routine's; the cursor is left to the caller.
  Frame compose(const pc::TextScreen& memory, const pc::Font& font) const;
  // Whether the routine drew the cell: its memory no longer holds what was mirrored there.
  bool drawn(const pc::TextScreen& memory, int column, int row) const;

 private:
  FrameCell routine_cell(const pc::TextScreen& memory, const pc::Font& font, int column, int row,
                         const CellStyle& under) const;

  Frame exact_{};
  std::array<pc::Cell, static_cast<std::size_t>(pc::text_columns) * pc::text_rows> mirrored_{};
};

}  // namespace host
