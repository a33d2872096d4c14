#include "pc/timer.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

TEST(Timer, TicksComeAtTheBiosRate) {
  EXPECT_EQ(pc::Timer::tick_time(0).count(), 0);
  EXPECT_EQ(pc::Timer::tick_time(1).count(), 54925401);  // 65536 / 1193182 s, rounded down
  EXPECT_EQ(pc::Timer::tick_time(1193182).count(), 65536LL * 1000000000LL);
  // A whole day of ticks stays exact: 1800B0h ticks is 86399.853 s.
  EXPECT_EQ(pc::Timer::tick_time(pc::Timer::ticks_per_day).count() / 1000000, 86399853);
}

TEST(Timer, RunsEveryDueTickThroughTheChain) {
  pc::Timer timer;
  std::string calls;
  timer.set_user_tick([&] { calls += 'a'; });
  pc::TickVector previous = timer.user_tick();
  timer.set_user_tick([&, previous] {
    calls += 'b';
    previous();  // an installed handler passes the tick on
  });
  timer.run_until(pc::Nanos(54925400));
  EXPECT_EQ(calls, "");
  timer.run_until(pc::Nanos(54925401));
  EXPECT_EQ(calls, "ba");
  timer.run_until(pc::milliseconds(1000));
  EXPECT_EQ(timer.tick_count(), 18u);
  EXPECT_EQ(calls.size(), 36u);
}

TEST(Timer, QuietTicksAreNotWaitedForButRunLateInOrder) {
  pc::Timer timer;
  int calls = 0;
  timer.set_user_tick([&] { ++calls; });
  timer.run_until(pc::Timer::tick_time(1));
  timer.promise_quiet_ticks(5);
  // Ticks 2 to 6 are quiet: the next one a host wakes for is the 7th.
  EXPECT_EQ(timer.next_tick_time(), pc::Timer::tick_time(7));
  timer.run_until(pc::Timer::tick_time(7));
  EXPECT_EQ(calls, 7);  // none of them was left out
  EXPECT_EQ(timer.tick_count(), 7u);
  EXPECT_EQ(timer.next_tick_time(), pc::Timer::tick_time(8));

  timer.promise_quiet_ticks(100);
  timer.set_user_tick([&] { ++calls; });  // a new handler promised nothing
  EXPECT_EQ(timer.next_tick_time(), pc::Timer::tick_time(8));
}

TEST(Timer, TheCountWrapsAtMidnight) {
  pc::Timer timer;
  timer.set_tick_count(pc::Timer::ticks_per_day - 1);
  timer.run_until(pc::Timer::tick_time(2));
  EXPECT_EQ(timer.tick_count(), 1u);
}

TEST(Timer, TheTickCountStartsAtTheTimeOfDay) {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  machine.set_time_of_day_at_power_on(std::chrono::hours(12));
  EXPECT_EQ(machine.timer.tick_count(), 786521u);  // 43200 s x 1193182 / 65536, rounded down
}

}  // namespace
