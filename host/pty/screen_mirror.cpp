#include "host/pty/screen_mirror.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "host/terminal/control_sequences.h"
#include "pc/attribute.h"
#include "pc/cp866.h"
#include "pc/palette.h"
#include "pc/video_modes.h"

namespace host {

namespace {

constexpr std::uint8_t wide_code = 0xFE;    // ■, and at 248 or above a code a resident routine leaves alone
constexpr std::uint8_t missing_code = '?';  // what a PC shows for a character its code page lacks
constexpr int default_foreground = 7;       // light grey on black, the PC's own text colours
constexpr int default_background = 0;

int distance(Rgb a, Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// The nearest of the first `count` VGA colours.
int nearest_vga(Rgb colour, int count) {
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (int i = 0; i < count; ++i) {
    const int d = distance(colour, pc::vga_colours[static_cast<std::size_t>(i)]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// The VGA colour of a cell colour; `fallback` for the terminal's default.
int vga_colour(const CellColour& colour, int fallback, int count, bool bold) {
  switch (colour.kind) {
    case CellColour::Kind::terminal_default:
      return bold && count == 16 ? fallback | 0x08 : fallback;
    case CellColour::Kind::indexed:
      if (colour.index < 16) {
        // ANSI order has red in bit 0 and blue in bit 2, the VGA the other way round.
        int vga = (colour.index & 0b1010) | ((colour.index & 1) << 2) | ((colour.index >> 2) & 1);
        if (bold && count == 16) vga |= 0x08;  // bold shows bright, as terminals show the first eight
        return count == 16 ? vga : nearest_vga(pc::vga_colours[static_cast<std::size_t>(vga)], count);
      }
      return nearest_vga(xterm_palette_colour(colour.index), count);
    case CellColour::Kind::rgb:
      break;
  }
  return nearest_vga(colour.rgb, count);
}

bool is_wide_pair(const Frame& frame, int column, int row) {
  return frame.at(column, row).width == CellWidth::wide_left && column + 1 < pc::text_columns &&
         frame.at(column + 1, row).width == CellWidth::wide_right;
}

std::size_t index(int column, int row) {
  return static_cast<std::size_t>(row * pc::text_columns + column);
}

}  // namespace

pc::Cell memory_cell(const FrameCell& exact) {
  pc::Cell cell;
  if (exact.width != CellWidth::single)
    cell.character = wide_code;
  else if (exact.text[0] == 0)
    cell.character = ' ';
  else
    cell.character = pc::cp866_from_unicode(exact.text[0]).value_or(missing_code);
  const CellStyle& style = exact.style;
  const CellColour& shown_foreground = style.inverse ? style.background : style.foreground;
  const CellColour& shown_background = style.inverse ? style.foreground : style.background;
  const int foreground =
      vga_colour(shown_foreground, style.inverse ? default_background : default_foreground, 16, style.bold);
  const int background =
      vga_colour(shown_background, style.inverse ? default_foreground : default_background, 8, false);
  cell.attribute = pc::Attribute::of(foreground, background, style.blink).byte();
  return cell;
}

std::string text_screen_bytes(const pc::TextScreen& screen, const pc::Font& font) {
  const pc::Cell blank{' ', 0x07};
  const int last_row = std::min<int>(screen.cursor_row, pc::text_rows - 1);
  std::string out;
  for (int row = 0; row <= last_row; ++row) {
    int end = pc::text_columns;
    while (end > 0 && screen.cell(end - 1, row) == blank) --end;
    if (row > 0) out += "\r\n";
    std::optional<CellStyle> style;
    for (int column = 0; column < end; ++column) {
      const FrameCell cell = text_cell(screen.cell(column, row), screen.video_mode, &font);
      if (!style || *style != cell.style) {
        out += control::csi;
        out += '0';
        if (const std::string parameters = style_parameters(cell.style, ColourDepth::direct);
            !parameters.empty())
          out += ';' + parameters;
        out += control::sgr_final;
        style = cell.style;
      }
      pc::append_utf8(out, cell.text[0]);
    }
    out += control::reset_attributes;
  }
  // CUP to the cursor, where the shell's first output goes on.
  out += control::csi;
  out += std::to_string(last_row + 1) + ';' +
         std::to_string(std::min<int>(screen.cursor_column, pc::text_columns - 1) + 1) +
         control::cursor_position_final;
  return out;
}

ScreenMirror::ScreenMirror() {
  mirrored_.fill(memory_cell(FrameCell{}));
}

void ScreenMirror::set(int column, int row, const FrameCell& exact, pc::TextScreen& memory) {
  exact_.at(column, row) = exact;
  const pc::Cell cell = memory_cell(exact);
  mirrored_[index(column, row)] = cell;
  memory.set_cell(column, row, cell);
}

bool ScreenMirror::drawn(const pc::TextScreen& memory, int column, int row) const {
  return memory.cell(column, row) != mirrored_[index(column, row)];
}

FrameCell ScreenMirror::routine_cell(const pc::TextScreen& memory, const pc::Font& font, int column, int row,
                                     const CellStyle& under) const {
  const pc::Cell cell = memory.cell(column, row);
  FrameCell shown = text_cell(cell, memory.video_mode, &font);
  // The monochrome look has no background colours to keep.
  if (pc::mode_kind(memory.video_mode) == pc::ModeKind::monochrome_text) return shown;
  const CellColour routine_colour = shown.style.foreground;
  shown.style = {};
  shown.style.blink = pc::Attribute{cell.attribute}.blink();
  // Over the background the shell's cell shows, which inverse takes from its foreground.
  shown.style.inverse = under.inverse;
  (under.inverse ? shown.style.background : shown.style.foreground) = routine_colour;
  (under.inverse ? shown.style.foreground : shown.style.background) =
      under.inverse ? under.foreground : under.background;
  return shown;
}

Frame ScreenMirror::compose(const pc::TextScreen& memory, const pc::Font& font) const {
  Frame frame;
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      if (is_wide_pair(exact_, column, row)) {
        const bool left = drawn(memory, column, row);
        const bool right = drawn(memory, column + 1, row);
        if (!left && !right) {
          frame.at(column, row) = exact_.at(column, row);
          frame.at(column + 1, row) = exact_.at(column + 1, row);
        } else {
          // Both halves take the colours of the character, which its left half holds.
          const CellStyle& under = exact_.at(column, row).style;
          FrameCell blank;  // the half the routine left shows the character's background only
          blank.style.foreground = under.foreground;
          blank.style.background = under.background;
          blank.style.inverse = under.inverse;
          for (const int half : {column, column + 1})
            frame.at(half, row) =
                drawn(memory, half, row) ? routine_cell(memory, font, half, row, under) : blank;
        }
        ++column;
        continue;
      }
      const FrameCell& exact = exact_.at(column, row);
      frame.at(column, row) =
          drawn(memory, column, row) ? routine_cell(memory, font, column, row, exact.style) : exact;
    }
  }
  return frame;
}

}  // namespace host
