// The PC's screen as its monitor shows it, pixel for pixel, at the adapter's own resolution: a text mode
// drawn from screen memory and font memory through the palette registers and the DAC, with blink and
// cursor; a graphics mode from the adapter's memory and palette. The window host shows these pictures
// and the headless host writes them to PNG files.
#pragma once

#include <optional>

#include "host/common/adapter_picture.h"
#include "host/monitor/blink.h"
#include "host/monitor/text_cells.h"
#include "pc/machine.h"

namespace host {

// One frame: 720 x 400 for 80 x 25 text, 640 x 480, 640 x 350, 640 x 200, 320 x 200, 720 x 348.
using MonitorPicture = AdapterPicture;

// The look of one text cell of the machine's screen in its current text mode at `phase`: its glyph from
// font memory, its colours through the palette (the monochrome renditions in mode 7).
MonitorCell machine_cell(const pc::Machine& machine, pc::Cell cell, BlinkPhase phase);
// The text cursor as the CRTC shows it at `phase`; nullopt when it is off or hidden.
std::optional<CellCursor> machine_cursor(const pc::Machine& machine, BlinkPhase phase);

// Whether the picture changes with the blink phase: a visible cursor, or a blinking cell that shows
// something, on a text screen.
bool screen_blinks(const pc::Machine& machine);

MonitorPicture draw_monitor(const pc::Machine& machine, BlinkPhase phase);
void draw_monitor(const pc::Machine& machine, BlinkPhase phase, MonitorPicture& picture);

// The width over the height of the area that a picture fills on the monitor: every mode of these
// adapters fills the same 4:3 screen, whatever its pixels.
double display_aspect(const MonitorPicture& picture);

}  // namespace host
