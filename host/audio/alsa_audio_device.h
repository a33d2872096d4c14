// ALSA's default playback device as an AudioDevice, with a thread of its own that writes the blocks. The
// library is loaded at run time and needs only the C library: at rest, and on a machine with no sound
// card, the sound costs a few hundred kilobytes instead of SDL2's dozens of libraries (its video back ends
// among them). Where a sound server runs, ALSA's default device usually leads to it (its plugin).
#pragma once

#include <memory>

#include "host/audio/audio_device.h"

namespace host {

inline constexpr const char* alsa_library_name = "libasound.so.2";

// Loads the library (once a process; it stays loaded) and opens its default device for playback; null
// when either fails, having said nothing. The device it gives must be used and destroyed on one thread.
std::unique_ptr<AudioDevice> load_alsa_audio(const char* library_name = alsa_library_name);

}  // namespace host
