// The life of a cockroach over the ticks: waiting, the pattern load, entry, pauses and new runs.
#include <gtest/gtest.h>

#include <string>

#include "roaches/tick_routine.h"
#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::arriving_at;
using roach_rig::Rig;
using roach_rig::state_before;

TEST(RoachStates, WaitThenLoadThenEnterThenPause) {
  Rig rig;
  rig.install();  // tick count 0: all four wait 540 ticks at column 8, row 26, with 2 entry steps
  rig.tick(539);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.roach(i).wait_ticks, 1);
  EXPECT_FALSE(rig.machine.font.user_loaded[0x02]);

  // The wait ends: the patterns load at the end of this tick; the cockroaches start at the next.
  rig.tick();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.roach(i).wait_ticks, 0);
  EXPECT_TRUE(rig.machine.font.user_loaded[0x02]);
  EXPECT_FALSE(rig.resident->glyphs_pending);
  EXPECT_EQ(rig.clicks(), 0);
  EXPECT_EQ(rig.roach(0).row, 26);

  rig.tick();
  EXPECT_EQ(rig.clicks(), 1);
  EXPECT_EQ(rig.roach(0).row, 25);
  EXPECT_EQ(rig.character(7, 24), 0x1D);  // only the antennae are on the screen
  EXPECT_EQ(rig.character(8, 24), ' ');
  EXPECT_EQ(rig.character(9, 24), 0x0D);
  // The others stand on the same cells, which the first one holds: they draw nothing.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(rig.roach(i).saved_count, 0);

  rig.tick();
  EXPECT_EQ(rig.clicks(), 2);
  // The entry ends: next_random() from state 0 gives 1, 15626, 34651, 28980 in table order, and the
  // pauses (state >> 11) + 40 are 40, 47, 56, 54.
  const std::int16_t pauses[] = {40, 47, 56, 54};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rig.roach(i).row, 24);
    EXPECT_EQ(rig.roach(i).run_steps, 0);
    EXPECT_EQ(rig.roach(i).pause_ticks, pauses[i]);
  }
  EXPECT_EQ(rig.resident->random_state, 28980);

  rig.tick(39);
  EXPECT_EQ(rig.roach(0).pause_ticks, 1);
  EXPECT_EQ(rig.clicks(), 2);  // a pause is silent
  rig.tick();
  EXPECT_EQ(rig.roach(0).pause_ticks, 0);
  EXPECT_GE(rig.roach(0).run_steps, 4);
  EXPECT_LE(rig.roach(0).run_steps, 11);
}

TEST(RoachStates, AWaitThatStartsAtZeroRunsAtOnceWithoutALoad) {
  Rig rig;
  rig.install({"-1"}, 18);  // the first cockroach's wait is -18 + 18 = 0
  rig.tick();
  EXPECT_EQ(rig.roach(0).row, -1);
  EXPECT_EQ(rig.roach(0).run_steps, 3);
  EXPECT_EQ(rig.clicks(), 1);
  EXPECT_FALSE(rig.machine.font.user_loaded[0x02]);
}

struct EntryCase {
  int start_row;
  int step_y;
  int pause_row;
  // The rows of the block that are on the screen, from the top, with the characters drawn there.
  int first_screen_row;
  std::array<std::array<std::uint8_t, 3>, 2> drawn;
};

TEST(RoachStates, TwoEntryStepsLeaveTwoRowsOnTheScreen) {
  const EntryCase cases[] = {
      {26, -1, 24, 23, {{{0x1D, ' ', 0x0D}, {0x01, 0x02, 0x03}}}},  // up: antennae, head and front legs
      {-2, 1, 0, 0, {{{0x0B, 0x13, 0x14}, {0xFC, ' ', 0xF8}}}},     // down: head and front legs, antennae
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("from row " + std::to_string(c.start_row));
    Rig rig;
    roaches::Roach start;
    start.wait_ticks = 1;
    start.run_steps = 2;
    start.column = 40;
    start.row = static_cast<std::int16_t>(c.start_row);
    start.step_y = static_cast<std::int16_t>(c.step_y);
    roaches::Roach& roach = rig.install_one(start);
    rig.tick(3);
    EXPECT_EQ(roach.row, c.pause_row);
    EXPECT_EQ(roach.run_steps, 0);
    EXPECT_GE(roach.pause_ticks, 40);
    for (int row = 0; row < pc::text_rows; ++row)
      for (int column = 38; column <= 42; ++column) {
        const int block_row = row - c.first_screen_row;
        const bool in_block = block_row >= 0 && block_row < 2 && column >= 39 && column <= 41;
        const std::uint8_t expected = in_block ? c.drawn[block_row][column - 39] : ' ';
        EXPECT_EQ(rig.character(column, row), expected) << column << ", " << row;
        EXPECT_EQ(rig.attribute(column, row), expected == ' ' ? 0x07 : 0x06) << column << ", " << row;
      }
  }
}

TEST(RoachStates, APauseLastsFortyToSeventyOneTicks) {
  struct PauseCase {
    std::uint16_t state;  // what next_random() gives as the run ends
    std::int16_t pause_ticks;
  };
  const PauseCase cases[] = {{0x0000, 40}, {0x07FF, 40}, {0x0800, 41},
                             {0x8000, 56}, {0xF7FF, 70}, {0xFFFF, 71}};
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.state);
    Rig rig;
    roaches::Roach& roach = rig.install_one(arriving_at(40, 12, -1));
    rig.resident->random_state = state_before(c.state);
    rig.tick();
    ASSERT_EQ(roach.pause_ticks, c.pause_ticks);
    rig.tick(static_cast<std::uint64_t>(c.pause_ticks - 1));
    EXPECT_EQ(roach.run_steps, 0);
    EXPECT_EQ(roach.column, 40);
    EXPECT_EQ(roach.row, 12);
    rig.tick();
    EXPECT_EQ(roach.pause_ticks, 0);
    EXPECT_GE(roach.run_steps, 4);
  }
}

