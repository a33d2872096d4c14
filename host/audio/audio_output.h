// Which audio library plays the speaker. ALSA's default device first: small, and the way to a sound
// server too where its plugin is installed. SDL2 where ALSA has no device but a sound server runs (a
// server that ALSA does not lead to), and where SDL_AUDIODRIVER names one of SDL's drivers.
#pragma once

#include <memory>

#include "host/audio/audio_device.h"

namespace host {

// Loads what plays (on the calling thread; see load_alsa_audio and load_sdl_audio); null when nothing can.
std::unique_ptr<AudioDevice> load_audio_output();

}  // namespace host
