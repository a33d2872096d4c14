#include "host/audio/speaker_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chime_recording.h"
#include "signal_analysis.h"

namespace {

using audio_test::rising_crossings;
using audio_test::sounding_spans;
using audio_test::steady_tones;
using std::chrono::milliseconds;

constexpr int rate_hz = 48000;
constexpr std::size_t block = 512;
constexpr pc::Nanos offset = milliseconds(20);

pc::SpeakerEvent at_ms(double ms, bool gate, bool data, std::uint32_t divisor = 1142) {
  pc::SpeakerEvent e;
  e.at = pc::Nanos(static_cast<std::int64_t>(ms * 1e6));
  e.timer_gate = gate;
  e.speaker_data = data;
  e.divisor = divisor;
  return e;
}

// A device thread on synthetic time: block k is asked for at machine time `callback_ns(k)`, and every
// event that the machine made by then has been pushed, as the machine's thread would have done.
template <typename CallbackTime>
std::vector<double> run_device(host::SpeakerStream& stream, const std::vector<pc::SpeakerEvent>& events,
                               std::size_t blocks, CallbackTime callback_ns) {
  std::vector<double> out;
  std::vector<float> buffer(block);
  std::size_t next = 0;
  for (std::size_t k = 0; k < blocks; ++k) {
    const pc::Nanos now(callback_ns(k));
    while (next < events.size() && events[next].at <= now) stream.push(events[next++]);
    stream.fill(buffer, now);
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
  return out;
}

std::int64_t steady_callback_ns(std::size_t k) {
  return offset.count() +
         static_cast<std::int64_t>(k) * 1'000'000'000 * static_cast<std::int64_t>(block) / rate_hz;
}

// Two notes back to back and a click, a second after the device's first request, once the placement
// has settled.
const std::vector<pc::SpeakerEvent> notes = {at_ms(1030.3, true, true, 1358), at_ms(1530.3, true, true, 1142),
                                             at_ms(2030.3, false, false, 1142), at_ms(2100.7, false, true),
                                             at_ms(2100.7, false, false)};

TEST(SpeakerStream, PlaysTheEventsOneOffsetLaterAsTheOfflineRendererDoes) {
  host::SpeakerStream stream(rate_hz, offset);
  const auto live = run_device(stream, notes, 220, steady_callback_ns);

  host::SpeakerRenderer offline(rate_hz);
  for (const auto& e : notes) offline.change(host::frame_at(e.at, rate_hz), e);
  std::vector<float> reference(live.size());
  offline.render(reference);
  for (std::size_t i = 0; i < live.size(); ++i) ASSERT_NEAR(live[i], reference[i], 1e-5) << "frame " << i;

  const host::SpeakerLatency l = stream.latency();
  EXPECT_EQ(l.events, static_cast<std::int64_t>(notes.size()));
  EXPECT_EQ(l.late_events, 0);
  // An event waits for the callback after its time, at most one block, and sounds one offset later.
  EXPECT_LE(l.max_to_callback, offset);
  EXPECT_GT(l.min_to_callback, offset - milliseconds(11));
  EXPECT_NEAR(static_cast<double>(l.max_to_frame.count()), static_cast<double>(offset.count()), 21'000);
}

TEST(SpeakerStream, KeepsTheNotesLengthsThroughJitteryCallbacks) {
  host::SpeakerStream stream(rate_hz, offset);
  std::uint32_t seed = 12345;
  const auto x = run_device(stream, notes, 220, [&](std::size_t k) {
    seed = seed * 1103515245u + 12345u;
    const auto jitter_ns = static_cast<std::int64_t>((seed >> 8) % 8'000'001) - 4'000'000;  // +-4 ms
    return steady_callback_ns(k) + jitter_ns;
  });
  const auto tones = steady_tones(rising_crossings(x, 0.05), rate_hz);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].frequency_hz, 1193182.0 / 1358, 0.05);
  EXPECT_NEAR(tones[1].frequency_hz, 1193182.0 / 1142, 0.05);
  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_EQ(spans.size(), 2u);  // the two notes back to back, then the click
  EXPECT_NEAR(static_cast<double>(spans[0].last - spans[0].first) / 48, 1000, 2.0);
  EXPECT_NEAR(static_cast<double>(spans[1].first - spans[0].first) / 48, 2100.7 - 1030.3, 2.0);
  EXPECT_LT(stream.latency().max_to_callback, milliseconds(50));
  EXPECT_EQ(stream.latency().late_events, 0);
}

// A device's clock against the machine's: how long its frames take in machine time, as a share of their
// nominal time. SDL's dummy and disk drivers sleep whole milliseconds and then some: for 512 frames
// (10.67 ms) they asked every 10.26 ms (0.96), for 480 frames (10 ms) they ask every 10.27 and 10.38 ms
// (1.027, 1.038); sound cards are within a few hundredths of a per cent. A device slower than the machine
// leaves a sliver of machine time between its blocks; an event there came in time and is not late.
class DeviceClock : public testing::TestWithParam<double> {};

TEST_P(DeviceClock, IsFollowedWithoutLateEventsAndWithTheTonesLengths) {
  const double pace = GetParam();
  std::vector<pc::SpeakerEvent> toggles;
  for (int i = 0; i < 120; ++i) toggles.push_back(at_ms(i * 500.0 + 3, i % 2 == 0, i % 2 == 0, 907));
  host::SpeakerStream stream(rate_hz, offset);
  const std::size_t blocks = static_cast<std::size_t>(60 * rate_hz / block / pace);
  const auto x = run_device(stream, toggles, blocks, [&](std::size_t k) {
    return offset.count() + static_cast<std::int64_t>(static_cast<double>(k) * block * 1e9 / rate_hz * pace);
  });
  const host::SpeakerLatency l = stream.latency();
  EXPECT_EQ(l.late_events, 0);
  EXPECT_LT(l.max_to_callback, milliseconds(50));
  EXPECT_GT(l.min_to_callback, milliseconds(0));
  // The device plays its frames at its own pace: a tone lasts its frames times the device's frame time.
  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_GE(spans.size(), 55u);
  // The first seconds, while the tracker learns the pace, may be some milliseconds off at 4 %.
  for (std::size_t i = 6; i < spans.size(); ++i)
    EXPECT_NEAR(static_cast<double>(spans[i].last - spans[i].first) / 48 * pace, 500, 2.0) << "tone " << i;
}

INSTANTIATE_TEST_SUITE_P(Paces, DeviceClock, testing::Values(1.0, 0.998, 1.002, 0.96, 1.027, 1.038));

TEST(SpeakerStream, PlaysALateEventAtTheStartOfTheNextBlock) {
  host::SpeakerStream stream(rate_hz, offset);
  std::vector<float> buffer(block);
  stream.fill(buffer, offset);  // frames 0 .. 511: machine time 0 .. 10.7 ms
  stream.push(at_ms(2, true, true, 907));
  stream.fill(buffer, offset + milliseconds(11));
  const host::SpeakerLatency l = stream.latency();
  EXPECT_EQ(l.events, 1);
  EXPECT_EQ(l.late_events, 1);
  const std::vector<double> x(buffer.begin(), buffer.end());
  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(static_cast<double>(spans[0].first), host::SpeakerRenderer::delay_frames, 1);
}

// The state the speaker was in when the stream began sounds from its first frame, however late the
// device starts, and is no event that waited.
TEST(SpeakerStream, SoundsTheStartingStateFromItsFirstFrame) {
  host::SpeakerStream stream(rate_hz, offset, at_ms(0, true, true, 907));
  std::vector<float> buffer(block);
  stream.fill(buffer, milliseconds(300));
  EXPECT_EQ(stream.latency().events, 0);
  const std::vector<double> x(buffer.begin(), buffer.end());
  const auto spans = sounding_spans(x, 0.1, 96);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(static_cast<double>(spans[0].first), host::SpeakerRenderer::delay_frames, 1);
}

TEST(SpeakerStream, JumpsBackIntoPlaceAfterAStall) {
  host::SpeakerStream stream(rate_hz, offset);
  std::vector<float> buffer(block);
  for (int k = 0; k < 10; ++k)
    stream.fill(buffer, pc::Nanos(steady_callback_ns(static_cast<std::size_t>(k))));
  // The device stops asking for five seconds; the machine goes on and then plays a note.
  const pc::Nanos resume = pc::Nanos(steady_callback_ns(10)) + milliseconds(5000);
  stream.push(at_ms(5120, true, true, 1358));
  for (int k = 0; k < 20; ++k)
    stream.fill(buffer, resume + pc::Nanos(static_cast<std::int64_t>(k) * 10'666'667));
  const host::SpeakerLatency l = stream.latency();
  EXPECT_EQ(l.late_events, 0);
  EXPECT_LE(l.max_to_callback, offset);
  EXPECT_NEAR(static_cast<double>(l.max_to_frame.count()), static_cast<double>(offset.count()), 1e6);
}

TEST(SpeakerStream, DropsTheOldestEventsWhenNobodyAsksAndKeepsTheLastState) {
  host::SpeakerStream stream(rate_hz, offset);
  const std::size_t pushed = host::SpeakerStream::max_queued_events + 5000;
  for (std::size_t i = 0; i < pushed; ++i)
    stream.push(at_ms(static_cast<double>(i) * 0.01, i + 1 == pushed, i + 1 == pushed, 1142));
  std::vector<float> buffer(block * 16);
  stream.fill(buffer, milliseconds(700) + offset);
  const host::SpeakerLatency l = stream.latency();
  EXPECT_EQ(l.events, static_cast<std::int64_t>(host::SpeakerStream::max_queued_events));
  const std::vector<double> x(buffer.begin(), buffer.end());
  const auto tones = steady_tones(rising_crossings(x, 0.05), rate_hz);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency_hz, 1193182.0 / 1142, 0.05);
}

