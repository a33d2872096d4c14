// The shell's screen as the monitor shows it: each cell's character drawn from the console font's glyph
// for it (a replacement where the font has none), in the shell's exact colours (24-bit, xterm's 256 and
// the 16 ANSI colours as the VGA's), the cursor as the PC's cursor shape; and wherever the resident
// routine drew, its character from font memory in its attribute's colour over the shell's background.
#pragma once

#include "host/common/font_file.h"
#include "host/monitor/monitor.h"
#include "host/pty/screen_mirror.h"
#include "host/tty/frame_writer.h"

namespace host {

// A colour of the shell's as RGB: the terminal's default as the PC's light grey on black, bold making
// the default and the first eight colours bright, as xterm does.
pc::Rgb shell_colour(const CellColour& colour, bool foreground, bool bold);

// One cell of the shell's as the monitor draws it; the right half of a wide character is blank.
MonitorCell shell_cell(const FrameCell& cell, const UnicodeGlyphs& glyphs, BlinkPhase phase);

// The text screen's 80 x 25: the mirror's composite over the machine's screen memory and font, the
// shell's cursor where it is visible (`cursor_column`, `cursor_row`).
void draw_shell_screen(const ScreenMirror& mirror, const pc::Machine& machine, const UnicodeGlyphs& glyphs,
                       bool cursor_visible, int cursor_column, int cursor_row, BlinkPhase phase,
                       MonitorPicture& picture);

// Whether that picture changes with the blink phase: a visible cursor, or a blinking cell.
bool shell_screen_blinks(const ScreenMirror& mirror, bool cursor_visible);

}  // namespace host
