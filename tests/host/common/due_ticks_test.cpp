// The ticks the shell sessions run between frames: a frame is asked for only by a tick that changed the
// text screen or the font, and the ticks a routine promised to be quiet are not even due.
#include "host/common/due_ticks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

struct TickCase {
  std::string name;
  std::function<void(pc::Machine&)> tick;
  bool changes;
};

const TickCase tick_cases[] = {
    {"CountsOnly", [](pc::Machine&) {}, false},
    {"WritesTheCellThatIsThere",
     [](pc::Machine& machine) { machine.screen.set_cell(3, 4, machine.screen.cell(3, 4)); }, false},
    {"WritesACharacter",
     [](pc::Machine& machine) {
       machine.screen.set_cell(79, 24, {'x', 0x07});
     },
     true},
    {"ChangesAnAttribute",
     [](pc::Machine& machine) {
       machine.screen.set_cell(0, 0, {' ', 0x70});
     },
     true},
    {"ChangesAPattern",
     [](pc::Machine& machine) { machine.font.patterns[200 * pc::glyph_height + 5] ^= 0x18; }, true},
};

class DueTicks : public testing::TestWithParam<TickCase> {};

TEST_P(DueTicks, OnlyATickThatChangesTheScreenOrTheFontAsksForAFrame) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  int ticks = 0;
  machine.timer.set_user_tick([&] {
    ++ticks;
    GetParam().tick(machine);
  });
  EXPECT_FALSE(host::tick_due(machine, pc::Timer::tick_time(1) - pc::Nanos(1)));
  EXPECT_FALSE(host::run_due_ticks(machine, pc::Timer::tick_time(1) - pc::Nanos(1)));
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(host::tick_due(machine, pc::Timer::tick_time(1)));
  EXPECT_EQ(host::run_due_ticks(machine, pc::Timer::tick_time(1)), GetParam().changes);
  EXPECT_EQ(ticks, 1);
}

INSTANTIATE_TEST_SUITE_P(Ticks, DueTicks, testing::ValuesIn(tick_cases),
                         [](const auto& test_case) { return test_case.param.name; });

TEST(DueTicks, QuietTicksAreNotDueAndAskForNoFrameWhenTheyRunLate) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  int ticks = 0;
  machine.timer.set_user_tick([&] { ++ticks; });
  machine.timer.promise_quiet_ticks(10);
  // A waiting routine's ticks: nothing is due before the 11th, and they run all the same once a host
  // wakes for something else.
  EXPECT_FALSE(host::tick_due(machine, pc::Timer::tick_time(10)));
  EXPECT_FALSE(host::run_due_ticks(machine, pc::Timer::tick_time(10)));
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(host::tick_due(machine, pc::Timer::tick_time(11)));
}

TEST(DueTicks, WithoutAHandlerNothingIsDueButTheCountGoesOn) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  EXPECT_FALSE(host::tick_due(machine, pc::Timer::tick_time(100)));
  EXPECT_FALSE(host::run_due_ticks(machine, pc::Timer::tick_time(100)));
  EXPECT_EQ(machine.timer.tick_count(), 100u);
}

}  // namespace
