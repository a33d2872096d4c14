// The font cells of four walking cockroaches as terminal output: one frame a tick, as a terminal host
// draws them, over a shell whose cells show the terminal's default background. Each benchmark reports
// the time and the bytes of a frame; 18.2 frames make a second of a core's work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/tty/font_cells.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "roaches/roaches.h"

namespace {

// The ticks recorded once all four cockroaches walk: 20 seconds.
constexpr int recorded_ticks = 364;
// The last cockroach sets out 61 ticks after the start (a delay of 0 and tick count 1).
constexpr int ticks_until_all_walk = 80;

struct Walk {
  pc::Font font;
  std::vector<pc::TextScreen> screens;
};

const Walk& walk() {
  static const Walk recorded = [] {
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    clock.on_advance = [&machine](pc::Nanos now) { machine.timer.run_until(now); };
    machine.screen.fill({' ', 0x07});
    machine.timer.set_tick_count(1);
    const std::vector<std::string> parameters = {"0"};
    const auto resident = roaches::install_roaches(machine, parameters);
    std::uint64_t tick = 0;
    Walk walk;
    for (; tick < ticks_until_all_walk; ++tick) clock.wait_until(pc::Timer::tick_time(tick));
    for (int n = 0; n < recorded_ticks; ++n, ++tick) {
      clock.wait_until(pc::Timer::tick_time(tick));
      walk.screens.push_back(machine.screen);
    }
    walk.font = machine.font;
    return walk;
  }();
  return recorded;
}

void paint(benchmark::State& state, host::GraphicsChoice choice) {
  const Walk& recorded = walk();
  host::CellBackdrops backdrops{};
  for (host::CellBackdrop& backdrop : backdrops) backdrop = {true, std::nullopt};
  host::FontCellPainter painter(choice, host::ColourDepth::direct);
  std::string out;
  std::size_t frame = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    painter.write(recorded.screens[frame], recorded.font, 40, {8, 16}, out, &backdrops);
    bytes += out.size();
    frame = (frame + 1) % recorded.screens.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SixelCockroaches(benchmark::State& state) {
  paint(state, {host::GraphicsProtocol::sixel, host::FontCells::pixels});
}
void BM_KittyCockroaches(benchmark::State& state) {
  paint(state, {host::GraphicsProtocol::kitty, host::FontCells::pixels});
}
BENCHMARK(BM_SixelCockroaches);
BENCHMARK(BM_KittyCockroaches);

}  // namespace
