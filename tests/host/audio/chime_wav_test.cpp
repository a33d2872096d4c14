// The recorded chimes measured from the file: notes, durations, silences and the file's header.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chime_recording.h"
#include "host/audio/speaker_renderer.h"
#include "signal_analysis.h"
#include "wav_reading.h"

namespace {

using namespace audio_test;

constexpr double rate_hz = 48000;
constexpr double frames_per_ms = rate_hz / 1000;

class MoscowChimes : public testing::TestWithParam<double> {
 protected:
  static WavContents record(double gap_ms) {
    // The name keeps only whole milliseconds, so gaps that differ by a fraction would share one
    // file.
    const auto path = temp_path("chimes_gap_" + std::to_string(static_cast<int>(gap_ms)) + ".wav");
    record_moscow_chimes(path, gap_ms);
    return read_wav(path);
  }
};

TEST_P(MoscowChimes, TheFileHoldsTheTenNotesAtTheirFrequenciesAndLengths) {
  const double gap_ms = GetParam();
  const WavContents wav = record(gap_ms);
  ASSERT_EQ(wav.error, "");
  const auto notes = measure_notes(wav.samples, rate_hz, host::SpeakerRenderer::level);
  // Fatal on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(notes.size(), moscow_chimes.size());
  double expected_start = lead_in_ms;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& n = moscow_chimes[i];
    SCOPED_TRACE("note " + std::to_string(i + 1) + ", " + std::to_string(n.hz) + " Hz");
    // The tight bound is for the pitch after the divisor is truncated, the loose one for the pitch
    // asked for: 1044 Hz gives divisor 1142 and sounds 1044.82 Hz, which only the second line
    // could call 1044.
    EXPECT_NEAR(notes[i].hz, sounding_hz(n.hz), 0.05);
    EXPECT_NEAR(notes[i].hz, n.hz, 1.0);
    EXPECT_NEAR(notes[i].end_ms - notes[i].start_ms, n.ms, 2.0);
    EXPECT_NEAR(notes[i].start_ms, expected_start, 2.0);
    // Starts run 100, 600, 1100 ms without gaps and 100, 640, 1180 ms with gaps of 40.
    expected_start += n.ms + gap_ms;
  }
}

TEST_P(MoscowChimes, IsSilentWhereBothSpeakerBitsAreClear) {
  const double gap_ms = GetParam();
  const WavContents wav = record(gap_ms);
  ASSERT_EQ(wav.error, "");
  const std::span x(wav.samples);
  const auto ms = [](double t) { return static_cast<std::size_t>(t * frames_per_ms); };
  // -40 dBFS at most, against -12 dBFS for the notes: only the DC blocker's fading remainder.
  constexpr double silent = 0.01;
  // Stops 1 ms short of the first note, at frame 4752, since its edge begins slightly early.
  EXPECT_LT(peak(x.first(ms(lead_in_ms - 1))), silent);
  double t = lead_in_ms;
  for (std::size_t i = 0; i + 1 < moscow_chimes.size(); ++i) {
    t += moscow_chimes[i].ms;
    if (gap_ms > 0) {
      // From 3 ms after a note to 1 ms before the next (a band-limited edge starts 0.5 ms early).
      EXPECT_LT(peak(x.subspan(ms(t + 3), ms(gap_ms - 4))), silent) << "gap " << i + 1;
    }
    t += gap_ms;
  }
  const double end = pattern_end_ms(gap_ms);
  // Runs to the end of the file, so the whole lead-out is covered except its first 3 ms.
  EXPECT_LT(peak(x.subspan(ms(end + 3))), silent);
  // Guards against passing on a recording that is silent throughout: the last 10 ms of the final
  // note must be loud.
  EXPECT_GT(peak(x.subspan(ms(end - 10), ms(10))), 0.2);
}

// The two gaps reach both ways of separating notes in measure_notes: at 0 only the change of
// period divides them, which works because no two neighbours share a pitch, while 40 ms of silence
// splits the sounding spans themselves.
INSTANTIATE_TEST_SUITE_P(BackToBackAndApart, MoscowChimes, testing::Values(0.0, 40.0), [](const auto& test) {
  return "gap_" + std::to_string(static_cast<int>(test.param)) + "ms";
});

TEST(ChimeWav, HeaderFollowsTheRiffWaveLayoutFor16BitMonoPcm) {
  const auto path = temp_path("chimes_header.wav");
  record_moscow_chimes(path, 0);
  const WavContents wav = read_wav(path);
  ASSERT_EQ(wav.error, "");
  // 7200 ms at 48 frames each is 345600 frames, hence 691200 bytes of data.
  const std::uint32_t frames = static_cast<std::uint32_t>((pattern_end_ms(0) + lead_out_ms) * frames_per_ms);
  EXPECT_EQ(wav.riff_id, "RIFF");
  EXPECT_EQ(wav.riff_size, wav.file_bytes - 8);  // everything after the size field
  EXPECT_EQ(wav.wave_id, "WAVE");
  EXPECT_EQ(wav.fmt_size, 16u);
  EXPECT_EQ(wav.format_tag, 1u);  // WAVE_FORMAT_PCM
  EXPECT_EQ(wav.channels, 1u);
  EXPECT_EQ(wav.sample_rate_hz, 48000u);
  EXPECT_EQ(wav.byte_rate, 96000u);  // rate * block align
  EXPECT_EQ(wav.block_align, 2u);    // channels * 16 bits / 8
  EXPECT_EQ(wav.bits_per_sample, 16u);
  // 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for the data chunk's header.
  EXPECT_EQ(wav.data_offset, 44u);
  EXPECT_EQ(wav.data_size, frames * 2);
  EXPECT_EQ(wav.file_bytes, 44u + frames * 2);
  EXPECT_EQ(wav.pcm.size(), frames);
}

}  // namespace
