// SDL2's audio (no window) as an AudioDevice. The library is loaded at run time, never linked: a program
// that plays nothing does not map it and the dozens of libraries it brings, and one that plays loads it on
// the sound's own thread. Without the library, or without a device, the speaker stays silent, and says
// nothing.
#pragma once

#include <memory>

#include "host/audio/audio_device.h"

namespace host {

// SDL2's shared library as the distributions install it.
inline constexpr const char* sdl2_library_name = "libSDL2-2.0.so.0";

// Loads the library (once a process; it stays loaded) and starts its audio subsystem; null when either
// fails. The device it gives must be used and destroyed on one thread.
std::unique_ptr<AudioDevice> load_sdl_audio(const char* library_name = sdl2_library_name);

}  // namespace host
