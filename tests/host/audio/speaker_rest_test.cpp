// The audio device at rest: closed while the speaker is silent, opened again by the next note, which
// keeps its length and sounds soon after its event. On a device of the test's own (device_double.h),
// whose blocks the test makes at the machine times it chooses.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device_double.h"
#include "host/audio/speaker_audio.h"
#include "signal_analysis.h"
#include "speaker_rig.h"

namespace {

using namespace audio_test;
using pc::milliseconds;

constexpr double frames_per_ms = 48.0;
constexpr pc::Nanos block_time = milliseconds(10);  // the settings' 480 frames at 48 kHz

class RestRig {
 public:
  RestRig() {
    settings_.output = device.output();
    settings_.machine_time = device.machine_time();
    audio = std::make_unique<host::SpeakerAudio>(rig.machine, settings_);
  }
  ~RestRig() {
    device.release_closing();
    audio.reset();
  }

  struct Action {
    pc::Nanos at;
    std::function<void(SpeakerRig&)> act;
  };

  // Makes the device's blocks every block_time from `from` until `until`, the machine doing the actions
  // at their times in between; stops early when the device does not play.
  void run(pc::Nanos from, pc::Nanos until, std::vector<double>& out,
           const std::vector<Action>& actions = {}) {
    auto next = actions.begin();
    for (pc::Nanos t = from; t < until; t += block_time) {
      for (; next != actions.end() && next->at <= t; ++next) {
        rig.clock.wait_until(next->at);
        next->act(rig);
      }
      if (rig.clock.now() < t) rig.clock.wait_until(t);
      if (!device.request(t, out)) return;
    }
  }

  // The device opens at the start; silent from then on, it rests once the settings' time has passed.
  void rest_from_the_start() {
    ASSERT_TRUE(audio->playing());
    ASSERT_TRUE(device.wait_until_playing(1));
    std::vector<double> silence;
    run(settings_.scheduling_offset, settings_.rest_after + milliseconds(100), silence);
    ASSERT_TRUE(device.wait_until_closed(1));
    EXPECT_EQ(peak(silence), 0.0);
  }

  host::SpeakerAudio::Settings settings_;
  DeviceDouble device;
  SpeakerRig rig;
  std::unique_ptr<host::SpeakerAudio> audio;
};

struct Reopening {
  const char* name;
  double open_ms;          // from the note's event to the device's first request after the rest
  double sounds_after_ms;  // from the event to the note's first frame
  double lasts_ms;
};

void PrintTo(const Reopening& c, std::ostream* os) {
  *os << c.name;
}

class FirstNoteAfterRest : public testing::TestWithParam<Reopening> {};

TEST_P(FirstNoteAfterRest, SoundsSoonAndWhole) {
  const Reopening& c = GetParam();
  RestRig r;
  r.rest_from_the_start();

  const pc::Nanos note = milliseconds(2000);
  r.rig.wait_until_ms(2000);
  r.rig.speaker_on(1315);
  ASSERT_TRUE(r.device.wait_until_playing(2)) << "the note did not open the device again";
  const pc::Nanos first_request = note + pc::Nanos(static_cast<std::int64_t>(c.open_ms * 1e6));
  std::vector<double> x;
  r.run(first_request, note + milliseconds(600), x,
        {{note + milliseconds(300), [](SpeakerRig& rig) { rig.speaker_off(); }}});

  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_EQ(spans.size(), 1u);
  const double sounds_after_ms = c.open_ms + static_cast<double>(spans[0].first) / frames_per_ms;
  EXPECT_NEAR(sounds_after_ms, c.sounds_after_ms, 1.0);
  EXPECT_NEAR(static_cast<double>(spans[0].last - spans[0].first) / frames_per_ms, c.lasts_ms, 1.0);
  const auto tones = steady_tones(rising_crossings(x, 0.05), 48000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency_hz, 1193182.0 / (1193180 / 1315), 0.05);

  // The latency that the stream reports for the first note agrees with where it sounded.
  const host::SpeakerLatency l = r.audio->latency();
  EXPECT_EQ(l.first_events, 1);  // the device's start, with no event, counts none
  EXPECT_EQ(l.late_events, 0);
  EXPECT_NEAR(static_cast<double>(l.max_first_to_frame.count()) / 1e6, sounds_after_ms, 1.0);
}

// The device asks one block at a time, every 10 ms: a device that opens within the scheduling offset
// (20 ms) sounds the note one offset after its event, as if it had never closed; one that takes longer
// sounds it as soon as it asks, whole; one that takes more than 100 ms cuts it short by what is beyond.
INSTANTIATE_TEST_SUITE_P(OpeningTimes, FirstNoteAfterRest,
                         testing::Values(Reopening{"at_once", 0.3, 20, 300},
                                         Reopening{"within_the_offset", 15, 20, 300},
                                         Reopening{"after_the_offset", 35, 35, 300},
                                         Reopening{"slowly", 150, 150, 250}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SpeakerRest, AnEventWhileTheDeviceClosesOpensItAgain) {
  RestRig r;
  r.device.hold_closing();
  ASSERT_TRUE(r.audio->playing());
  ASSERT_TRUE(r.device.wait_until_playing(1));
  std::vector<double> x;
  r.run(milliseconds(20), milliseconds(620), x);
  ASSERT_TRUE(r.device.wait_until_closing());
  // The stream rests: the device's requests until it is closed make silence and leave the note queued.
  r.rig.wait_until_ms(700);
  r.rig.speaker_on(1044);
  r.device.request(milliseconds(720), x);
  EXPECT_EQ(peak(x), 0.0);
  r.device.release_closing();
  ASSERT_TRUE(r.device.wait_until_playing(2));
  x.clear();
  r.run(milliseconds(730), milliseconds(900), x);
  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(30 + static_cast<double>(spans[0].first) / frames_per_ms, 30, 1.0);
}

TEST(SpeakerRest, TheDeviceStaysOpenBetweenNotesAndAtTheirEnd) {
  RestRig r;
  ASSERT_TRUE(r.audio->playing());
  ASSERT_TRUE(r.device.wait_until_playing(1));
  // Notes 400 ms apart, then 300 ms of silence: shorter than the rest's 500 ms.
  std::vector<RestRig::Action> notes;
  for (int i = 0; i < 5; ++i) {
    notes.push_back({milliseconds(100 + 500 * i), [](SpeakerRig& rig) { rig.speaker_on(1044); }});
    notes.push_back({milliseconds(200 + 500 * i), [](SpeakerRig& rig) { rig.speaker_off(); }});
  }
  std::vector<double> x;
  r.run(milliseconds(20), milliseconds(2720), x, notes);
  EXPECT_EQ(r.device.opens(), 1);
  EXPECT_EQ(sounding_spans(x, 0.1, 96).size(), 5u);
}

TEST(SpeakerRest, ADeviceThatDoesNotOpenAgainLeavesTheRunSilent) {
  RestRig r;
  r.device.fail_reopening();
  r.rest_from_the_start();
  r.rig.wait_until_ms(2000);
  r.rig.speaker_on(1044);
  r.rig.wait_ms(100);
  r.rig.speaker_off();
  EXPECT_TRUE(r.audio->playing());
  EXPECT_EQ(r.audio->latency().events, 0);
}  // and the sound's end does not wait for a device that never comes

}  // namespace
