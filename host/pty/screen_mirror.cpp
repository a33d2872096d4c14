#include "host/pty/screen_mirror.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "host/pty/shell_screen.h"
#include "host/tty/control_sequences.h"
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

// A cell of the text screen, row by row.
std::size_t index(int column, int row) {
  return static_cast<std::size_t>(row * pc::text_columns + column);
}

bool in_text_screen(int column, int row) {
  return column >= 0 && row >= 0 && column < pc::text_columns && row < pc::text_rows;
}

// What shows of a half of a wide character that stands without its other half: the character's colours.
FrameCell blank_of(const CellStyle& style) {
  FrameCell blank;
  blank.style.foreground = style.foreground;
  blank.style.background = style.background;
  blank.style.inverse = style.inverse;
  return blank;
}

// A blank in the terminal's own colours, as memory_cell() writes it.
constexpr pc::Cell blank_word{' ', 0x07};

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

std::string text_screen_bytes(const pc::TextScreen& screen, const pc::Font& font, int columns, int rows) {
  const pc::Cell blank{' ', 0x07};
  const int last_row = std::min({static_cast<int>(screen.cursor_row), pc::text_rows - 1, rows - 1});
  std::string out;
  for (int row = 0; row <= last_row; ++row) {
    int end = std::min(pc::text_columns, columns);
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
         std::to_string(
             std::min({static_cast<int>(screen.cursor_column), pc::text_columns - 1, columns - 1}) + 1) +
         control::cursor_position_final;
  return out;
}

ScreenMirror::ScreenMirror() : previous_exact_(static_cast<std::size_t>(pc::text_columns) * pc::text_rows) {
  mirrored_.fill(blank_word);
  mirrored_before_.fill(blank_word);
}

void ScreenMirror::resize(int columns, int rows, pc::TextScreen& memory) {
  if (columns == exact_.columns() && rows == exact_.rows()) return;
  Frame resized(columns, rows);
  for (int row = 0; row < std::min(rows, exact_.rows()); ++row)
    for (int column = 0; column < std::min(columns, exact_.columns()); ++column)
      resized.at(column, row) = exact_.at(column, row);
  exact_ = std::move(resized);
  rows_to_compose_.assign(static_cast<std::size_t>(rows), true);
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      if (column < exact_.columns() && row < exact_.rows()) continue;
      // As a cell of the shell's that nothing was written to, so that it matches once it comes back.
      mirrored_[index(column, row)] = blank_word;
      mirrored_before_[index(column, row)] = blank_word;
      previous_exact_[index(column, row)] = {};
      memory.set_cell(column, row, blank_word);
    }
}

void ScreenMirror::set(int column, int row, const FrameCell& exact, pc::TextScreen& memory) {
  if (column < 0 || row < 0 || column >= exact_.columns() || row >= exact_.rows()) return;
  FrameCell& current = exact_.at(column, row);
  if (current == exact) return;
  if (in_text_screen(column, row)) {
    const std::size_t at = index(column, row);
    previous_exact_[at] = current;
    mirrored_before_[at] = mirrored_[at];
    mirrored_[at] = memory_cell(exact);
    memory.set_cell(column, row, mirrored_[at]);
  }
  current = exact;
  rows_to_compose_[static_cast<std::size_t>(row)] = true;
}

void ScreenMirror::update(ShellScreen& shell, pc::TextScreen& memory) {
  resize(shell.columns(), shell.rows(), memory);
  shell.take_changes([&](int column, int row, const FrameCell& cell) { set(column, row, cell, memory); });
}

ScreenMirror::Shown ScreenMirror::shown(const pc::TextScreen& memory, int column, int row) const {
  const pc::Cell word = memory.cell(column, row);
  if (word == mirrored_[index(column, row)]) return Shown::current;
  return word == mirrored_before_[index(column, row)] ? Shown::previous : Shown::routine;
}

bool ScreenMirror::row_current(const pc::TextScreen& memory, int row) const {
  static_assert(sizeof(pc::Cell) == 2 && std::has_unique_object_representations_v<pc::Cell>,
                "a cell is the character and attribute bytes of screen memory");
  const std::size_t at = index(0, row);
  return std::memcmp(&memory.memory[at * 2], &mirrored_[at], pc::text_columns * sizeof(pc::Cell)) == 0;
}

