#include "host/tty/font_cells.h"

#include <vector>

#include "host/tty/control_sequences.h"
#include "host/tty/graphics_encoder.h"
#include "host/tty/kitty_graphics.h"
#include "host/tty/sixel.h"
#include "pc/attribute.h"
#include "pc/palette.h"

namespace host {

namespace {

constexpr int glyph_width = 8;
// kitty's image ids of the font cells' pictures, above the query's.
constexpr int first_cell_image_id = 1000;
// Enough pictures for every pattern a program may load in a few colours each; beyond them the caches
// start again (a shell that paints many backgrounds under the cockroaches).
constexpr std::size_t most_pictures = 512;

std::size_t cell_index(int column, int row) {
  return static_cast<std::size_t>(row * pc::text_columns + column);
}

std::string cursor_to(int column, int row) {
  return std::string(control::csi) + std::to_string(row + 1) + ';' + std::to_string(column + 1) +
         control::cursor_position_final;
}

bool pattern_bit(const std::array<std::uint8_t, pc::glyph_height>& pattern, int x, int y) {
  return ((pattern[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
}

// The pattern's pixels scaled to `width` x `height`, each the pattern's pixel it falls on, as RGBA: the
// foreground where a bit is set, else the background, or nothing (alpha 0) over the terminal's own.
std::vector<std::uint8_t> pattern_rgba(const std::array<std::uint8_t, pc::glyph_height>& pattern,
                                       pc::Rgb foreground, std::optional<pc::Rgb> background, int width,
                                       int height) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool set = pattern_bit(pattern, x * glyph_width / width, y * pc::glyph_height / height);
      const pc::Rgb colour = set ? foreground : background.value_or(pc::Rgb{});
      const std::uint8_t alpha = set || background ? 0xFF : 0x00;
      rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, alpha});
    }
  return rgba;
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
  if (backdrops && !(*backdrops)[cell_index(column, row)].program_drawn) return painted;
  painted.way = way(font, cell.character, row, terminal_rows);
  if (painted.way == Way::none) return {};
  painted.painted = true;
  const pc::Attribute attribute{cell.attribute};
  painted.foreground = pc::vga_colours[static_cast<std::size_t>(attribute.foreground())];
  painted.background = backdrops ? (*backdrops)[cell_index(column, row)].background
                                 : pc::vga_colours[static_cast<std::size_t>(attribute.background())];
  const auto glyph = font.glyph(cell.character);
  std::copy(glyph.begin(), glyph.end(), painted.pattern.begin());
  return painted;
}

FontCellPainter::PictureKey FontCellPainter::picture_key(const Painted& painted, CellSize cell) {
  PictureKey key{};
  std::copy(painted.pattern.begin(), painted.pattern.end(), key.begin());
  const pc::Rgb background = painted.background.value_or(pc::Rgb{});
  const auto byte = [](int n) { return static_cast<std::uint8_t>(n); };
  const std::array<std::uint8_t, 12> rest = {painted.foreground.red,
                                             painted.foreground.green,
                                             painted.foreground.blue,
                                             background.red,
                                             background.green,
                                             background.blue,
                                             byte(painted.background.has_value()),
                                             static_cast<std::uint8_t>(painted.way),
                                             byte(cell.width_px >> 8),
                                             byte(cell.width_px),
                                             byte(cell.height_px >> 8),
                                             byte(cell.height_px)};
  std::copy(rest.begin(), rest.end(), key.begin() + pc::glyph_height);
  return key;
}

bool FontCellPainter::differs(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows,
                              const CellBackdrops* backdrops) const {
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      const Painted now = wanted(screen, font, column, row, terminal_rows, backdrops);
      const Painted& before = last_[cell_index(column, row)];
      if (now.painted ? (!known_ || now != before) : before.painted) return true;
    }
  return false;
}

void FontCellPainter::invalidate() {
  known_ = false;
  last_ = {};
}

int FontCellPainter::kitty_image(const Painted& now, CellSize cell, std::string& out) {
  const PictureKey key = picture_key(now, cell);
  if (const auto found = kitty_images_.find(key); found != kitty_images_.end()) return found->second;
  // The terminal scales the pattern's own 8 x 16 pixels to the cell (c=1, r=1).
  const std::vector<std::uint8_t> rgba =
      pattern_rgba(now.pattern, now.foreground, now.background, glyph_width, pc::glyph_height);
  const int id = first_cell_image_id + next_image_id_++;
  // Transmitted alone (a=t), to be placed by id; q=2: no answer comes back as input.
  write_kitty_command({.action = 't',
                       .format = 32,
                       .image_id = id,
                       .width_px = glyph_width,
                       .height_px = pc::glyph_height,
                       .quiet = 2},
                      rgba, out);
  kitty_images_.emplace(key, id);
  images_out_ = true;
  ++pictures_made_;
  return id;
}

