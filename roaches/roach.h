// The resident data of one installed copy: four cockroaches, the random generator that the installer
// and the tick routine share, the pending pattern load and the tick handler found at installation.
#pragma once

#include <array>
#include <cstdint>

#include "pc/timer.h"
#include "roaches/word.h"

namespace roaches {

inline constexpr int roach_count = 4;
inline constexpr int block_cell_count = 9;

// One cockroach. Its position is the centre of its 3 x 3 block, column -2 ... 81, row -2 ... 26; cell
// indices are row x 80 + column.
struct Roach {
  std::int16_t wait_ticks = 0;
  std::int16_t pause_ticks = 0;
  std::int16_t run_steps = 0;
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::int16_t step_x = 0;
  std::int16_t step_y = 0;
  // 0 means no antenna: cell 0 is never one.
  std::int16_t antenna_left = 0;
  std::int16_t antenna_right = 0;
  std::int16_t saved_count = 0;
  // What the cockroach covered, as cell words (character + 256 x attribute), and where each belongs.
  std::array<std::uint16_t, block_cell_count> saved_cells{};
  std::array<std::int16_t, block_cell_count> saved_places{};
  friend bool operator==(const Roach&, const Roach&) = default;
};

struct Resident {
  std::array<Roach, roach_count> roach_table{};
  std::uint16_t random_state = 0;
  // Timer ticks before the cockroaches set out.
  std::int16_t start_delay = 0;
  bool glyphs_pending = false;
  pc::TickVector previous_tick_handler;
};

}  // namespace roaches
