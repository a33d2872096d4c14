// The speaker through SDL2's audio subsystem (no window): a machine on a real clock heard as it runs.
// Without an audio device it stays silent, and says nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "host/audio/speaker_stream.h"
#include "pc/machine.h"

namespace host {

class SpeakerAudio : private pc::SpeakerListener {
 public:
  struct Settings {
    int sample_rate_hz = default_sample_rate_hz;  // the device may choose another rate
    // 10 ms at 48 kHz: a whole number of milliseconds, which a driver that sleeps in milliseconds (SDL's
    // disk driver) keeps in step with the real clock.
    int buffer_frames = 480;
    // From an event to its block: one buffer plus room for the device thread's jitter.
    pc::Nanos scheduling_offset = pc::milliseconds(20);
    // The machine's time as the device's thread reads it. By default the steady clock, tied to the
    // machine's time at attachment and again at every speaker event (the machine's real clock runs at the
    // steady clock's pace, but its host may stop it while suspended).
    std::function<pc::Nanos()> machine_time;
  };

  explicit SpeakerAudio(pc::Machine& machine) : SpeakerAudio(machine, Settings{}) {}
  SpeakerAudio(pc::Machine& machine, Settings settings);
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;
  // Must come before the machine's end.
  ~SpeakerAudio() override;

  // Whether a device was opened and plays.
  bool playing() const { return device_ != 0; }
  // What the device agreed to (the settings' values when none was opened).
  int sample_rate_hz() const { return sample_rate_hz_; }
  int buffer_frames() const { return buffer_frames_; }
  SpeakerLatency latency() const;

 private:
  void on_speaker(const pc::SpeakerEvent& event) override;
  static void fill_device(void* self, std::uint8_t* stream, int bytes);
  pc::Nanos machine_now() const;

  pc::Machine& machine_;
  Settings settings_;
  std::uint32_t device_ = 0;
  int sample_rate_hz_ = 0;
  int buffer_frames_ = 0;
  std::unique_ptr<SpeakerStream> stream_;
  // Builds the renderer's step table, then starts the device: neither the program's start nor the
  // device's first callback waits for it.
  std::thread starting_;
  // steady clock minus machine time, in nanoseconds
  std::atomic<std::int64_t> steady_minus_machine_ns_{0};
};

}  // namespace host
