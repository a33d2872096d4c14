// The program's pseudo-random generator, a 16-bit linear congruence, and the birth of a cockroach.
#pragma once

#include <cstdint>

#include "roaches/roach.h"

namespace roaches {

// random_state x 15625 + 1, modulo 65536: the odd increment gives the full period of 65536 states.
std::uint16_t next_random(Resident& resident);

// Fills `roach` for a new cockroach that waits start_delay plus 0 ... 63 ticks below the bottom edge or
// above the top one. The installer's own step multiplies without adding 1.
void spawn_roach(Resident& resident, Roach& roach);

}  // namespace roaches
