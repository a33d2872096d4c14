/*
 * Draws the cells whose glyph a program loaded on top of a text frame already sent to the
 * terminal, each as a one-cell image or a block symbol. Both differs and write ask wanted what a
 * cell should show and compare the answer with last_, the record of what was sent before; write
 * then updates that record. A changed cell's bit pattern is expanded to RGB and passed to
 * encode_pixels. The frame has to go out first, or its text would overwrite what is drawn here.
 */
#include "host/terminal/font_cells.h"

#include <vector>

#include "host/terminal/control_sequences.h"
#include "host/terminal/graphics_encoder.h"
#include "pc/attribute.h"
#include "pc/palette.h"

namespace host {

namespace {

constexpr int glyph_width = 8;
// kitty image ids of the font cells: one a cell, above the query's.
constexpr int first_cell_image_id = 1000;

// The id depends on the position alone, so one cell's image can be replaced or deleted without
// touching the others. With 80 columns, column 3 of row 2 gives 1000 + 160 + 3 = 1163.
int cell_image_id(int column, int row) {
  return first_cell_image_id + row * pc::text_columns + column;
}

}  // namespace

FontCellPainter::Way FontCellPainter::way(const pc::Font& font, std::uint8_t character, int row,
                                          int terminal_rows) const {
  if (!font.user_loaded[character]) return Way::none;
  if (choice_.font_cells == FontCells::pixels) {
    // A sixel or iTerm image moves the cursor below itself: on the terminal's last row the screen would
    // scroll. kitty's image is told to leave the cursor.
    if (choice_.protocol == GraphicsProtocol::kitty || row < terminal_rows - 1) return Way::pixels;
  }
  if (choice_.font_cells == FontCells::symbols || font.stand_in[character] == 0) return Way::symbol;
  return Way::none;  // the frame writer's stand-in
}

FontCellPainter::Painted FontCellPainter::wanted(const pc::TextScreen& screen, const pc::Font& font,
                                                 int column, int row, int terminal_rows,
                                                 const CellBackdrops* backdrops) const {
  const pc::Cell cell = screen.cell(column, row);
  Painted painted;
  const CellBackdrop backdrop =
      backdrops ? (*backdrops)[static_cast<std::size_t>(row * pc::text_columns + column)] : CellBackdrop{};
  if (!backdrop.program_drawn || way(font, cell.character, row, terminal_rows) == Way::none) return painted;
  painted.background = backdrop.background;
  painted.painted = true;
  painted.character = cell.character;
  painted.attribute = cell.attribute;
  const auto glyph = font.glyph(cell.character);
  // The pattern is part of the comparison, so a glyph redefined in place repaints its cells though
  // character and attribute stay the same.
  std::copy(glyph.begin(), glyph.end(), painted.pattern.begin());
  return painted;
}

bool FontCellPainter::differs(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows,
                              const CellBackdrops* backdrops) const {
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      const Painted now = wanted(screen, font, column, row, terminal_rows, backdrops);
      const Painted& before = last_[static_cast<std::size_t>(row * pc::text_columns + column)];
      // A cell that stops being painted counts as a change too, so that write can clear its record
      // and any kitty image.
      if (now.painted ? (!known_ || now != before) : before.painted) return true;
    }
  return false;
}

// images_out_ stays set: the emptied last_ no longer tells which cells hold images, so the next
// write uses the flag to delete them all at once.
void FontCellPainter::invalidate() {
  known_ = false;
  last_ = {};
}

void FontCellPainter::write(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows,
                            CellSize cell, std::string& out, const CellBackdrops* backdrops) {
  std::string cells;
  if (!known_ && images_out_) {
    cells += control::kitty_delete_all_images;
    images_out_ = false;
  }
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      Painted& before = last_[static_cast<std::size_t>(row * pc::text_columns + column)];
      const Painted now = wanted(screen, font, column, row, terminal_rows, backdrops);
      if (!now.painted) {
        // The frame writer has drawn the cell's new character; a kitty image would hide it.
        if (before.painted && images_out_)
          cells += "\x1b_Ga=d,d=I,i=" + std::to_string(cell_image_id(column, row)) + ",q=2" +
                   std::string(control::st);
        before = now;
        continue;
      }
      if (known_ && now == before) continue;
      before = now;
      const pc::Attribute attribute{now.attribute};
      const pc::Rgb foreground = pc::vga_colours[static_cast<std::size_t>(attribute.foreground())];
      const pc::Rgb background =
          now.background.value_or(pc::vga_colours[static_cast<std::size_t>(attribute.background())]);
      std::vector<std::uint8_t> rgb;
      rgb.reserve(glyph_width * pc::glyph_height * 3);
      for (const std::uint8_t line : now.pattern)
        for (int x = 0; x < glyph_width; ++x) {
          // Bit 7 is the leftmost pixel: a line of 0x81 lights x = 0 and x = 7.
          const pc::Rgb& colour = (line >> (7 - x)) & 1 ? foreground : background;
          rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
        }
      // Never Way::none here, since wanted has already ruled that out with the same arguments.
      const bool pixels = way(font, now.character, row, terminal_rows) == Way::pixels;
      const GraphicsProtocol protocol = pixels ? choice_.protocol : GraphicsProtocol::symbols;
      encode_pixels(protocol, depth_, {rgb, glyph_width, pc::glyph_height}, {column, row, 1, 1}, cell, cells,
                    cell_image_id(column, row));
      if (protocol == GraphicsProtocol::kitty) images_out_ = true;
    }
  known_ = true;
  // Unchanged cells add nothing, and then no lone save and restore pair is sent.
  if (cells.empty()) return;
  out += control::save_cursor;
  out += cells;
  out += control::restore_cursor;
}

}  // namespace host
