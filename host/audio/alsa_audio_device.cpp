#include "host/audio/alsa_audio_device.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

namespace {

// The functions of alsa-lib that the sound calls, typed from its own declarations.
struct AlsaLibrary {
  decltype(&snd_pcm_open) pcm_open = nullptr;
  decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
  decltype(&snd_pcm_writei) pcm_writei = nullptr;
  decltype(&snd_pcm_recover) pcm_recover = nullptr;
  decltype(&snd_pcm_drop) pcm_drop = nullptr;
  decltype(&snd_pcm_close) pcm_close = nullptr;
  decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;
  decltype(&snd_config_update_free_global) free_configuration = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

extern "C" void discard_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// Loaded once and never unloaded: the plugins that the configuration names (a sound server's client among
// them) may leave threads behind. A failure is kept as well.
const AlsaLibrary* alsa_library(const char* name) {
  static std::mutex mutex;
  static std::map<std::string, AlsaLibrary> loaded;
  const std::lock_guard lock(mutex);
  if (const auto found = loaded.find(name); found != loaded.end())
    return found->second.pcm_open ? &found->second : nullptr;
  AlsaLibrary& alsa = loaded[name];
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  AlsaLibrary functions;
  if (!resolve(library, "snd_pcm_open", functions.pcm_open) ||
      !resolve(library, "snd_pcm_set_params", functions.pcm_set_params) ||
      !resolve(library, "snd_pcm_writei", functions.pcm_writei) ||
      !resolve(library, "snd_pcm_recover", functions.pcm_recover) ||
      !resolve(library, "snd_pcm_drop", functions.pcm_drop) ||
      !resolve(library, "snd_pcm_close", functions.pcm_close) ||
      !resolve(library, "snd_lib_error_set_handler", functions.set_error_handler) ||
      !resolve(library, "snd_config_update_free_global", functions.free_configuration))
    return nullptr;
  // alsa-lib prints its configuration's errors to stderr when a machine has no sound card: here an
  // expected state that must stay quiet.
  functions.set_error_handler(&discard_alsa_message);
  alsa = functions;
  return &alsa;
}

// What the device's buffer holds: enough for a thread that wakes a few milliseconds late, short against
// the time from a key to its sound.
constexpr unsigned buffer_us = 40'000;

class AlsaAudioDevice final : public AudioDevice {
 public:
  AlsaAudioDevice(const AlsaLibrary& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
  AlsaAudioDevice(const AlsaAudioDevice&) = delete;
  AlsaAudioDevice& operator=(const AlsaAudioDevice&) = delete;
  ~AlsaAudioDevice() override { close(); }

  std::optional<AudioFormat> open(const AudioFormat& wanted, bool, Fill fill) override {
    stop();
    if (pcm_ == nullptr && alsa_.pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return std::nullopt;
    }
    // The default device converts whatever the hardware wants: this format and rate are exact.
    if (alsa_.pcm_set_params(pcm_, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                             static_cast<unsigned>(wanted.sample_rate_hz), 1, buffer_us) < 0) {
      close();
      return std::nullopt;
    }
    fill_ = std::move(fill);
    format_ = wanted;
    return wanted;
  }

  void play() override {
    if (pcm_ == nullptr || writer_.joinable()) return;
    stopping_ = false;
    writer_ = std::thread([this] { write_blocks(); });
  }

  void close() override {
    stop();
    if (pcm_ == nullptr) return;
    alsa_.pcm_drop(pcm_);
    alsa_.pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  void stop() {
    stopping_ = true;
    if (writer_.joinable()) writer_.join();
  }

  // Each write waits while the buffer is full, which paces the requests at the device's rate.
  void write_blocks() {
    pthread_setname_np(pthread_self(), "sound device");
    std::vector<float> block(static_cast<std::size_t>(format_.buffer_frames));
    while (!stopping_) {
      fill_(block);
      std::size_t written = 0;
      while (written < block.size() && !stopping_) {
        const snd_pcm_sframes_t frames =
            alsa_.pcm_writei(pcm_, block.data() + written, block.size() - written);
        if (frames >= 0) {
          written += static_cast<std::size_t>(frames);
        } else if (alsa_.pcm_recover(pcm_, static_cast<int>(frames), 1) < 0) {
          return;  // the device went away: silent from here on
        }
      }
    }
  }

  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_ = nullptr;
  Fill fill_;
  AudioFormat format_;
  std::atomic<bool> stopping_{false};
  std::thread writer_;
};

}  // namespace

std::unique_ptr<AudioDevice> load_alsa_audio(const char* library_name) {
  const AlsaLibrary* alsa = alsa_library(library_name);
  if (alsa == nullptr) return nullptr;
  snd_pcm_t* pcm = nullptr;
  if (alsa->pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    // The parsed configuration is what stays of a failed open: it goes too.
    alsa->free_configuration();
    return nullptr;
  }
  return std::make_unique<AlsaAudioDevice>(*alsa, pcm);
}

}  // namespace host
