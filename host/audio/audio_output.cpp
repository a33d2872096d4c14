/*
 * Picks the audio library from environment variables, one trial open of ALSA's device and, after
 * that fails, signs of a sound server.
 */
#include "host/audio/audio_output.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/audio/alsa_audio_device.h"
#include "host/audio/sdl_audio_device.h"

namespace host {

namespace {

// A PulseAudio or PipeWire server of this user, by its socket.
bool sound_server_running() {
  if (std::getenv("PULSE_SERVER") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  // Existence is enough: a socket file left by a dead server counts too.
  for (const char* socket : {"/pulse/native", "/pipewire-0"})
    if (access((std::string(runtime) + socket).c_str(), F_OK) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<AudioDevice> load_audio_output() {
  // Even an empty value counts, and ALSA is not tried if SDL fails.
  if (std::getenv("SDL_AUDIODRIVER") != nullptr) return load_sdl_audio();
  if (auto alsa = load_alsa_audio()) return alsa;
  return sound_server_running() ? load_sdl_audio() : nullptr;
}

}  // namespace host