bool ScreenMirror::drawn(const pc::TextScreen& memory, int column, int row) const {
  return in_text_screen(column, row) && column < exact_.columns() && row < exact_.rows() &&
         shown(memory, column, row) == Shown::routine;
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

Frame ScreenMirror::compose(const pc::TextScreen& memory, const pc::Font& font, RoutineCells* routine) const {
  Frame frame = exact_;
  if (routine != nullptr) routine->reset();
  for (int row = 0; row < std::min(exact_.rows(), pc::text_rows); ++row)
    if (!row_shows_shell(memory, row)) compose_row(memory, font, row, frame, routine);
  return frame;
}

void ScreenMirror::compose_into(Frame& frame, const pc::TextScreen& memory, const pc::Font& font,
                                RoutineCells* routine) {
  if (routine != nullptr) routine->reset();
  if (frame.columns() != exact_.columns() || frame.rows() != exact_.rows()) {
    frame = exact_;
    rows_to_compose_.assign(static_cast<std::size_t>(exact_.rows()), true);
  }
  rows_to_compose_.resize(static_cast<std::size_t>(exact_.rows()), true);
  for (int row = 0; row < exact_.rows(); ++row) {
    const bool routine_row = row < pc::text_rows && !row_shows_shell(memory, row);
    const auto at = static_cast<std::size_t>(row);
    if (!rows_to_compose_[at] && !routine_row) continue;
    frame.copy_row(exact_, row);
    if (routine_row) compose_row(memory, font, row, frame, routine);
    // A row the routine drew on is made again next time, when its cells may have gone.
    rows_to_compose_[at] = routine_row;
  }
}

bool ScreenMirror::row_shows_shell(const pc::TextScreen& memory, int row) const {
  if (exact_.columns() >= pc::text_columns) return row_current(memory, row);
  for (int column = 0; column < exact_.columns(); ++column)
    if (shown(memory, column, row) != Shown::current) return false;
  return true;
}

void ScreenMirror::compose_row(const pc::TextScreen& memory, const pc::Font& font, int row, Frame& frame,
                               RoutineCells* routine) const {
  const int columns = std::min(exact_.columns(), pc::text_columns);
  std::array<Shown, pc::text_columns> shown_row{};
  for (int column = 0; column < columns; ++column)
    shown_row[static_cast<std::size_t>(column)] = shown(memory, column, row);
  // The cell of `version` at `column`; nothing where that version has none (the previous cells beyond
  // the text screen).
  const auto version_cell = [&](Shown version, int column) -> const FrameCell* {
    if (column < 0) return nullptr;
    if (version == Shown::current) return column < exact_.columns() ? &exact_.at(column, row) : nullptr;
    return column < columns ? &previous_exact_[index(column, row)] : nullptr;
  };
  const auto shown_at = [&](int column) {
    return column < columns ? shown_row[static_cast<std::size_t>(column)] : Shown::current;
  };
  for (int column = 0; column < columns; ++column) {
    const Shown version = shown_row[static_cast<std::size_t>(column)];
    if (version == Shown::routine) {
      frame.at(column, row) = routine_cell(memory, font, column, row, exact_.at(column, row).style);
      if (routine != nullptr) routine->set(static_cast<std::size_t>(row * pc::text_columns + column));
      continue;
    }
    const FrameCell& cell = *version_cell(version, column);
    // A half of a wide character shows only beside its other half of the same time.
    bool whole = true;
    if (cell.width != CellWidth::single) {
      const bool left = cell.width == CellWidth::wide_left;
      const int other = left ? column + 1 : column - 1;
      const FrameCell* partner = version_cell(version, other);
      if (partner == nullptr)
        whole = version == Shown::current || other < 0;  // the shell's own lone half stays as it is
      else if (partner->width == (left ? CellWidth::wide_right : CellWidth::wide_left))
        whole = shown_at(other) == version;
    }
    if (!whole)
      frame.at(column, row) = blank_of(cell.style);
    else if (version == Shown::previous)
      frame.at(column, row) = cell;
  }
}

}  // namespace host
