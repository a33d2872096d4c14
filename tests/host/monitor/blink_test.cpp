// The VGA's blink rates: the cursor toggles every 8 frames of 14.268 ms (about 4.4 blinks a second),
// blinking characters every 16 (about 2.2), both shown from power on.
#include "host/monitor/blink.h"

#include <gtest/gtest.h>

namespace {

using pc::Nanos;

constexpr Nanos frame{14'268'000};

TEST(BlinkPhase, CursorEvery8FramesCharactersEvery16) {
  const struct {
    Nanos at;
    host::BlinkPhase phase;
  } cases[] = {
      {Nanos{0}, {true, true}},
      {8 * frame - Nanos{1}, {true, true}},
      {8 * frame, {true, false}},
      {16 * frame - Nanos{1}, {true, false}},
      {16 * frame, {false, true}},
      {24 * frame, {false, false}},
      {32 * frame, {true, true}},
      // 10 s is frame 700 (10 / 0.014268 = 700.87): 700 / 8 = 87 and 700 / 16 = 43, both odd.
      {std::chrono::seconds(10), {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(host::blink_phase(c.at), c.phase) << c.at.count();
}

TEST(BlinkPhase, ThePhaseHoldsUntilTheNextChangeAndChangesThere) {
  for (Nanos t{0}; t < std::chrono::seconds(3); t += Nanos{7'654'321}) {
    const Nanos next = host::next_blink_change(t);
    ASSERT_GT(next, t);
    ASSERT_LE(next - t, 8 * frame);
    EXPECT_EQ(host::blink_phase(next - Nanos{1}), host::blink_phase(t)) << t.count();
    EXPECT_NE(host::blink_phase(next), host::blink_phase(t)) << t.count();
  }
}

}  // namespace
