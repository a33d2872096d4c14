// The tick routine as a whole: the display states it runs in, the speaker, the pattern load and the
// chain of tick handlers.
#include <gtest/gtest.h>

#include <string>

#include "roaches/glyph_table.h"
#include "roaches/tick_routine.h"
#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::Rig;

struct DisplayState {
  const char* what;
  std::uint8_t video_mode;
  std::uint8_t char_height;
};

TEST(OnTimerTick, FreezesInEveryOtherDisplayState) {
  const DisplayState states[] = {
      {"40 columns, mode 0", 0, 16},   {"40 columns, mode 1", 1, 16},
      {"CGA graphics, mode 4", 4, 16}, {"VGA graphics, mode 12h", 0x12, 16},
      {"monochrome, mode 7", 7, 16},   {"8-line characters", 3, 8},
      {"14-line characters", 3, 14},   {"mode 2 with 14-line characters", 2, 14},
  };
  for (const DisplayState& state : states) {
    SCOPED_TRACE(state.what);
    Rig rig;
    // Tick count 1, no delay: the first cockroach sets out after 15 ticks, the others after 45, 58, 61.
    rig.install({"0"}, 1);
    rig.tick(20);
    ASSERT_GT(rig.roach(0).saved_count, 0);
    rig.machine.font = pc::Font{};
    const int clicks = rig.clicks();
    const roaches::Resident before = *rig.resident;
    const pc::TextScreen screen = rig.machine.screen;

    rig.machine.screen.video_mode = state.video_mode;
    rig.machine.screen.char_height = state.char_height;
    rig.tick(200);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.roach(i), before.roach_table[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rig.resident->random_state, before.random_state);
    EXPECT_EQ(rig.clicks(), clicks);
    EXPECT_FALSE(rig.machine.font.user_loaded[0x02]);
    EXPECT_EQ(rig.machine.screen.memory, screen.memory);

    // Back in 80 x 25 text they go on where they were.
    rig.machine.screen.video_mode = 3;
    rig.machine.screen.char_height = 16;
    rig.tick();
    EXPECT_EQ(rig.roach(1).wait_ticks, before.roach_table[1].wait_ticks - 1);
  }
}

TEST(OnTimerTick, RunsInBothColourTextModes) {
  for (int mode : {2, 3}) {
    Rig rig;
    rig.install({"0"});  // tick count 0, no delay: all set out at once
    rig.machine.screen.video_mode = static_cast<std::uint8_t>(mode);
    rig.tick();
    EXPECT_EQ(rig.roach(0).row, 25) << int(mode);
  }
}

TEST(OnTimerTick, ClicksOncePerTickWhileACockroachRuns) {
  Rig rig;
  rig.install({"0"});                           // four cockroaches running the same 2 entry steps
  rig.machine.out(pc::Port::ppi_port_b, 0x01);  // the timer gate, which the clicks leave alone
  rig.speaker_events.clear();
  rig.tick();
  ASSERT_EQ(rig.speaker_events.size(), 2u);
  EXPECT_TRUE(rig.speaker_events[0].speaker_data);
  EXPECT_FALSE(rig.speaker_events[1].speaker_data);
  for (const auto& event : rig.speaker_events) EXPECT_TRUE(event.timer_gate);
  EXPECT_EQ(rig.machine.in(pc::Port::ppi_port_b), 0x01);
  rig.tick();
  EXPECT_EQ(rig.clicks(), 2);
  rig.tick(10);  // pausing: silent
  EXPECT_EQ(rig.clicks(), 2);
}

TEST(OnTimerTick, LoadsBothBlocksOfPatternsWithTheirStandIns) {
  Rig rig;
  rig.install({"0"}, 1);
  rig.machine.font.patterns.fill(0x55);
  rig.tick(14);
  EXPECT_FALSE(rig.machine.font.user_loaded[0x02]);
  rig.tick();  // the first wait ends
  const auto& font = rig.machine.font;
  for (int code = 0; code < 256; ++code) {
    const bool loaded = (code >= 0x01 && code <= 0x1D) || (code >= 0xF8 && code <= 0xFD);
    EXPECT_EQ(font.user_loaded[code], loaded) << code;
    if (!loaded) {
      for (std::uint8_t line : font.glyph(static_cast<std::uint8_t>(code))) ASSERT_EQ(line, 0x55) << code;
      continue;
    }
    // Block 1 holds codes 01h ... 1Dh from byte 3 on, block 2 codes F8h ... FDh from byte 3 + 29 x 16 + 2.
    const std::size_t offset = code < 0x80 ? 3 + (code - 0x01) * 16u : 3 + 29 * 16u + 2 + (code - 0xF8) * 16u;
    for (int line = 0; line < 16; ++line)
      EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(code))[line], roaches::glyph_table[offset + line])
          << code;
    EXPECT_NE(font.stand_in[code], 0u) << code;
  }
  EXPECT_EQ(roaches::glyph_table[0], 2);
  EXPECT_EQ(roaches::glyph_table[1], 0x01);
  EXPECT_EQ(roaches::glyph_table[2], 29);
  EXPECT_EQ(roaches::glyph_table[3 + 29 * 16], 0xF8);
  EXPECT_EQ(roaches::glyph_table[4 + 29 * 16], 6);
}

