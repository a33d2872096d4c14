// The speaker through an audio device (by default ALSA's, or SDL2's audio with no window): a machine on a
// real clock heard as it runs. Without an audio device it stays silent, and says nothing.
//
// Nothing of it stands in the way of the machine's start: the sound's own thread loads the audio library,
// builds the renderer's tables and opens the device. While the speaker is silent the device rests:
// closed, so that neither that thread nor the device's wakes; the next event opens it again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio/audio_device.h"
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
    // The device rests after this long with the speaker silent: long enough to stay open between the
    // notes of a tune and the ticks of a clicking resident, short against a program's idle minutes.
    pc::Nanos rest_after = pc::milliseconds(500);
    // The machine's time as the device's thread reads it. By default the steady clock, tied to the
    // machine's time at attachment and again at every speaker event (the machine's real clock runs at the
    // steady clock's pace, but its host may stop it while suspended).
    std::function<pc::Nanos()> machine_time;
    // Where the sound goes, called on the sound's thread; null for no device. By default ALSA's or SDL2's
    // audio (audio_output.h).
    std::function<std::unique_ptr<AudioDevice>()> output;
  };

  explicit SpeakerAudio(pc::Machine& machine) : SpeakerAudio(machine, Settings{}) {}
  SpeakerAudio(pc::Machine& machine, Settings settings);
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;
  // Must come before the machine's end.
  ~SpeakerAudio() override;

  // Whether a device was opened to play on. These three wait for the sound's thread to find out.
  bool playing() const { return format().has_value(); }
  // What the device agreed to (the settings' values when none was opened).
  int sample_rate_hz() const { return format().value_or(wanted_format()).sample_rate_hz; }
  int buffer_frames() const { return format().value_or(wanted_format()).buffer_frames; }
  SpeakerLatency latency() const;

 private:
  void on_speaker(const pc::SpeakerEvent& event) override;
  void run(pc::SpeakerEvent initial);
  void fill_device(std::span<float> out);
  pc::Nanos machine_now() const;
  std::optional<AudioFormat> format() const { return opened_.get(); }
  AudioFormat wanted_format() const { return {settings_.sample_rate_hz, settings_.buffer_frames}; }

  pc::Machine& machine_;
  Settings settings_;
  // steady clock minus machine time, in nanoseconds
  std::atomic<std::int64_t> steady_minus_machine_ns_{0};

  std::promise<std::optional<AudioFormat>> open_result_;
  std::shared_future<std::optional<AudioFormat>> opened_ = open_result_.get_future().share();

  // Between the machine's thread, the sound's thread and the device's.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool silent_ = false;                         // no device to play on: the events go nowhere
  std::vector<pc::SpeakerEvent> early_events_;  // the events before the stream was made
  std::unique_ptr<SpeakerStream> stream_;       // made once the device's rate is known, then kept
  bool rest_told_ = false;                      // the device's thread's own: it told of this rest

  std::thread thread_;
};

}  // namespace host