// After a rest the device opens again and asks with its usual jitter; the note that woke it keeps its
// length, as the notes of a device that never rested do.
TEST(SpeakerStream, KeepsTheFirstNoteAfterARestWholeThroughJitteryCallbacks) {
  constexpr pc::Nanos rest_after = milliseconds(500);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    host::SpeakerStream stream(rate_hz, offset, {}, rest_after);
    const auto jittery = [&](pc::Nanos from) {
      return [&seed, from](std::size_t k) {
        seed = seed * 1103515245u + 12345u;
        const auto jitter_ns = static_cast<std::int64_t>((seed >> 8) % 8'000'001) - 4'000'000;  // +-4 ms
        return from.count() + steady_callback_ns(k) + jitter_ns;
      };
    };
    // Two seconds with the device open and silent: the tracker settles, then the stream rests.
    run_device(stream, {}, 200, jittery(pc::Nanos{}));
    ASSERT_TRUE(stream.resting());
    stream.resume();
    const std::vector<pc::SpeakerEvent> note = {at_ms(5000, true, true, 1358),
                                                at_ms(5300, false, false, 1358)};
    const auto x = run_device(stream, note, 60, jittery(milliseconds(5000)));
    const auto spans = sounding_spans(x, 0.1, 96);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(static_cast<double>(spans[0].last - spans[0].first) / 48, 300, 2.0);
  }
}

