// Delays, the DOS clock and the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "console/console.h"
#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

// The comparison can be exact because the rig's clock moves by what it is told to wait and not
// with real time.
TEST(ConsoleClock, DelayAdvancesTheClockExactly) {
  Rig r;
  r.con.delay_ms(1500);
  EXPECT_EQ(r.clock.now(), pc::milliseconds(1500));
  r.con.delay_ms(0);
  EXPECT_EQ(r.clock.now(), pc::milliseconds(1500));
}

TEST(ConsoleClock, GetTimeCountsFromTheTimeOfDayAtPowerOn) {
  Rig r;
  r.machine.set_time_of_day_at_power_on(std::chrono::hours(23) + std::chrono::minutes(59) +
                                        std::chrono::seconds(58));
  // The delay is longer than a second, so the fraction and the carry are both tested: 58 + 1.25
  // gives second 59 and 25 hundredths.
  r.con.delay_ms(1250);
  const pc::TimeOfDay t = r.con.get_time();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.hundredths, 25);
  r.con.delay_ms(1000);
  EXPECT_EQ(r.con.get_time().hour, 0);  // past midnight
}

TEST(ConsoleEnvironment, GetEnvIgnoresCase) {
  Rig r;
  ::setenv("PRANKS_TEST_VARIABLE", "value", 1);
  EXPECT_EQ(r.con.get_env("pranks_test_Variable"), "value");
  EXPECT_EQ(r.con.get_env("PRANKS_NO_SUCH_VARIABLE"), "");
  ::unsetenv("PRANKS_TEST_VARIABLE");
}

}  // namespace
