// Measures how long the speaker's events take to reach the audio device: a machine on a real clock
// plays a chime (1193180 / f divisors, 0.5 s and 1 s notes, as a DOS program does through ports 61h, 43h
// and 42h) and a run of cockroach clicks while SpeakerAudio plays it; the callback times every event.
// Then short notes, each after a second of silence, in which the device rests (closes): the first event
// of each run of the device shows what opening it again adds.
//
//   audio_latency_probe [seconds of clicks] [notes after a rest]   on the default audio device
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null audio_latency_probe   without a sound card
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/audio/speaker_audio.h"
#include "pc/machine.h"

namespace {

class SteadyClock : public pc::Clock {
 public:
  pc::Nanos now() override { return std::chrono::steady_clock::now() - start_; }
  void wait_until(pc::Nanos t) override { std::this_thread::sleep_until(start_ + t); }
  void wait_for_key() override { throw pc::PowerOff(0); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void speaker_on(pc::Machine& m, unsigned hz) {
  const std::uint8_t port_b = m.in(pc::Port::ppi_port_b);
  if ((port_b & 3) == 0) {
    m.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(port_b | 3));
    m.out(pc::Port::timer_control, 0xB6);
  }
  const unsigned divisor = 1193180u / hz;
  m.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor & 0xFF));
  m.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor >> 8));
}

void speaker_off(pc::Machine& m) {
  m.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(m.in(pc::Port::ppi_port_b) & ~3));
}

double ms(pc::Nanos t) {
  return static_cast<double>(t.count()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double click_seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  SteadyClock clock;
  pc::Machine machine(clock);
  host::SpeakerAudio audio(machine);
  if (!audio.playing()) {
    std::fprintf(stderr, "no audio device; try SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n");
    return 1;
  }
  clock.wait_until(pc::milliseconds(300));
  struct Note {
    unsigned hz;
    int ms;
  };
  constexpr Note chime[] = {{878, 500},  {1044, 500}, {1315, 500},  {1044, 500},  {1172, 1000},
                            {1044, 500}, {985, 500},  {1315, 1000}, {1172, 1000}, {878, 1000}};
  for (const Note& n : chime) {
    speaker_on(machine, n.hz);
    clock.wait_until(clock.now() + pc::milliseconds(n.ms));
    speaker_off(machine);
  }
  // The resident cockroaches' clicks: bit 1 set and cleared on every timer tick.
  const pc::Nanos tick(65536LL * 1'000'000'000 / 1193182);
  for (pc::Nanos t = clock.now();
       clock.now() < t + pc::Nanos(static_cast<std::int64_t>(click_seconds * 1e9));) {
    clock.wait_until(clock.now() + tick);
    machine.out(pc::Port::ppi_port_b, 0x02);
    machine.out(pc::Port::ppi_port_b, 0x00);
  }
  const int notes_after_rest = argc > 2 ? std::atoi(argv[2]) : 5;
  for (int i = 0; i < notes_after_rest; ++i) {
    clock.wait_until(clock.now() + pc::milliseconds(1000));
    speaker_on(machine, 1044);
    clock.wait_until(clock.now() + pc::milliseconds(100));
    speaker_off(machine);
  }
  clock.wait_until(clock.now() + pc::milliseconds(200));

  const host::SpeakerLatency l = audio.latency();
  const double buffer_ms = 1000.0 * audio.buffer_frames() / audio.sample_rate_hz();
  std::printf("device: %d Hz, %d frames a buffer (%.1f ms)\n", audio.sample_rate_hz(), audio.buffer_frames(),
              buffer_ms);
  std::printf("events: %lld, late: %lld\n", static_cast<long long>(l.events),
              static_cast<long long>(l.late_events));
  std::printf("event to callback: min %.2f ms, mean %.2f ms, max %.2f ms\n", ms(l.min_to_callback),
              ms(l.mean_to_callback()), ms(l.max_to_callback));
  std::printf("event to its frame's place in the block: max %.2f ms\n", ms(l.max_to_frame));
  std::printf("with one device buffer on top: about %.1f ms\n", ms(l.max_to_frame) + buffer_ms);
  std::printf(
      "first event of each of the device's %lld runs to its frame's place: max %.2f ms, %.1f ms with "
      "one device buffer\n",
      static_cast<long long>(l.first_events), ms(l.max_first_to_frame), ms(l.max_first_to_frame) + buffer_ms);
  return 0;
}