TEST(OnTimerTick, WhileAllWaitTheTicksBeforeTheFirstWaitEndsAreQuiet) {
  Rig rig;
  rig.install({"5"});  // 5 s: 91 ticks
  rig.tick();
  const std::uint64_t load_tick = 1 + static_cast<std::uint16_t>(rig.roach(0).wait_ticks);
  for (int i = 1; i < 4; ++i) ASSERT_EQ(rig.roach(i).wait_ticks, rig.roach(0).wait_ticks);
  // The tick that ends the waits loads the patterns: the host must wake for that one.
  EXPECT_EQ(rig.machine.timer.next_tick_time(), pc::Timer::tick_time(load_tick));
  rig.tick(load_tick - 2);
  EXPECT_EQ(rig.roach(0).wait_ticks, 1);
  EXPECT_NE(rig.machine.font.glyph(0x01)[4], roaches::glyph_table[3 + 4]);
  rig.tick();
  EXPECT_EQ(rig.machine.font.glyph(0x01)[4], roaches::glyph_table[3 + 4]);
  // Once they walk, every tick may change the screen.
  rig.tick();
  EXPECT_EQ(rig.machine.timer.next_tick_time(), pc::Timer::tick_time(load_tick + 2));
}

// The host sleeps through the ticks promised quiet and runs them late, so none of them may change what
// is seen or heard; while the cockroaches pause, many are.
TEST(OnTimerTick, TicksPromisedQuietWhileTheyWalkChangeNothing) {
  for (const std::uint32_t seed : {0u, 1u, 0x1234u, 0xFFFFu}) {
    SCOPED_TRACE(seed);
    Rig rig;
    rig.install({"0"}, seed);
    std::uint64_t quiet_ticks = 0;
    for (int i = 0; i < 20000; ++i) {
      const pc::Nanos due = rig.machine.timer.next_tick_time();
      const pc::TextScreen screen = rig.machine.screen;
      const pc::Font font = rig.machine.font;
      const std::size_t speaker_events = rig.speaker_events.size();
      rig.tick();
      if (pc::Timer::tick_time(rig.ticks) >= due) continue;
      ++quiet_ticks;
      ASSERT_EQ(rig.machine.screen.memory, screen.memory) << "tick " << rig.ticks;
      ASSERT_EQ(rig.machine.font.patterns, font.patterns) << "tick " << rig.ticks;
      ASSERT_EQ(rig.speaker_events.size(), speaker_events) << "tick " << rig.ticks;
    }
    EXPECT_GT(quiet_ticks, 2000u);
  }
}

TEST(OnTimerTick, PromisesNoQuietWhenAHandlerInstalledBeforeGetsTheTick) {
  Rig rig;
  rig.machine.timer.set_user_tick([] {});
  rig.install({"5"});
  rig.tick();
  EXPECT_EQ(rig.machine.timer.next_tick_time(), pc::Timer::tick_time(2));
}

TEST(OnTimerTick, PassesTheTickToTheHandlerInstalledBefore) {
  Rig rig;
  std::string calls;
  rig.machine.timer.set_user_tick([&] {
    calls += 'b';
    // Ours has done its work by now: the speaker cone is back.
    EXPECT_EQ(rig.machine.in(pc::Port::ppi_port_b)&0x02, 0);
  });
  rig.install({"0"});
  rig.tick(3);
  EXPECT_EQ(calls, "bbb");
}

TEST(OnTimerTick, ASecondCopyRunsFirstAndPassesTheTickOn) {
  Rig rig;
  std::string calls;
  rig.machine.timer.set_user_tick([&] { calls += 'b'; });
  rig.install({"0"});
  const auto first = rig.resident;
  // Between the two copies: what each had done when the tick came by.
  const pc::TickVector first_copy = rig.machine.timer.user_tick();
  rig.machine.timer.set_user_tick([&, first_copy] {
    calls += '1';
    EXPECT_EQ(rig.resident->roach_table[0].row, 25);  // the second copy has stepped
    EXPECT_EQ(first->roach_table[0].row, 26);         // the first one not yet
    first_copy();
  });
  rig.install({"0"});
  const auto second = rig.resident;
  rig.tick();
  EXPECT_EQ(calls, "1b");
  EXPECT_EQ(second->roach_table[0].row, 25);
  EXPECT_EQ(first->roach_table[0].row, 25);
}

}  // namespace
