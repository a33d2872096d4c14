// The resident part: on every timer tick the cockroaches wait, run or pause, drawn with redefined
// characters straight into screen memory, and the speaker clicks while one runs.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "roaches/roach.h"

namespace roaches {

// The user tick handler: steps the cockroaches in 80 x 25 text with 16-line characters (and freezes
// them in any other display state), loads the patterns that a finished wait asked for, lets the speaker
// cone back, and passes the tick on to the handler installed before.
void on_timer_tick(pc::Machine& machine, Resident& resident);

// Puts back what the cockroach covered, moves it one step and draws it where the cells are free.
void step_roach(pc::TextScreen& screen, Roach& roach);

// Control-range codes and the top eight: every cockroach code is one, and a cockroach treats a cell that
// holds one as taken.
constexpr bool is_special_char(std::uint8_t code) {
  return code < 30 || code >= 248;
}

// Loads every block of the glyph table into font block 0 (interrupt 10h function 1100h).
void load_glyphs(pc::Machine& machine);

}  // namespace roaches
