/*
 * Checks the recorder from the machine's ports to the finished file: a rig plays tones on a
 * virtual clock, the recorder attached to its machine writes a WAV, and an independent reader
 * loads it for measuring. Lengths and positions are counted in frames at 48 kHz, 48 to the
 * millisecond, from the machine's time zero. The file is read only after finish() or the
 * recorder's destructor has ended it.
 */
#include "host/audio/wav_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "chime_recording.h"
#include "signal_analysis.h"
#include "speaker_rig.h"
#include "wav_reading.h"

namespace {

using namespace audio_test;

// Full scale is 32767 on both sides, so -1 gives -32767, not -32768. Halves round away from zero:
// 0.5 * 32767 = 16383.5 becomes 16384. Infinity is held at the limit and NaN becomes silence.
TEST(Pcm16, RoundsAndHoldsAtFullScale) {
  struct Case {
    float in;
    std::int16_t out;
  };
  const Case cases[] = {{0.0f, 0},         {1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16384},     {-0.25f, -8192},
                        {1.0f / 32767, 1}, {2.0f, 32767}, {-7.0f, -32767}, {INFINITY, 32767}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(host::pcm16(c.in), c.out) << c.in;
}

TEST(WavRecorder, EndsAfterTheLastEventUnlessToldWhere) {
  const auto path = temp_path("default_end.wav");
  {
    // The rig is declared first so that it outlives the recorder, which holds on to its machine
    // until the block ends.
    SpeakerRig rig;
    host::WavRecorder recorder(rig.machine, path);
    rig.wait_until_ms(20);
    rig.speaker_on(1044);
    rig.wait_ms(30);
    rig.speaker_off();
    // Ends with the recorder, without a call to finish().
  }
  const WavContents wav = read_wav(path);
  ASSERT_EQ(wav.error, "");
  // 50 ms, and the sound's settling: a click's 1 ms and the 48 frames of band-limiting.
  EXPECT_EQ(wav.pcm.size(), 2400u + 48 + 48);
  const auto spans = sounding_spans(wav.samples, 0.1, 96);
  ASSERT_EQ(spans.size(), 1u);
  // The tone starts at 20 ms, 20 * 48 = 960, and stops at 50 ms, frame 2400.
  EXPECT_NEAR(static_cast<double>(spans[0].first), 960, 1);
  EXPECT_NEAR(static_cast<double>(spans[0].last), 2400, 1);
}

TEST(WavRecorder, RecordsAToneThatSoundedBeforeItCame) {
  SpeakerRig rig;
  rig.speaker_on(985);
  rig.wait_ms(10);
  const auto path = temp_path("already_on.wav");
  host::WavRecorder recorder(rig.machine, path);
  rig.wait_ms(90);
  recorder.finish();
  rig.speaker_off();  // after finish: not recorded, and harmless
  recorder.finish();  // a second time: nothing happens
  const WavContents wav = read_wav(path);
  ASSERT_EQ(wav.error, "");
  EXPECT_EQ(wav.pcm.size(), 4800u);  // to the machine's time at finish()
  const auto tones = steady_tones(rising_crossings(wav.samples, 0.05), 48000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency_hz, sounding_hz(985), 0.05);
  // The recorder came at 10 ms, frame 480, and the first rise is expected one period of about 48.7
  // frames later, near frame 529.
  EXPECT_NEAR(tones[0].first_crossing, 480 + 48000 / sounding_hz(985), 1);
}

TEST(WavRecorder, AFileThatCannotBeWrittenGetsAMessageAndTheMachineRunsOn) {
  // The first path lies in a folder that is never created, the second is itself a folder; neither
  // can be opened as a file.
  const std::filesystem::path paths[] = {temp_path("no_such_folder") / "x.wav",
                                         temp_path("a_folder_not_a_file")};
  std::filesystem::create_directories(paths[1]);
  for (const auto& path : paths) {
    SpeakerRig rig;
    // The capture spans the recorder's whole life, so the single newline counted below shows that
    // opening, finish() and destruction together report the failure once.
    testing::internal::CaptureStderr();
    {
      host::WavRecorder recorder(rig.machine, path);
      EXPECT_FALSE(recorder.ok());
      rig.speaker_on(1044);
      rig.wait_ms(100);
      rig.speaker_off();
      recorder.finish();
    }
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("not recorded"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(rig.machine.speaker.state(rig.clock.now()).tone(), false);
  }
  EXPECT_FALSE(std::filesystem::exists(paths[0]));
}

}  // namespace
