/*
 * Builds one MonitorCell for each position of the PC's text screen and hands the grid to
 * draw_text_cells. ScreenMirror::compose supplies the frame and marks the routine's cells; the
 * others go through shell_cell, which gets its colours from shell_colour. Text and cursor take the
 * same BlinkPhase, and shell_screen_blinks tells the caller whether a new phase alone calls for a
 * redraw. The mirror must be updated from the shell's screen first, as nothing here does it.
 */
#include "host/window/shell_picture.h"

#include <algorithm>
#include <vector>

#include "host/monitor/cursor_lines.h"
#include "pc/cp866.h"

namespace host {

pc::Rgb shell_colour(const CellColour& colour, bool foreground, bool bold) {
  switch (colour.kind) {
    case CellColour::Kind::rgb:
      return colour.rgb;
    case CellColour::Kind::indexed:
      // Bold sets bit 3 of a foreground: index 1 becomes 9, and 9 stays 9. From 16 up, bold
      // changes nothing.
      if (colour.index < 16) return ansi_colours[foreground && bold ? colour.index | 8 : colour.index];
      return xterm_palette_colour(colour.index);
    case CellColour::Kind::terminal_default:
      break;
  }
  return foreground ? vga_colours[bold ? 15 : 7] : vga_colours[0];
}

MonitorCell shell_cell(const FrameCell& cell, const UnicodeGlyphs& glyphs, BlinkPhase phase) {
  MonitorCell out;
  const CellStyle& style = cell.style;
  const pc::Rgb foreground = shell_colour(style.foreground, true, style.bold);
  const pc::Rgb background = shell_colour(style.background, false, false);
  // Swapped after bold is applied, so bold inverse text in colour 1 stands on a background of
  // colour 9.
  out.foreground = style.inverse ? background : foreground;
  out.background = style.inverse ? foreground : background;
  const bool hidden = style.blink && !phase.characters_shown;
  const char32_t character = cell.text[0];
  if (cell.width != CellWidth::wide_right && !hidden && character != 0 && character != U' ') {
    out.glyph = glyphs.glyph(character);
    // The line-drawing characters join across the ninth column as code page 866's C0h-DFh do.
    const auto code = pc::cp866_from_unicode(character);
    out.ninth_column_repeats = code && is_line_graphics_code(*code);
  }
  // Needs no glyph: spaces and the right half of a wide character are underlined too.
  out.underline = style.underline && !hidden;
  return out;
}

void draw_shell_screen(const ScreenMirror& mirror, const pc::Machine& machine, const UnicodeGlyphs& glyphs,
                       bool cursor_visible, int cursor_column, int cursor_row, BlinkPhase phase,
                       MonitorPicture& picture) {
  ScreenMirror::RoutineCells routine;
  const Frame frame = mirror.compose(machine.screen, machine.font, &routine);
  std::vector<MonitorCell> cells(static_cast<std::size_t>(pc::text_columns) * pc::text_rows);
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      // Row by row, shared by the grid and the routine's marks; screen memory has two bytes a
      // cell, so column 5 of row 2 is cell 165, at bytes 330 and 331.
      const std::size_t at = static_cast<std::size_t>(row * pc::text_columns + column);
      // A cell the shell's screen does not reach stays black, as beyond a smaller terminal.
      if (column >= frame.columns() || row >= frame.rows()) continue;
      const FrameCell& shown = frame.at(column, row);
      if (!routine.test(at)) {
        cells[at] = shell_cell(shown, glyphs, phase);
        continue;
      }
      // The routine's cell: its pattern from font memory over the background the shell's cell shows.
      const pc::Cell memory{machine.screen.memory[at * 2], machine.screen.memory[at * 2 + 1]};
      cells[at] = machine_cell(machine, memory, phase);
      // Taken through shell_cell so that an inverse cell gives its swapped background.
      cells[at].background = shell_cell(shown, glyphs, phase).background;
    }
  std::optional<CellCursor> cursor;
  if (cursor_visible && phase.cursor_shown)
    if (const auto lines = cursor_lines(machine.screen.cursor_shape, cell_height_px))
      cursor = CellCursor{cursor_column, cursor_row, lines->first, lines->last};
  draw_text_cells(cells, pc::text_columns, pc::text_rows, cursor, picture);
}

bool shell_screen_blinks(const ScreenMirror& mirror, bool cursor_visible) {
  if (cursor_visible) return true;
  const Frame& frame = mirror.shell_frame();
  // The frame may be larger or smaller than the picture; only cells within both count.
  for (int row = 0; row < std::min(frame.rows(), pc::text_rows); ++row)
    for (int column = 0; column < std::min(frame.columns(), pc::text_columns); ++column)
      if (frame.at(column, row).style.blink) return true;
  return false;
}

}  // namespace host
