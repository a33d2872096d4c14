#include "roaches/random.h"

namespace roaches {

namespace {

constexpr std::uint32_t multiplier = 15625;

std::uint16_t scramble(Resident& resident) {
  resident.random_state = static_cast<std::uint16_t>(resident.random_state * multiplier);
  return resident.random_state;
}

}  // namespace

std::uint16_t next_random(Resident& resident) {
  resident.random_state = static_cast<std::uint16_t>(resident.random_state * multiplier + 1);
  return resident.random_state;
}

void spawn_roach(Resident& resident, Roach& roach) {
  const std::uint16_t s1 = scramble(resident);
  roach.wait_ticks = wrap16(resident.start_delay + (s1 >> 10));
  roach.run_steps = static_cast<std::int16_t>(((s1 >> 6) & 7) + 2);
  const std::uint16_t s2 = scramble(resident);
  roach.saved_count = 0;
  roach.column = static_cast<std::int16_t>((s2 >> 10) + 8);
  roach.step_x = 0;
  // Bit 8 chooses the edge it waits behind: below the screen it comes up, above it comes down.
  const bool from_top = (s2 & 0x100) != 0;
  roach.row = from_top ? -2 : 26;
  roach.step_y = from_top ? 1 : -1;
}

}  // namespace roaches
