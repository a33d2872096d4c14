// The speaker through the timer's channel 2 and port 61h.
#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

struct Tone {
  unsigned hz;
  bool sounds;
  std::uint32_t divisor;
};

class SpeakerOn : public ::testing::TestWithParam<Tone> {};

// speaker_off follows in the silent cases too, so it must also leave both bits clear when no tone
// was on.
TEST_P(SpeakerOn, SendsTheDivisorAboveEighteenHertz) {
  Rig r;
  r.con.speaker_on(GetParam().hz);
  EXPECT_EQ((r.machine.speaker.read_port_b() & 3) == 3, GetParam().sounds);
  if (GetParam().sounds) {
    EXPECT_EQ(r.machine.speaker.divisor(), GetParam().divisor);
  }
  r.con.speaker_off();
  EXPECT_EQ(r.machine.speaker.read_port_b() & 3, 0);
}

// The fraction is dropped: 1193180 / 1044 is 1142.9 and gives 1142. The list takes both sides of
// the limit, 18 and 19 Hz, and ends at the timer's own rate, where the divisor is 1.
INSTANTIATE_TEST_SUITE_P(Cases, SpeakerOn,
                         ::testing::Values(Tone{18, false, 0}, Tone{0, false, 0}, Tone{19, true, 62798},
                                           Tone{1044, true, 1142}, Tone{782, true, 1525},
                                           Tone{1193180, true, 1}));

// There is no speaker_off between the tones. The last event, at 60 ms, must still be a tone and
// carry the new divisor, 1193180 / 782 = 1525.
TEST(ConsoleSpeaker, ASecondToneKeepsTheGateAndChangesOnlyTheDivisor) {
  Rig r;
  struct Log : pc::SpeakerListener {
    std::vector<pc::SpeakerEvent> events;
    void on_speaker(const pc::SpeakerEvent& e) override { events.push_back(e); }
  } log;
  r.machine.speaker.add_listener(&log);
  r.con.speaker_on(586);
  r.clock.wait_until(pc::milliseconds(60));
  r.con.speaker_on(782);
  ASSERT_FALSE(log.events.empty());
  EXPECT_TRUE(log.events.back().tone());
  EXPECT_EQ(log.events.back().divisor, 1193180u / 782);
  EXPECT_EQ(log.events.back().at, pc::milliseconds(60));
}

}  // namespace
