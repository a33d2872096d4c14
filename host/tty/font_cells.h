// Text cells whose character's pattern a program loaded, drawn over the text frame: as the pattern's
// 8 x 16 pixels scaled to the cell in the cell's colours where the terminal takes pixel graphics, else
// as the colour symbol closest to the pattern where that is asked for, or where the program gave no
// stand-in character (which the frame writer draws otherwise). Each goes out between DECSC and DECRC,
// so that the frame writer's cursor and colours stay as it left them.
//
// A cell over the terminal's own background keeps it: the cell is erased in the default colours and
// only the pattern's set pixels are drawn (sixel's P2 = 1, kitty's and iTerm's alpha). Each picture of a
// pattern in its colours and cell size is made once: its sixel or iTerm bytes, or its symbol, are kept,
// and a kitty image is transmitted once and then placed by id wherever it shows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/tty/colours.h"
#include "host/tty/graphics_layout.h"
#include "host/tty/graphics_protocol.h"
#include "pc/font.h"
#include "pc/text_screen.h"

namespace host {

// What a host that shows other text beside the machine's screen knows of a cell: whether the program
// drew it (a cell of someone else's text is never painted, whatever its code), and the exact background
// it shows.
struct CellBackdrop {
  bool program_drawn = true;
  std::optional<pc::Rgb> background;  // nullopt: the terminal's default background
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
  // The terminal's screen was drawn anew (or erased): every cell is painted again, and kitty's images
  // transmitted again.
  void invalidate();
  // How many pictures were made (encoded, or transmitted to kitty) in all: each once, while it is kept.
  std::size_t pictures_made() const { return pictures_made_; }

 private:
  enum class Way : std::uint8_t { none, pixels, symbol };
  // What a cell shows; painted false when it is no font cell of ours.
  struct Painted {
    bool painted = false;
    Way way = Way::none;
    std::array<std::uint8_t, pc::glyph_height> pattern{};
    pc::Rgb foreground{};
    std::optional<pc::Rgb> background;  // nullopt: the terminal's own
    friend bool operator==(const Painted&, const Painted&) = default;
  };
  // A painted cell's picture as a key of the caches: the pattern, its colours, the way and cell size.
  using PictureKey = std::array<std::uint8_t, pc::glyph_height + 12>;
  static PictureKey picture_key(const Painted& painted, CellSize cell);

  Way way(const pc::Font& font, std::uint8_t character, int row, int terminal_rows) const;
  Painted wanted(const pc::TextScreen& screen, const pc::Font& font, int column, int row, int terminal_rows,
                 const CellBackdrops* backdrops) const;
  void paint(const Painted& now, int column, int row, CellSize cell, std::string& out);
  // The kitty image of the picture, transmitted where it is new; its id.
  int kitty_image(const Painted& now, CellSize cell, std::string& out);
  // The bytes that draw the picture at the cursor (sixel, iTerm or symbol), made where they are new.
  const std::string& encoded(const Painted& now, CellSize cell);

  GraphicsChoice choice_;
  ColourDepth depth_;
  bool known_ = false;
  bool images_out_ = false;  // kitty images of ours may be on the screen
  std::array<Painted, pc::text_columns * pc::text_rows> last_{};
  std::array<int, pc::text_columns * pc::text_rows> placed_image_{};  // kitty's image id in each cell, or 0
  std::map<PictureKey, std::string> encodings_;
  std::map<PictureKey, int> kitty_images_;
  int next_image_id_ = 0;
  std::size_t pictures_made_ = 0;
};

}  // namespace host
