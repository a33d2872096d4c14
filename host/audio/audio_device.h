// An audio output that asks for frames on a thread of its own while it plays: what the speaker's sound
// needs of an audio library, and the seam where tests put a device of their own.
#pragma once

#include <functional>
#include <optional>
#include <span>

namespace host {

struct AudioFormat {
  int sample_rate_hz = 0;
  int buffer_frames = 0;
};

class AudioDevice {
 public:
  // Called on the device's thread for every block: mono frames of 32-bit floats, values in [-1, 1].
  using Fill = std::function<void(std::span<float> frames)>;

  virtual ~AudioDevice() = default;

  // Opens the device, not yet playing. With `exact` false the device may choose another rate and buffer
  // (the format it chose comes back), with `exact` true it converts to the one asked for. Nullopt when
  // it cannot open.
  virtual std::optional<AudioFormat> open(const AudioFormat& wanted, bool exact, Fill fill) = 0;
  // Starts the calls to fill.
  virtual void play() = 0;
  // Stops and closes it; when this returns fill is not running and is not called again. Does nothing on a
  // device that is not open.
  virtual void close() = 0;
};

}  // namespace host
