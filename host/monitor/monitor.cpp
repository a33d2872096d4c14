#include "host/monitor/monitor.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/monitor/cursor_lines.h"
#include "pc/attribute.h"
#include "pc/video_modes.h"

namespace host {

namespace {

// Mode 7's renditions on the VGA's monochrome output: normal and bright dots on black.
constexpr pc::Rgb monochrome_normal = pc::vga_colours[7];
constexpr pc::Rgb monochrome_bright = pc::vga_colours[15];
constexpr pc::Rgb black = pc::vga_colours[0];

std::optional<pc::VideoMode> text_mode(const pc::Machine& machine) {
  const auto mode = pc::video_mode(machine.screen.video_mode);
  if (!mode || !mode->is_text()) return std::nullopt;
  return mode;
}

bool monochrome(const pc::Machine& machine) {
  return pc::mode_kind(machine.screen.video_mode) == pc::ModeKind::monochrome_text;
}

// Bit 7 of the attribute blinks as every BIOS mode set leaves it; only the Hercules card's mode control
// lets a program turn that off on our machine.
bool blink_enabled(const pc::Machine& machine) {
  if (machine.video.has_hercules() && monochrome(machine))
    return (machine.video.hercules.mode_control() &
            static_cast<std::uint8_t>(pc::video::HerculesModeControl::blink)) != 0;
  return true;
}

// A colour number 0-15 of the text attribute as the monitor shows it: through the palette registers and
// the DAC on a VGA, the palette's rgbRGB bits on an EGA, the CGA's own colours otherwise.
pc::Rgb attribute_colour(const pc::video::Video& video, int colour) {
  const std::uint8_t register_value = video.palette.values[static_cast<std::size_t>(colour & 0x0F)];
  if (video.has_dac()) return pc::video::to_rgb(video.dac.shown(register_value));
  if (video.has_planes()) return pc::video::ega_colour(register_value);
  return pc::vga_colours[static_cast<std::size_t>(colour & 0x0F)];
}

// The monochrome adapter's attribute: no colours, only its renditions; black on the normal colour
// for 70h, nothing for a black foreground otherwise, the underline for foreground 1 on background 0
// (the attribute controller underlines x000x001 only).
void monochrome_look(pc::Attribute attribute, MonitorCell& cell) {
  const int foreground = attribute.base_foreground();
  cell.background = black;
  cell.foreground = attribute.intense() ? monochrome_bright : monochrome_normal;
  if (foreground == 0 && attribute.background() == 7) {
    cell.foreground = black;
    cell.background = monochrome_normal;
  } else if (foreground == 0) {
    // The cursor still shows in the normal colour over the blank cell.
    cell.glyph = {};
    cell.foreground = monochrome_normal;
  } else {
    cell.underline = foreground == 1 && attribute.background() == 0;
  }
}

bool shows_foreground(const MonitorCell& cell) {
  const bool any_dot = cell.underline || std::any_of(cell.glyph.begin(), cell.glyph.end(),
                                                     [](std::uint8_t bits) { return bits != 0; });
  return any_dot && cell.foreground != cell.background;
}

pc::Cell screen_cell(const pc::TextScreen& screen, int columns, int column, int row) {
  const auto at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column) * 2;
  return {screen.memory[at], screen.memory[at + 1]};
}

void black_picture(int width, int height, MonitorPicture& picture) {
  picture.width = width;
  picture.height = height;
  picture.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
}

}  // namespace

MonitorCell machine_cell(const pc::Machine& machine, pc::Cell cell, BlinkPhase phase) {
  MonitorCell out;
  const auto glyph = machine.font.glyph(cell.character);
  std::copy(glyph.begin(), glyph.end(), out.glyph.begin());
  out.ninth_column_repeats = is_line_graphics_code(cell.character);
  const pc::Attribute attribute{cell.attribute};
  const bool blink = blink_enabled(machine);
  if (monochrome(machine)) {
    monochrome_look(attribute, out);
  } else {
    out.foreground = attribute_colour(machine.video, attribute.foreground());
    // Without blink, bit 7 is the background's intensity.
    out.background = attribute_colour(machine.video, blink ? attribute.background() : cell.attribute >> 4);
  }
  // A blinking character's dots go, its colours stay: the cursor in its cell keeps its colour.
  if (blink && attribute.blink() && !phase.characters_shown) {
    out.glyph = {};
    out.underline = false;
  }
  return out;
}

std::optional<CellCursor> machine_cursor(const pc::Machine& machine, BlinkPhase phase) {
  const auto mode = text_mode(machine);
  if (!phase.cursor_shown || !mode) return std::nullopt;
  const pc::TextScreen& screen = machine.screen;
  const auto lines = cursor_lines(screen.cursor_shape, cell_height_px);
  if (!lines || screen.cursor_column >= mode->columns || screen.cursor_row >= mode->rows())
    return std::nullopt;
  return CellCursor{screen.cursor_column, screen.cursor_row, lines->first, lines->last};
}

bool screen_blinks(const pc::Machine& machine) {
  const auto mode = text_mode(machine);
  if (!mode || machine.video.graphics_display()) return false;
  if (machine_cursor(machine, {true, true})) return true;
  if (!blink_enabled(machine)) return false;
  for (int row = 0; row < mode->rows(); ++row)
    for (int column = 0; column < mode->columns; ++column) {
      const pc::Cell cell = screen_cell(machine.screen, mode->columns, column, row);
      if (pc::Attribute{cell.attribute}.blink() &&
          shows_foreground(machine_cell(machine, cell, {true, true})))
        return true;
    }
  return false;
}

void draw_monitor(const pc::Machine& machine, BlinkPhase phase, MonitorPicture& picture) {
  if (machine.video.graphics_display()) {
    picture = adapter_picture(machine.video);
    return;
  }
  const auto mode = text_mode(machine);
  if (!mode) {
    // A graphics mode that this adapter cannot show, or a mode number without a mode: a dark screen.
    const auto shown = pc::video_mode(machine.screen.video_mode);
    black_picture(shown ? shown->width : 720, shown ? shown->height : 400, picture);
    return;
  }
  const int columns = mode->columns;
  const int rows = mode->rows();
  const bool video_off = machine.video.has_hercules() && monochrome(machine) &&
                         (machine.video.hercules.mode_control() &
                          static_cast<std::uint8_t>(pc::video::HerculesModeControl::video_on)) == 0;
  if (video_off) {
    black_picture(columns * cell_width_px, rows * cell_height_px, picture);
    return;
  }
  std::vector<MonitorCell> cells;
  cells.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      cells.push_back(machine_cell(machine, screen_cell(machine.screen, columns, column, row), phase));
  draw_text_cells(cells, columns, rows, machine_cursor(machine, phase), picture);
}

MonitorPicture draw_monitor(const pc::Machine& machine, BlinkPhase phase) {
  MonitorPicture picture;
  draw_monitor(machine, phase, picture);
  return picture;
}

double display_aspect(const MonitorPicture&) {
  return 4.0 / 3.0;
}

}  // namespace host
