#include "host/audio/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace host {

namespace {

// The functions of SDL2 that the sound calls, typed from SDL's own declarations.
struct SdlAudioLibrary {
  decltype(&SDL_InitSubSystem) init_sub_system = nullptr;
  decltype(&SDL_QuitSubSystem) quit_sub_system = nullptr;
  decltype(&SDL_GetCurrentAudioDriver) current_audio_driver = nullptr;
  decltype(&SDL_OpenAudioDevice) open_audio_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_audio_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_audio_device = nullptr;
  // Since SDL 2.0.16; null before it.
  decltype(&SDL_TLSCleanup) tls_cleanup = nullptr;

  // SDL keeps its error text in storage of the calling thread, freed with SDL's own threads only: the
  // sound's thread, not one of them, frees it before it ends.
  void free_thread_storage() const {
    if (tls_cleanup) tls_cleanup();
  }
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loaded once and never unloaded: the library leaves threads and handlers of its own back ends behind
// (PulseAudio's, ALSA's plugins) that must not lose their code under them. A failure is kept as well.
const SdlAudioLibrary* sdl_audio_library(const char* name) {
  static std::mutex mutex;
  static std::map<std::string, SdlAudioLibrary> loaded;
  const std::lock_guard lock(mutex);
  if (const auto found = loaded.find(name); found != loaded.end())
    return found->second.init_sub_system ? &found->second : nullptr;
  SdlAudioLibrary& sdl = loaded[name];
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  SdlAudioLibrary functions;
  if (!resolve(library, "SDL_InitSubSystem", functions.init_sub_system) ||
      !resolve(library, "SDL_QuitSubSystem", functions.quit_sub_system) ||
      !resolve(library, "SDL_GetCurrentAudioDriver", functions.current_audio_driver) ||
      !resolve(library, "SDL_OpenAudioDevice", functions.open_audio_device) ||
      !resolve(library, "SDL_PauseAudioDevice", functions.pause_audio_device) ||
      !resolve(library, "SDL_CloseAudioDevice", functions.close_audio_device))
    return nullptr;
  resolve(library, "SDL_TLSCleanup", functions.tls_cleanup);
  sdl = functions;
  return &sdl;
}

extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its configuration errors to stderr when a machine has no sound card; here that is an
// expected state that must stay quiet. SDL loads the library itself, so its error handler is reached
// through the copy already loaded.
void silence_alsa_errors(const SdlAudioLibrary& sdl) {
  const char* driver = sdl.current_audio_driver();
  if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&ignore_alsa_error);
  dlclose(alsa);
}

class SdlAudioDevice final : public AudioDevice {
 public:
  explicit SdlAudioDevice(const SdlAudioLibrary& sdl) : sdl_(sdl) {}
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
  ~SdlAudioDevice() override {
    close();
    sdl_.quit_sub_system(SDL_INIT_AUDIO);
    sdl_.free_thread_storage();
  }

  std::optional<AudioFormat> open(const AudioFormat& wanted, bool exact, Fill fill) override {
    close();
    fill_ = std::move(fill);
    SDL_AudioSpec asked{};
    asked.freq = wanted.sample_rate_hz;
    asked.format = AUDIO_F32SYS;
    asked.channels = 1;
    asked.samples = static_cast<Uint16>(wanted.buffer_frames);
    asked.callback = &SdlAudioDevice::fill_device;
    asked.userdata = this;
    SDL_AudioSpec obtained{};
    // A device opens paused, silent until play().
    device_ =
        sdl_.open_audio_device(nullptr, 0, &asked, &obtained, exact ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return std::nullopt;
    return AudioFormat{exact ? wanted.sample_rate_hz : obtained.freq,
                       exact ? wanted.buffer_frames : obtained.samples};
  }

  void play() override {
    if (device_ != 0) sdl_.pause_audio_device(device_, 0);
  }

  // Closing, not pausing: a paused SDL device's thread still wakes for every buffer to write silence.
  void close() override {
    if (device_ == 0) return;
    sdl_.close_audio_device(device_);
    device_ = 0;
  }

 private:
  static void fill_device(void* self, Uint8* stream, int bytes) {
    // The device was opened for 32-bit floats, one channel; SDL converts if the hardware wants otherwise.
    static_cast<SdlAudioDevice*>(self)->fill_(
        std::span(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)));
  }

  const SdlAudioLibrary& sdl_;
  SDL_AudioDeviceID device_ = 0;
  Fill fill_;
};

}  // namespace

std::unique_ptr<AudioDevice> load_sdl_audio(const char* library_name) {
  const SdlAudioLibrary* sdl = sdl_audio_library(library_name);
  if (sdl == nullptr) return nullptr;
  if (sdl->init_sub_system(SDL_INIT_AUDIO) != 0) {
    sdl->free_thread_storage();
    return nullptr;
  }
  silence_alsa_errors(*sdl);
  return std::make_unique<SdlAudioDevice>(*sdl);
}

}  // namespace host
