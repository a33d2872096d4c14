// Band-limited steps. The speaker's output is a sum of ideal steps (the edges of channel 2's square
// wave, the edges of a click); drawing each as a sampled, windowed-sinc-smoothed step instead of a jump
// keeps the harmonics above the cut-off from folding back into the audible band as hiss.
#pragma once

#include <array>
#include <cstddef>

namespace host {

class BandLimitedStep {
 public:
  // Length of the smoothing kernel in output frames; a step's midpoint lands delay_frames after its time.
  static constexpr int taps = 48;
  static constexpr int delay_frames = taps / 2;
  // The cut-off as a share of the sample rate: 16 kHz at 48 kHz. The Kaiser window (beta 8) reaches its
  // 80 dB stopband about 2.5 kHz above it, still below the Nyquist frequency, so nothing folds back loud.
  static constexpr double cutoff_per_sample_rate = 1.0 / 3.0;

  // A step of height 1 at `fraction` (0 <= fraction < 1) of a frame after frame n changes frames n, n + 1,
  // ..., n + taps by the returned increments; they add up to exactly 1.
  using Increments = std::array<double, taps + 1>;
  static void increments(double fraction, Increments& out);

  // Builds the table behind increments() if it is not yet built. That takes tens of milliseconds, too long
  // for an audio device's callback: a real-time owner has it built on another thread first.
  static void prepare() { table(); }

 private:
  static constexpr int phases = 256;  // table rows per frame; linear interpolation between rows
  struct Table;
  static const Table& table();
};

}  // namespace host
