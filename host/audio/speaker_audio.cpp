#include "host/audio/speaker_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>

#include "host/audio/band_limited_step.h"

namespace host {

namespace {

std::int64_t steady_ns() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its configuration errors to stderr when a machine has no sound card; here that is an
// expected state that must stay quiet. SDL loads the library itself, so its error handler is reached
// through the copy already loaded.
void silence_alsa_errors() {
  if (std::strcmp(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "", "alsa") != 0) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&ignore_alsa_error);
  dlclose(alsa);
}

}  // namespace

SpeakerAudio::SpeakerAudio(pc::Machine& machine, Settings settings)
    : machine_(machine),
      settings_(std::move(settings)),
      sample_rate_hz_(settings_.sample_rate_hz),
      buffer_frames_(settings_.buffer_frames) {
  steady_minus_machine_ns_ = steady_ns() - machine_.now().count();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  silence_alsa_errors();

  SDL_AudioSpec wanted{};
  wanted.freq = settings_.sample_rate_hz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(settings_.buffer_frames);
  wanted.callback = &SpeakerAudio::fill_device;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // A device opens paused: the stream, which needs the device's rate, is ready before the first call.
  sample_rate_hz_ = obtained.freq;
  buffer_frames_ = obtained.samples;
  stream_ = std::make_unique<SpeakerStream>(sample_rate_hz_, settings_.scheduling_offset,
                                            machine_.speaker.state(machine_.now()));
  machine_.speaker.add_listener(this);
  starting_ = std::thread([device = device_] {
    BandLimitedStep::prepare();
    SDL_PauseAudioDevice(device, 0);
  });
}

SpeakerAudio::~SpeakerAudio() {
  if (device_ == 0) return;
  starting_.join();
  machine_.speaker.remove_listener(this);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SpeakerLatency SpeakerAudio::latency() const {
  return stream_ ? stream_->latency() : SpeakerLatency{};
}

void SpeakerAudio::on_speaker(const pc::SpeakerEvent& event) {
  steady_minus_machine_ns_.store(steady_ns() - event.at.count(), std::memory_order_relaxed);
  stream_->push(event);
}

pc::Nanos SpeakerAudio::machine_now() const {
  if (settings_.machine_time) return settings_.machine_time();
  return pc::Nanos(steady_ns() - steady_minus_machine_ns_.load(std::memory_order_relaxed));
}

void SpeakerAudio::fill_device(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<SpeakerAudio*>(self);
  const pc::Nanos now = audio.machine_now();
  // The device was opened for 32-bit floats, one channel; SDL converts if the hardware wants otherwise.
  const std::span out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
  audio.stream_->fill(out, now);
}

}  // namespace host
