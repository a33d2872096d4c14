// Many ticks over a live screen: the records stay in range whatever the foreground does, and over a
// screen that nobody else writes the cockroaches' saved cells are exactly what they cover.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::Rig;

// A small generator of our own for the foreground, apart from the program's.
struct XorShift {
  std::uint32_t state = 2463534242u;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

bool is_cell(int index) {
  return index >= 0 && index < 2000;
}

void expect_in_range(const roaches::Roach& r) {
  ASSERT_GE(r.pause_ticks, 0);
  ASSERT_LE(r.pause_ticks, 71);
  ASSERT_GE(r.run_steps, 0);
  ASSERT_LE(r.run_steps, 11);
  ASSERT_GE(r.column, -2);
  ASSERT_LE(r.column, 81);
  ASSERT_GE(r.row, -2);
  ASSERT_LE(r.row, 26);
  ASSERT_GE(r.step_x, -1);
  ASSERT_LE(r.step_x, 1);
  ASSERT_TRUE(r.step_y == -2 || r.step_y == -1 || r.step_y == 1) << r.step_y;
  ASSERT_TRUE(r.antenna_left == 0 || is_cell(r.antenna_left)) << r.antenna_left;
  ASSERT_TRUE(r.antenna_right == 0 || is_cell(r.antenna_right)) << r.antenna_right;
  ASSERT_GE(r.saved_count, 0);
  ASSERT_LE(r.saved_count, 9);
  for (int i = 0; i < r.saved_count; ++i) ASSERT_TRUE(is_cell(r.saved_places[i])) << r.saved_places[i];
}

TEST(LongRun, AMillionTicksOverAScreenThatTheForegroundKeepsRewriting) {
  Rig rig;
  XorShift random;
  bool checked_every_tick = true;
  // Installed first, so it runs after the tick routine on every tick: it checks the records, then writes
  // as a busy foreground would, special characters included, scrolls, and now and then leaves text mode.
  rig.machine.timer.set_user_tick([&] {
    for (const auto& roach : rig.resident->roach_table) {
      expect_in_range(roach);
      if (testing::Test::HasFatalFailure()) checked_every_tick = false;
    }
    auto& screen = rig.machine.screen;
    const std::uint32_t what = random.next();
    for (std::uint32_t i = 0; i < (what & 3); ++i) {
      const std::uint32_t at = random.next() % 2000;
      screen.set_cell(static_cast<int>(at % 80), static_cast<int>(at / 80),
                      {static_cast<std::uint8_t>(random.next()), static_cast<std::uint8_t>(random.next())});
    }
    if ((what >> 8) % 97 == 0) {
      for (int row = 1; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
          screen.set_cell(column, row - 1, screen.cell(column, row));
      for (int column = 0; column < 80; ++column) screen.set_cell(column, 24, {' ', 0x07});
    }
    if ((what >> 16) % 5000 == 0) screen.video_mode = screen.video_mode == 3 ? 1 : 3;
  });
  rig.install({"0"}, 0xBEEF);
  rig.tick(1'000'000);
  EXPECT_TRUE(checked_every_tick);
  EXPECT_FALSE(rig.resident->glyphs_pending);
}

TEST(LongRun, PuttingBackEverySavedCellGivesTheOriginalScreen) {
  Rig rig;
  XorShift random;
  auto& screen = rig.machine.screen;
  // Characters that are not special, so every cell is one a cockroach may cover.
  for (int i = 0; i < 2000; ++i)
    screen.set_cell(
        i % 80, i / 80,
        {static_cast<std::uint8_t>(30 + random.next() % 218), static_cast<std::uint8_t>(random.next())});
  int checks = 0;
  pc::TextScreen original;
  rig.machine.timer.set_user_tick([&] {
    if (rig.ticks % 211 != 0) return;
    pc::TextScreen restored = screen;
    for (auto roach = rig.resident->roach_table.rbegin(); roach != rig.resident->roach_table.rend(); ++roach)
      for (int i = roach->saved_count - 1; i >= 0; --i) {
        const int place = roach->saved_places[i];
        restored.memory[place * 2u] = static_cast<std::uint8_t>(roach->saved_cells[i] & 0xFF);
        restored.memory[place * 2u + 1] = static_cast<std::uint8_t>(roach->saved_cells[i] >> 8);
      }
    EXPECT_EQ(restored.memory, original.memory) << "tick " << rig.ticks;
    ++checks;
  });
  rig.install({"0"}, 0x5EED);
  original = screen;  // with the banner
  for (int i = 0; i < 100'000; ++i) rig.tick();
  EXPECT_EQ(checks, 100'000 / 211);
  int drawn = 0;
  for (const auto& roach : rig.resident->roach_table) drawn += roach.saved_count;
  EXPECT_GT(drawn, 0);
}

}  // namespace
