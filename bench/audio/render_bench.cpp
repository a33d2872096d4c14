// What the speaker's sound costs: frames made per second of processor time, for a tone, for the
// cockroaches' clicks and for silence, and one device callback of 512 frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio/speaker_renderer.h"
#include "host/audio/speaker_stream.h"

namespace {

constexpr int rate_hz = 48000;

pc::SpeakerEvent state(bool gate, bool data, std::uint32_t divisor) {
  pc::SpeakerEvent e;
  e.timer_gate = gate;
  e.speaker_data = data;
  e.divisor = divisor;
  return e;
}

// The renderer is built anew inside the timed loop, so each pass starts from the same state and
// its construction counts in the time. All changes are queued before the one render call that
// makes the whole second.
void render_second(benchmark::State& bench, const std::vector<std::pair<double, pc::SpeakerEvent>>& changes) {
  std::vector<float> out(rate_hz);
  for (auto _ : bench) {
    host::SpeakerRenderer renderer(rate_hz);
    for (const auto& [frame, s] : changes) renderer.change(frame, s);
    renderer.render(out);
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetItemsProcessed(bench.iterations() * rate_hz);
  bench.SetLabel("items: frames");
}

void tone(benchmark::State& bench) {
  render_second(bench, {{0.0, state(true, true, static_cast<std::uint32_t>(bench.range(0)))}});
}
BENCHMARK(tone)->Arg(7275)->Arg(1142)->Arg(762);  // 164 Hz, 1045 Hz, 1566 Hz

void clicks(benchmark::State& bench) {
  std::vector<std::pair<double, pc::SpeakerEvent>> ticks;
  // A timer tick lasts 48000 × 65536 / 1193182, about 2636.4 frames, so 19 ticks start within the
  // second. Both events of a tick carry the same frame position, which makes the pulse as short as
  // the renderer can be given.
  for (double f = 0; f < rate_hz; f += rate_hz * 65536.0 / 1193182) {
    ticks.emplace_back(f, state(false, true, 65536));
    ticks.emplace_back(f, state(false, false, 65536));
  }
  render_second(bench, ticks);
}
BENCHMARK(clicks);

void silence(benchmark::State& bench) {
  render_second(bench, {});
}
BENCHMARK(silence);

void device_callback(benchmark::State& bench) {
  host::SpeakerStream stream(rate_hz, pc::Nanos(20'000'000));
  std::vector<float> out(512);
  std::int64_t k = 0;
  // The tone starts once, before the loop, so the callbacks continue a sounding tone and take in
  // no further events.
  stream.push(state(true, true, 1142));
  for (auto _ : bench) {
    // Multiplying before dividing keeps the 10.67 ms steps from gathering rounding errors.
    stream.fill(out, pc::Nanos(20'000'000 + k++ * 512 * 1'000'000'000LL / rate_hz));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(device_callback);

}  // namespace
