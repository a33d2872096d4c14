// A screen of exact cells, of any size, as terminal output. The last frame is kept, so that a frame writes
// only the cells that changed, sets the style only where it changes and moves the cursor by the shortest
// sequence; each frame is bracketed by synchronized output (DEC private mode 2026) and drawn with the
// cursor hidden (DECTCEM), which is then shown where the frame's cursor is, if that is visible.
//
// The cells are what a terminal can show: Unicode text (a wide character fills a cell and its right
// half), colours as the terminal's default, an index of its 256-colour palette or RGB, and the SGR
// renditions. The machine's text screen converts into them; so does any other screen (a shell's).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/tty/colours.h"
#include "pc/font.h"
#include "pc/text_screen.h"

namespace host {

// The renditions of ECMA-48 SGR that a cell keeps; inverse swaps the two colours as SGR 7 does.
struct CellStyle {
  CellColour foreground{};
  CellColour background{};
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool inverse = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

enum class CellWidth : std::uint8_t { single, wide_left, wide_right };

struct FrameCell {
  // A base character and its combining marks, as many as libvterm keeps; 0 ends a shorter text, and
  // an empty text shows as a blank.
  static constexpr std::size_t max_characters = 6;
  std::array<char32_t, max_characters> text{U' '};
  // A wide character stands in its wide_left cell; the wide_right cell after it holds nothing of its own.
  CellWidth width = CellWidth::single;
  CellStyle style{};
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

// The cells of a screen, row by row, with its cursor. By default the size of the PC's text screen; a
// shell's screen has the size of its terminal.
class Frame {
 public:
  Frame() = default;
  // At least one cell each way.
  Frame(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  FrameCell& at(int column, int row) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  const FrameCell& at(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  // The same size and cells, whatever the cursor.
  bool same_cells(const Frame& other) const {
    return columns_ == other.columns_ && rows_ == other.rows_ &&
           same_bytes(cells_.data(), other.cells_.data(), cells_.size());
  }
  // Row `row` of both frames, of the same width, holds the same cells.
  bool same_row(const Frame& other, int row) const {
    const std::size_t first = static_cast<std::size_t>(row * columns_);
    return same_bytes(&cells_[first], &other.cells_[first], static_cast<std::size_t>(columns_));
  }

  // Row `row` of `other`, of the same width, copied over this frame's.
  void copy_row(const Frame& other, int row) {
    const auto first = static_cast<std::ptrdiff_t>(row * columns_);
    std::copy_n(other.cells_.begin() + first, columns_, cells_.begin() + first);
  }

  bool cursor_visible = false;
  int cursor_column = 0;  // 0-based; clamped to the screen when drawn
  int cursor_row = 0;
  friend bool operator==(const Frame&, const Frame&) = default;

 private:
  // Cells compare as bytes, a row at a time: a frame is compared whole every time one is drawn.
  static_assert(std::has_unique_object_representations_v<FrameCell>);
  static bool same_bytes(const FrameCell* a, const FrameCell* b, std::size_t cells) {
    return std::memcmp(a, b, cells * sizeof(FrameCell)) == 0;
  }

  int columns_ = pc::text_columns;
  int rows_ = pc::text_rows;
  std::vector<FrameCell> cells_ = std::vector<FrameCell>(static_cast<std::size_t>(columns_) * rows_);
};

// One cell of the text screen in video mode `video_mode`: the code page 866 character (or the stand-in
// that `font` keeps for a pattern a program loaded), in the VGA colours as RGB with blink, or in mode 7
// the monochrome adapter's look, which has no colours: 07h normal, bit 3 bright (bold), foreground 1
// underlined, 70h reverse, a black foreground on black invisible, bit 7 blink.
FrameCell text_cell(pc::Cell cell, std::uint8_t video_mode, const pc::Font* font = nullptr);
// The whole text screen with its cursor.
Frame text_frame(const pc::TextScreen& screen, const pc::Font* font = nullptr);

// The SGR parameters (without CSI and the final m) that set `style` from SGR 0.
std::string style_parameters(const CellStyle& style, ColourDepth depth);

class FrameWriter {
 public:
  explicit FrameWriter(ColourDepth depth);

  // Appends the bytes that bring the terminal from the last frame to `frame`, which must fit the
  // terminal; nothing when neither a cell nor the cursor changed. A frame after invalidate() (and the
  // first), or of another size than the last, clears the terminal's screen and writes every cell.
  void write_frame(const Frame& frame, std::string& out);
  // Whether write_frame would write anything.
  bool differs(const Frame& frame) const;

  // The machine's text screen, through text_frame; with `font`, loaded patterns show their stand-ins.
  void write_frame(const pc::TextScreen& screen, std::string& out) { write_frame(text_frame(screen), out); }
  void write_frame(const pc::TextScreen& screen, const pc::Font& font, std::string& out) {
    write_frame(text_frame(screen, &font), out);
  }
  bool differs(const pc::TextScreen& screen) const { return differs(text_frame(screen)); }
  bool differs(const pc::TextScreen& screen, const pc::Font& font) const {
    return differs(text_frame(screen, &font));
  }

  // The terminal's screen is unknown (first frame, after a suspend, after a message in its place).
  void invalidate();

  // Puts the terminal's cursor on column 1 of the row below `row` (0-based, within the last frame),
  // with default colours and the cursor shown, as a DOS prompt would follow the program.
  void write_farewell(int row, std::string& out);

 private:
  void clear_screen(std::string& out);
  // The cells of the rows from `first_row` on that differ from last_, which takes them.
  void write_cells(const Frame& frame, int first_row, std::string& out);
  bool cursor_differs(const Frame& frame) const;
  bool rewrite_gap(const Frame& frame, int column, int row, std::string& out);
  void write_cell(const Frame& frame, int column, int row, std::string& out);
  void place_cursor(const Frame& frame, std::string& out);
  void move_to(int column, int row, std::string& out);
  std::string move(int column, int row) const;
  void set_style(const CellStyle& style, std::string& out);
  void show_cursor(bool shown, std::string& out);

  ColourDepth depth_;

  bool known_ = false;  // whether last_ is what the terminal shows
  Frame last_{};

  // The terminal's state as our output left it; -1 or nothing where it is not known.
  int column_ = -1;
  int row_ = -1;
  std::optional<CellStyle> style_;  // the default style after SGR 0
  int cursor_shown_ = -1;
};

}  // namespace host