const std::string& FontCellPainter::encoded(const Painted& now, CellSize cell) {
  const PictureKey key = picture_key(now, cell);
  if (const auto found = encodings_.find(key); found != encodings_.end()) return found->second;
  if (encodings_.size() >= most_pictures) encodings_.clear();
  std::string bytes;
  const GraphicsProtocol protocol = now.way == Way::pixels ? choice_.protocol : GraphicsProtocol::symbols;
  if (protocol == GraphicsProtocol::sixel) {
    // Two colour registers: the foreground, and the background where it is known; an unset pixel
    // (index 2, or 1 without a background) keeps the terminal's own.
    const std::array<pc::Rgb, 2> palette = {now.foreground, now.background.value_or(pc::Rgb{})};
    const int colours = now.background ? 2 : 1;
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(cell.width_px * cell.height_px));
    for (int y = 0; y < cell.height_px; ++y)
      for (int x = 0; x < cell.width_px; ++x)
        indices[static_cast<std::size_t>(y * cell.width_px + x)] =
            pattern_bit(now.pattern, x * glyph_width / cell.width_px, y * pc::glyph_height / cell.height_px)
                ? 0
                : 1;
    write_sixel(
        {std::span(palette).first(static_cast<std::size_t>(colours)), indices, cell.width_px, cell.height_px},
        bytes);
  } else {
    const std::vector<std::uint8_t> rgba =
        pattern_rgba(now.pattern, now.foreground, now.background, glyph_width, pc::glyph_height);
    encode_cell_through_chafa(protocol, depth_, {rgba, glyph_width, pc::glyph_height, true}, cell, bytes);
  }
  ++pictures_made_;
  return encodings_.emplace(key, std::move(bytes)).first->second;
}

void FontCellPainter::paint(const Painted& now, int column, int row, CellSize cell, std::string& out) {
  const std::size_t at = cell_index(column, row);
  const bool kitty = now.way == Way::pixels && choice_.protocol == GraphicsProtocol::kitty;
  const int image = kitty ? kitty_image(now, cell, out) : 0;
  // Where the image is the cell's already, a=p with its placement id moves nothing.
  if (placed_image_[at] != 0 && placed_image_[at] != image) {
    // kitty: the placement of another picture goes, the picture's data stays for its other cells.
    write_kitty_command({.action = 'd',
                         .deletion = 'i',
                         .image_id = placed_image_[at],
                         .placement_id = static_cast<int>(at) + 1,
                         .quiet = 2},
                        {}, out);
  }
  placed_image_[at] = image;
  out += cursor_to(column, row);
  // Under a picture with unset pixels, the cell shows the terminal's own background and nothing else:
  // no stand-in, no earlier picture. A space in the default colours is that in every terminal, which
  // takes the pixels of a sixel away where text is written.
  if (!now.background && now.way == Way::pixels) {
    out += control::reset_attributes;
    out += ' ';
    out += cursor_to(column, row);
  }
  if (kitty) {
    write_kitty_command({.action = 'p',
                         .image_id = image,
                         .placement_id = static_cast<int>(at) + 1,
                         .columns = 1,
                         .rows = 1,
                         .cursor_stays = true,
                         .quiet = 2},
                        {}, out);
    return;
  }
  out += encoded(now, cell);
}

void FontCellPainter::write(const pc::TextScreen& screen, const pc::Font& font, int terminal_rows,
                            CellSize cell, std::string& out, const CellBackdrops* backdrops) {
  std::string cells;
  if (kitty_images_.size() >= most_pictures) invalidate();
  if (!known_) {
    // Placements and images alike: the terminal may have lost them, or kept them where the screen no
    // longer shows them.
    if (images_out_) cells += control::kitty_delete_all_images;
    images_out_ = false;
    kitty_images_.clear();
    placed_image_ = {};
  }
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      Painted& before = last_[cell_index(column, row)];
      // Nearly every cell of a shell's screen, nearly every frame: someone else's, and not painted.
      if (backdrops && !(*backdrops)[cell_index(column, row)].program_drawn && !before.painted &&
          placed_image_[cell_index(column, row)] == 0)
        continue;
      const Painted now = wanted(screen, font, column, row, terminal_rows, backdrops);
      if (!now.painted) {
        // The frame writer has drawn the cell's new character; a kitty image would hide it.
        if (int& placed = placed_image_[cell_index(column, row)]; placed != 0) {
          write_kitty_command({.action = 'd',
                               .deletion = 'i',
                               .image_id = placed,
                               .placement_id = static_cast<int>(cell_index(column, row)) + 1,
                               .quiet = 2},
                              {}, cells);
          placed = 0;
        }
        before = now;
        continue;
      }
      if (known_ && now == before) continue;
      before = now;
      paint(now, column, row, cell, cells);
    }
  known_ = true;
  if (cells.empty()) return;
  out += control::save_cursor;
  out += cells;
  out += control::restore_cursor;
}

}  // namespace host
