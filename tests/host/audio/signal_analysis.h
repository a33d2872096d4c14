// Measuring rendered sound: zero crossings, steady tones, sounding spans and a power spectrum. The
// tests' own tools, independent of the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio_test {

// Times (in frames, fractional) where the signal rises through 0, having been below -hysteresis since the
// crossing before; the time between the two frames around 0 by linear interpolation.
std::vector<double> rising_crossings(std::span<const double> x, double hysteresis);

// A run of crossings a steady period apart.
struct SteadyTone {
  double first_crossing = 0;
  double last_crossing = 0;
  int periods = 0;
  double frequency_hz = 0;
};

// Runs of at least min_periods periods that each stay within `tolerance` (relative) of the run's first.
std::vector<SteadyTone> steady_tones(std::span<const double> crossings, double sample_rate_hz,
                                     double tolerance = 0.005, int min_periods = 3);

// Stretches of frames where |x| exceeds the threshold, gaps shorter than max_gap frames bridged.
struct Span {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
std::vector<Span> sounding_spans(std::span<const double> x, double threshold, std::int64_t max_gap);

// Notes as a recording shows them: stretches of sound above level / 2, split where the period of the wave
// changes; between two notes the change lies midway between the last edge of the one and the first of the
// next. Times in milliseconds of the recording.
struct MeasuredNote {
  double start_ms = 0;
  double end_ms = 0;
  double hz = 0;
};
std::vector<MeasuredNote> measure_notes(std::span<const double> x, double sample_rate_hz, double level);

double peak(std::span<const double> x);
double rms(std::span<const double> x);

// |X(k)|^2 for k = 0 .. n/2 of the first n frames (n a power of two) under a 4-term Blackman-Harris
// window, whose side lobes lie 92 dB down.
std::vector<double> power_spectrum(std::span<const double> x, std::size_t n);

}  // namespace audio_test
