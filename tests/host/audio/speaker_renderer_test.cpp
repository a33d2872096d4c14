#include "host/audio/speaker_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "signal_analysis.h"

namespace {

using audio_test::peak;
using audio_test::rising_crossings;
using audio_test::sounding_spans;
using audio_test::steady_tones;

constexpr double rate_hz = 48000;
constexpr double pit_hz = 1193182;  // the timer's input clock: 14.31818 MHz / 12
constexpr double delay = host::SpeakerRenderer::delay_frames;

pc::SpeakerEvent state(bool gate, bool data, std::uint32_t divisor = 65536) {
  pc::SpeakerEvent e;
  e.timer_gate = gate;
  e.speaker_data = data;
  e.divisor = divisor;
  return e;
}

struct Change {
  double frame;
  pc::SpeakerEvent state;
};

std::vector<double> render(const std::vector<Change>& changes, std::size_t frames) {
  host::SpeakerRenderer renderer;
  for (const Change& c : changes) renderer.change(c.frame, c.state);
  std::vector<float> out(frames);
  renderer.render(out);
  return {out.begin(), out.end()};
}

double db(double power_ratio) {
  return 10 * std::log10(power_ratio);
}

// The divisors of the chimes' notes and a few more across the speaker's range.
class SquareWave : public testing::TestWithParam<std::uint32_t> {};

TEST_P(SquareWave, RunsAtTheTimersRateWithBandLimitedEdges) {
  const std::uint32_t divisor = GetParam();
  const double hz = pit_hz / divisor;
  const double start = 480.3;
  const auto x = render({{start, state(true, true, divisor)}}, static_cast<std::size_t>(1.2 * rate_hz));

  const auto tones = steady_tones(rising_crossings(x, 0.05), rate_hz);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency_hz, hz, 0.01);
  // Below 150 Hz the DC blocker bends the flat halves of the wave, which moves its crossings and peaks.
  if (hz < 150) return;
  // The first rising edge comes one period after the gate opens (the output starts high).
  EXPECT_NEAR(tones[0].first_crossing, start + delay + rate_hz / hz, 0.05);
  const double level = peak(x);
  EXPECT_GT(level, 0.22);  // -13 dBFS
  EXPECT_LT(level, 0.28);  // -11 dBFS

  const std::span steady = std::span(x).subspan(8000);
  const auto power = audio_test::power_spectrum(steady, 32768);
  const double bin_hz = rate_hz / 32768;
  double total = 0, above_16k = 0, inharmonic = 0;
  for (std::size_t k = 1; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz;
    total += power[k];
    if (f > 16000) above_16k += power[k];
    // A square wave has odd harmonics only; anything else is a folded harmonic or noise.
    const double odd = 2 * std::round((f / hz - 1) / 2) + 1;
    if (std::abs(f - odd * hz) > 8 * bin_hz) inharmonic += power[k];
  }
  EXPECT_LT(db(above_16k / total), -35) << "a naive square wave leaves -16 to -19 dB here";
  EXPECT_LT(db(inharmonic / total), -70) << "a naive square wave leaves -16 to -23 dB here";
}

INSTANTIATE_TEST_SUITE_P(Divisors, SquareWave,
                         testing::Values(1358u, 1142u, 907u, 1018u, 1211u, 762u, 1525u, 2036u, 5448u, 7275u,
                                         1193u, 65536u));

