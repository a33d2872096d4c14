// Text cells whose character's pattern a program loaded, drawn over the text frame: as the pattern's
// 8 x 16 pixels scaled to the cell in the cell's colours where the terminal takes pixel graphics, else
// as the colour symbol closest to the pattern where that is asked for, or where the program gave no
// stand-in character (which the frame writer draws otherwise). Each goes out between DECSC and DECRC,
// so that the frame writer's cursor and colours stay as it left them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/graphics_layout.h"
#include "host/terminal/graphics_protocol.h"
#include "pc/font.h"
#include "pc/text_screen.h"

namespace host {

// What a host that shows other text beside the machine's screen knows of a cell: whether the program
// drew it (a cell of someone else's text is never painted, whatever its code), and the exact background
// it shows, which the PC's attribute only comes near.
struct CellBackdrop {
  bool program_drawn = true;
  std::optional<pc::Rgb> background;  // nullopt: the attribute's background
  friend bool operator==(const CellBackdrop&, const CellBackdrop&) = default;
};
using CellBackdrops = std::array<CellBackdrop, pc::text_columns * pc::text_rows>;

class FontCellPainter {
 public:
  FontCellPainter(GraphicsChoice choice, ColourDepth depth) : choice_(choice), depth_(depth) {}

  // Whether write would send anything: a painted cell, its colours or its pattern changed.
  // Without `backdrops` every cell is the program's, in its attribute's colours.
  bool differs(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows,
               const CellBackdrops* backdrops = nullptr) const;
  // Appends the cells that changed since the last call, after the frame writer's frame.
  void write(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows, CellSize cell,
             std::string& out, const CellBackdrops* backdrops = nullptr);
  // The terminal's screen was drawn anew (or erased): every cell is painted again.
  void invalidate();

 private:
  // What a cell shows: its character, attribute and the pattern's 16 scan lines; empty when it is
  // no font cell of ours.
  struct Painted {
    bool painted = false;
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    std::array<std::uint8_t, pc::glyph_height> pattern{};
    std::optional<pc::Rgb> background;
    friend bool operator==(const Painted&, const Painted&) = default;
  };
  enum class Way { none, pixels, symbol };
  Way way(const pc::Font& font, std::uint8_t character, int row, int terminal_rows) const;
  Painted wanted(const pc::TextScreen& screen, const pc::Font& font, int column, int row, int terminal_rows,
                 const CellBackdrops* backdrops) const;

  GraphicsChoice choice_;
  ColourDepth depth_;
  bool known_ = false;
  bool images_out_ = false;  // kitty images of ours may be on the screen
  std::array<Painted, pc::text_columns * pc::text_rows> last_{};
};

}  // namespace host