// A cockroach in the last tick of its pause at (column, row); the tick's twitch draws one state and the
// new run the next.
roaches::Roach pausing_at(int column, int row) {
  roaches::Roach roach;
  roach.pause_ticks = 1;
  roach.column = static_cast<std::int16_t>(column);
  roach.row = static_cast<std::int16_t>(row);
  roach.step_y = -1;
  return roach;
}

TEST(RoachStates, ANewRunTakesItsLengthAndSidewaysStepFromOneState) {
  struct RunCase {
    std::uint16_t state;
    std::int16_t run_steps;  // (state >> 13) + 4
    std::int16_t step_x;     // ((state & 1FFFh) - 4096) / 3072, truncated
  };
  const RunCase cases[] = {
      {0x0000, 4, -1},   // -4096 / 3072
      {0x0400, 4, -1},   // 1024: -3072 / 3072
      {0x0401, 4, 0},    // 1025: -3071 / 3072
      {0x1BFF, 4, 0},    // 7167: 3071 / 3072
      {0x1C00, 4, 1},    // 7168: 3072 / 3072
      {0x2000, 5, -1},   // the low 13 bits are 0 again
      {0xE000, 11, -1},  //
      {0xFFFF, 11, 1},   // 8191: 4095 / 3072
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.state);
    Rig rig;
    roaches::Roach& roach = rig.install_one(pausing_at(40, 12));
    rig.resident->random_state = state_before(state_before(c.state));
    rig.tick();
    EXPECT_EQ(roach.run_steps, c.run_steps);
    EXPECT_EQ(roach.step_x, c.step_x);
    EXPECT_NE(roach.step_y, 0);
  }
}

TEST(RoachStates, ANewRunDrawsItsUpOrDownStepUntilItIsNotZero) {
  struct StepCase {
    std::uint16_t state;  // the first state drawn for the step
    std::int16_t step_y;  // (state - 32768) / 16384, truncated, drawn again while 0
    std::uint16_t last_state;
  };
  const StepCase cases[] = {
      {1, -1, 1},
      {16384, -1, 16384},
      {49152, 1, 49152},
      {65535, 1, 65535},
      {0, -2, 0},
      // 40647 x 15625 + 1 = 0 modulo 65536: the step of 40647 is 0, so 0 is drawn next.
      {40647, -2, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.state);
    Rig rig;
    roaches::Roach& roach = rig.install_one(pausing_at(40, 12));
    rig.resident->random_state = state_before(state_before(state_before(c.state)));
    rig.tick();
    EXPECT_EQ(roach.step_y, c.step_y);
    EXPECT_EQ(rig.resident->random_state, c.last_state);
  }
}

TEST(RoachStates, OutsideTheScreenANewRunHeadsBackInward) {
  struct EdgeCase {
    int column, row;
    std::int16_t step_x, step_y;
    bool draws_step_y;
  };
  // The run's state is 0, which inside the screen would give step_x -1.
  const EdgeCase cases[] = {
      {-2, 26, 1, -1, false}, {-1, 25, 1, -1, false}, {81, -2, -1, 1, false},
      {80, -1, -1, 1, false}, {0, 24, -1, 0, true},   {79, 0, -1, 0, true},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
    Rig rig;
    roaches::Roach& roach = rig.install_one(pausing_at(c.column, c.row));
    rig.resident->random_state = state_before(state_before(0));
    rig.tick();
    EXPECT_EQ(roach.step_x, c.step_x);
    if (c.draws_step_y) {
      EXPECT_NE(roach.step_y, 0);
      EXPECT_NE(rig.resident->random_state, 0);
    } else {
      EXPECT_EQ(roach.step_y, c.step_y);
      EXPECT_EQ(rig.resident->random_state, 0);  // no state drawn for the step
    }
  }
}

TEST(RoachStates, AStepStopsInTheOutermostRingAndDrawsNothingThere) {
  struct MoveCase {
    int column, row, step_x, step_y;
    int expected_column, expected_row;
  };
  const MoveCase cases[] = {
      {81, 12, 1, 1, 81, 13}, {-2, 12, -1, -1, -2, 11}, {40, -1, 0, -2, 40, -2},
      {40, 26, 0, 1, 40, 26}, {40, 0, 0, -2, 40, -2},   {80, 25, 1, 1, 81, 26},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
    Rig rig;
    roaches::Roach start;
    start.run_steps = 5;
    start.column = static_cast<std::int16_t>(c.column);
    start.row = static_cast<std::int16_t>(c.row);
    start.step_x = static_cast<std::int16_t>(c.step_x);
    start.step_y = static_cast<std::int16_t>(c.step_y);
    roaches::Roach& roach = rig.install_one(start);
    const pc::TextScreen before = rig.machine.screen;
    rig.tick();
    EXPECT_EQ(roach.column, c.expected_column);
    EXPECT_EQ(roach.row, c.expected_row);
    EXPECT_EQ(roach.saved_count, 0);
    EXPECT_EQ(roach.antenna_left, 0);
    EXPECT_EQ(roach.antenna_right, 0);
    EXPECT_EQ(rig.machine.screen.memory, before.memory);
  }
}

}  // namespace