// A device that a program opens at its start: silent until the stream rests, then closed through a long
// silence (the clock's face), then opened again by the chime, whose notes follow each other without a
// gap. The device asks for 10 ms blocks at its own pace and, after each opening, for `burst` blocks at
// once to fill its buffer.
struct ReopenedDevice {
  const char* name;
  double pace;
  int burst;
  double open_ms;  // from the chime's first event to the device's first request
};

void PrintTo(const ReopenedDevice& d, std::ostream* os) {
  *os << d.name;
}

class ChimeAfterARest : public testing::TestWithParam<ReopenedDevice> {};

TEST_P(ChimeAfterARest, KeepsEveryNotesLength) {
  const ReopenedDevice& d = GetParam();
  constexpr std::size_t frames = 480;
  const double block_ns = 1e9 * frames / rate_hz * d.pace;
  host::SpeakerStream stream(rate_hz, offset, {}, milliseconds(500));
  std::vector<float> buffer(frames);
  std::vector<double> out;
  std::vector<pc::SpeakerEvent> events;
  // Runs the device from `start_ns` until `until_ns` (or until the stream rests), pushing the events by
  // their times.
  const auto run = [&](double start_ns, double until_ns, bool keep) {
    std::size_t next = 0;
    for (int k = 0;; ++k) {
      const double now_ns = start_ns + std::max(0, k - d.burst + 1) * block_ns;
      if (now_ns >= until_ns || stream.resting()) return;
      const pc::Nanos now(static_cast<std::int64_t>(now_ns));
      for (; next < events.size() && events[next].at <= now; ++next) stream.push(events[next]);
      stream.fill(buffer, now);
      if (keep) out.insert(out.end(), buffer.begin(), buffer.end());
    }
  };
  run(static_cast<double>(offset.count()), 1e10, false);
  ASSERT_TRUE(stream.resting());
  stream.resume();

  constexpr double chime_ms = 10'520;
  double t = chime_ms;
  for (const audio_test::Note& n : audio_test::moscow_chimes) {
    events.push_back(at_ms(t, true, true, 1193180u / n.hz));
    t += n.ms;
  }
  events.push_back(at_ms(t, false, false, 1193180u / audio_test::moscow_chimes.back().hz));
  run((chime_ms + d.open_ms) * 1e6, (t + 300) * 1e6, true);

  const auto measured = audio_test::measure_notes(out, rate_hz, host::SpeakerRenderer::level);
  ASSERT_EQ(measured.size(), audio_test::moscow_chimes.size());
  for (std::size_t i = 0; i < measured.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i + 1));
    // The device plays its frames at its pace: a note lasts its frames times the device's frame time.
    EXPECT_NEAR((measured[i].end_ms - measured[i].start_ms) * d.pace, audio_test::moscow_chimes[i].ms, 2.0);
  }
  EXPECT_EQ(stream.latency().late_events, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ChimeAfterARest,
    testing::Values(ReopenedDevice{"steady", 1.0, 1, 5}, ReopenedDevice{"sound_card", 0.9995, 1, 5},
                    ReopenedDevice{"slow", 1.038, 1, 5}, ReopenedDevice{"fast", 0.96, 1, 5},
                    ReopenedDevice{"slow_to_open", 1.027, 1, 40}, ReopenedDevice{"buffering", 1.0, 3, 5},
                    ReopenedDevice{"buffering_slow", 1.027, 4, 5}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
