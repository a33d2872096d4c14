// The timer's ticks as the hosts that draw a shell's screen run them between frames.
#pragma once

#include "pc/machine.h"
#include "pc/time.h"

namespace host {

// Whether a tick with a handler is due by `now`: one that may change the screen.
bool tick_due(const pc::Machine& machine, pc::Nanos now);

// Runs every tick due by `now`; whether they changed the text screen or the font. A resident routine
// that still waits changes neither, and then nothing need be drawn.
bool run_due_ticks(pc::Machine& machine, pc::Nanos now);

}  // namespace host