TEST(SpeakerRenderer, KeepsThePhaseWhenTheDivisorChanges) {
  const double start = 100, change = 24000.37;
  const std::uint32_t d1 = 1142, d2 = 907;
  const auto x = render({{start, state(true, true, d1)}, {change, state(true, true, d2)}}, 48000);
  const double p1 = rate_hz * d1 / pit_hz, p2 = rate_hz * d2 / pit_hz;

  // Rising edges of the ideal wave: every p1 from the start; after the change the cycle in progress ends
  // at the new rate, then every p2.
  std::vector<double> expected;
  for (double t = start + p1; t < change; t += p1) expected.push_back(t);
  const double phase = std::fmod((change - start) / p1, 1.0);
  for (double t = change + (1 - phase) * p2; t + delay < 48000 - 4; t += p2) expected.push_back(t);

  const auto crossings = rising_crossings(x, 0.05);
  ASSERT_EQ(crossings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(crossings[i], expected[i] + delay, 0.05) << "edge " << i;
}

struct QuietCase {
  const char* name;
  pc::SpeakerEvent state;
};

void PrintTo(const QuietCase& c, std::ostream* os) {
  *os << c.name;
}

class Quiet : public testing::TestWithParam<QuietCase> {};

TEST_P(Quiet, MakesNoSound) {
  const auto x = render({{1000.5, GetParam().state}}, 24000);
  EXPECT_EQ(peak(x), 0.0);
}

INSTANTIATE_TEST_SUITE_P(States, Quiet,
                         testing::Values(QuietCase{"both_bits_clear", state(false, false, 1142)},
                                         QuietCase{"gate_only", state(true, false, 1142)},
                                         // 1193182 / 40 = 29.8 kHz and 1193182 / 2: ultrasonic
                                         QuietCase{"tone_above_hearing", state(true, true, 40)},
                                         QuietCase{"tone_far_above_hearing", state(true, true, 2)}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SpeakerRenderer, ClicksOncePerPushOfTheDataBitAlone) {
  // As the resident cockroaches do it: bit 1 set and cleared again within each timer tick.
  const double tick = rate_hz * 65536 / pit_hz;
  std::vector<Change> changes;
  for (int k = 0; k < 20; ++k) {
    changes.push_back({2000 + k * tick, state(false, true)});
    changes.push_back({2000 + k * tick, state(false, false)});
  }
  const auto x = render(changes, static_cast<std::size_t>(2000 + 21 * tick));

  const auto clicks = sounding_spans(x, host::SpeakerRenderer::level / 2, 24);
  ASSERT_EQ(clicks.size(), 20u);
  for (std::size_t k = 0; k < clicks.size(); ++k) {
    const double at = 2000 + static_cast<double>(k) * tick + delay;
    EXPECT_NEAR(static_cast<double>(clicks[k].first), at, 1.5) << "click " << k;
    // About 1 ms (48 frames) wide at half height.
    EXPECT_NEAR(static_cast<double>(clicks[k].last - clicks[k].first + 1), 48, 2) << "click " << k;
    const std::span between = std::span(x).subspan(static_cast<std::size_t>(at + 48 + 96), 2000);
    EXPECT_LT(peak(between), 0.01) << "after click " << k;
  }
  EXPECT_LT(peak(x), 0.28);
}

// Whatever a program does to the ports, the sound stays below full scale, in floats and so in 16-bit
// PCM: clicks, tone starts and stops and divisor changes thrown together, a frame or a click apart.
TEST(SpeakerRenderer, StaysBelowFullScaleUnderAStormOfEvents) {
  std::uint32_t seed = 2024;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const double mean_gap_frames : {0.5, 1.5, 48.0, 400.0}) {
    std::vector<Change> changes;
    double frame = 100;
    for (int i = 0; i < 5000; ++i) {
      frame += mean_gap_frames * 2 * static_cast<double>(next() % 1001) / 1000;
      const std::uint32_t bits = next() % 4;
      // Half the divisors across the timer's whole range, half those of audible notes.
      const std::uint32_t divisor = next() % 2 == 0 ? 1 + next() % 65536 : 60 + next() % 3000;
      changes.push_back({frame, state((bits & 1) != 0, (bits & 2) != 0, divisor)});
    }
    changes.push_back({frame, state(false, false)});
    const auto x = render(changes, static_cast<std::size_t>(frame) + 48000);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); }));
    EXPECT_LT(peak(x), 1.0) << "events a mean " << mean_gap_frames << " frames apart";
    // Once the speaker is off, the sound dies away.
    EXPECT_LT(peak(std::span(x).last(4800)), 1e-3) << "events a mean " << mean_gap_frames << " frames apart";
  }
}

TEST(SpeakerRenderer, AHeldDataBitClicksOnceAndDoesNotThump) {
  const auto x = render({{1000, state(false, true)}, {25000, state(false, false)}}, 48000);
  const auto clicks = sounding_spans(x, host::SpeakerRenderer::level / 2, 24);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NEAR(static_cast<double>(clicks[0].first), 1000 + delay, 1.5);
  EXPECT_LT(peak(std::span(x).subspan(1000 + 48 + 96)), 0.01);
}

TEST(SpeakerRenderer, SettlesToSilenceAfterATone) {
  const auto x = render({{1000, state(true, true, 1358)}, {25000.5, state(false, false, 1358)}}, 48000 * 2);
  EXPECT_GT(peak(std::span(x).subspan(24000, 900)), 0.2);
  EXPECT_LT(peak(std::span(x).subspan(25000 + 144, 2000)), 0.01);  // 3 ms after the end
  EXPECT_LT(peak(std::span(x).subspan(25000 + 14400)), 1e-4);      // 300 ms after
}

TEST(SpeakerRenderer, GivesTheSameFramesInAnyBlockSizes) {
  const std::vector<Change> changes = {
      {300.7, state(true, true, 1142)},  {9000.2, state(true, true, 907)},
      {20000, state(false, false, 907)}, {21000.9, state(false, true, 907)},
      {21001, state(false, false, 907)}, {30000.1, state(true, true, 65536)}};
  const auto whole = render(changes, 40000);
  host::SpeakerRenderer renderer;
  for (const Change& c : changes) renderer.change(c.frame, c.state);
  std::vector<double> pieces;
  const std::size_t sizes[] = {1, 7, 512, 333, 4096, 64, 1000};
  for (std::size_t i = 0; pieces.size() < whole.size(); ++i) {
    std::vector<float> block(std::min(sizes[i % 7], whole.size() - pieces.size()));
    renderer.render(block);
    pieces.insert(pieces.end(), block.begin(), block.end());
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(renderer.rendered_frames(), 40000);
}

TEST(SpeakerRenderer, TakesAChangeFromThePastAsNow) {
  host::SpeakerRenderer renderer;
  std::vector<float> block(1000);
  renderer.render(block);
  renderer.change(-5, state(true, true, 1142));    // before frame 0
  renderer.change(10, state(false, false, 1142));  // before the frames already made
  renderer.render(block);
  std::vector<double> x(block.begin(), block.end());
  EXPECT_LT(peak(x), 1e-9);  // on and off at the same position: nothing
  renderer.change(1500, state(true, true, 1142));
  renderer.change(1200, state(false, false, 1142));  // goes back: taken at 1500 as well
  renderer.render(block);
  x.assign(block.begin(), block.end());
  EXPECT_LT(peak(x), 1e-9);
}

TEST(FrameAt, KeepsSubFramePrecisionOverHours) {
  EXPECT_EQ(host::frame_at(pc::milliseconds(500), 48000), 24000.0);
  EXPECT_EQ(host::frame_at(pc::Nanos(3'600'500'000'000), 48000), 3600.5 * 48000);
  EXPECT_NEAR(host::frame_at(pc::Nanos(100'000'010'417), 48000), 4800000.5, 1e-4);
}

}  // namespace
