#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "roaches/random.h"
#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::Rig;

struct Born {
  std::int16_t wait_ticks;
  std::int16_t run_steps;
  std::int16_t column;
  std::int16_t row;
  std::int16_t step_y;
};

struct SpawnCase {
  std::uint32_t tick_count;
  std::vector<std::string> parameters;
  std::array<Born, 4> roaches;
};

// Worked by hand: s1 = state x 15625, s2 = s1 x 15625 (mod 65536); wait = delay + (s1 >> 10);
// run = ((s1 >> 6) & 7) + 2; column = (s2 >> 10) + 8; bit 8 of s2 clear: row 26 going up, set: row -2
// going down.
const SpawnCase spawn_cases[] = {
    // A tick count of 0 keeps the state at 0: four identical cockroaches.
    {0, {}, {{{540, 2, 8, 26, -1}, {540, 2, 8, 26, -1}, {540, 2, 8, 26, -1}, {540, 2, 8, 26, -1}}}},
    {0x10000, {"10"}, {{{180, 2, 8, 26, -1}, {180, 2, 8, 26, -1}, {180, 2, 8, 26, -1}, {180, 2, 8, 26, -1}}}},
    // 1: s1 = 15625 = 3D09h (>>10 = 15, >>6 = 244, &7 = 4), s2 = 244140625 mod 65536 = 19025 = 4A51h
    //    (>>10 = 18, bit 8 clear).
    //    s1 = 19025 x 15625 mod 65536 = 59865 = E9D9h (58; 935 & 7 = 7), s2 = 60833 = EDA1h (59, bit 8 set).
    //    s1 = 47017 = B7A9h (45; 734 & 7 = 6), s2 = 47601 = B9F1h (46, bit 8 set).
    //    s1 = 63097 = F679h (61; 985 & 7 = 1), s2 = 32577 = 7F41h (31, bit 8 set).
    {1, {}, {{{555, 6, 26, 26, -1}, {598, 9, 67, -2, 1}, {585, 8, 54, -2, 1}, {601, 3, 39, -2, 1}}}},
    // 1234h: s1 = 4660 x 15625 mod 65536 = 2004 = 07D4h (1; 31 & 7 = 7), s2 = 51828 = CA74h (50, bit 8
    // clear).
    //    s1 = 49684 = C214h (48; 776 & 7 = 0), s2 = 38580 = 96B4h (37, bit 8 clear).
    //    s1 = 12372 = 3054h (12; 193 & 7 = 1), s2 = 46836 = B6F4h (45, bit 8 clear).
    //    s1 = 37524 = 9294h (36; 586 & 7 = 2), s2 = 27444 = 6B34h (26, bit 8 set).
    {0x1234,
     {"10"},
     {{{181, 9, 58, 26, -1}, {228, 2, 45, 26, -1}, {192, 3, 53, 26, -1}, {216, 4, 34, -2, 1}}}},
    // 18 with a delay of -18: s1 = 281250 mod 65536 = 19106 = 4AA2h (18; 298 & 7 = 2), so -18 + 18 = 0:
    //    it sets out at once. s2 = 14770 = 39B2h (14, bit 8 set).
    //    s1 = 28994 = 7142h (28; 453 & 7 = 5), s2 = 46418 = B552h (45, bit 8 set).
    //    s1 = 59874 = E9E2h (58; 935 & 7 = 7), s2 = 4850 = 12F2h (4, bit 8 clear).
    //    s1 = 21634 = 5482h (21; 338 & 7 = 2), s2 = 62098 = F292h (60, bit 8 clear).
    {18, {"-1"}, {{{0, 4, 22, -2, 1}, {10, 7, 53, -2, 1}, {40, 9, 12, 26, -1}, {3, 4, 68, 26, -1}}}},
};

TEST(SpawnRoach, FillsTheFourRecordsFromTheTickCount) {
  for (const SpawnCase& c : spawn_cases) {
    SCOPED_TRACE("tick count " + std::to_string(c.tick_count));
    Rig rig;
    rig.install(c.parameters, c.tick_count);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("cockroach " + std::to_string(i));
      const roaches::Roach& roach = rig.roach(i);
      const Born& born = c.roaches[static_cast<std::size_t>(i)];
      EXPECT_EQ(roach.wait_ticks, born.wait_ticks);
      EXPECT_EQ(roach.run_steps, born.run_steps);
      EXPECT_EQ(roach.column, born.column);
      EXPECT_EQ(roach.row, born.row);
      EXPECT_EQ(roach.step_y, born.step_y);
      EXPECT_EQ(roach.step_x, 0);
      EXPECT_EQ(roach.pause_ticks, 0);
      EXPECT_EQ(roach.antenna_left, 0);
      EXPECT_EQ(roach.antenna_right, 0);
      EXPECT_EQ(roach.saved_count, 0);
    }
  }
}

TEST(SpawnRoach, ANegativeDelayCountsDownThroughTheWrap) {
  Rig rig;
  rig.install({"-1"});  // delay FFEEh = -18; tick count 0 adds nothing
  ASSERT_EQ(rig.roach(0).wait_ticks, -18);
  rig.tick(65518 - 1);
  EXPECT_EQ(rig.roach(0).wait_ticks, 1);
  EXPECT_FALSE(rig.machine.font.user_loaded[0x02]);
  rig.tick();
  EXPECT_EQ(rig.roach(0).wait_ticks, 0);
  EXPECT_TRUE(rig.machine.font.user_loaded[0x02]);
}

TEST(NextRandom, AddsOneAfterTheMultiplicationAndVisitsEveryState) {
  roaches::Resident resident;
  EXPECT_EQ(roaches::next_random(resident), 1);
  EXPECT_EQ(roaches::next_random(resident), 15626);
  resident.random_state = 0xFFFF;
  EXPECT_EQ(roaches::next_random(resident), 49912);  // -15625 + 1 modulo 65536
  // The step direction is drawn again until it is not 0, which ends only if no state is skipped.
  std::bitset<65536> seen;
  for (int i = 0; i < 65536; ++i) seen.set(roaches::next_random(resident));
  EXPECT_TRUE(seen.all());
}

}  // namespace
