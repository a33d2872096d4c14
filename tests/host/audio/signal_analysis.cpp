/*
 * Turns samples into measurements that tests can compare with numbers. For notes, loud stretches
 * are found first, then rising zero crossings are grouped into runs of equal period, and
 * measure_notes combines the two: the stretches give the outer limits, the runs give pitch and
 * inner boundaries. The level and spectrum functions work on the samples alone.
 */
#include "signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace audio_test {

std::vector<double> rising_crossings(std::span<const double> x, double hysteresis) {
  std::vector<double> out;
  bool armed = false;
  for (std::size_t i = 1; i < x.size(); ++i) {
    // Ripple around zero that never falls below -hysteresis cannot arm the detector, so one edge
    // counts once.
    if (x[i - 1] < -hysteresis) armed = true;
    if (armed && x[i - 1] < 0 && x[i] >= 0) {
      // The divisor cannot be zero, as the first sample is negative and the second is not. Samples
      // -0.2 and 0.6 put the crossing 0.25 frames after the first.
      out.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
      armed = false;
    }
  }
  return out;
}

std::vector<SteadyTone> steady_tones(std::span<const double> c, double sample_rate_hz, double tolerance,
                                     int min_periods) {
  std::vector<SteadyTone> out;
  std::size_t start = 0;
  while (start + 1 < c.size()) {
    // Every period is compared with the run's first, not with its neighbour, so a slow drift
    // cannot stretch a run without limit.
    const double reference = c[start + 1] - c[start];
    std::size_t end = start + 1;  // the run's crossings are c[start] .. c[end]
    while (end + 1 < c.size() && std::abs((c[end + 1] - c[end]) - reference) <= tolerance * reference) ++end;
    const int periods = static_cast<int>(end - start);
    if (periods >= min_periods)
      out.push_back({c[start], c[end], periods, periods * sample_rate_hz / (c[end] - c[start])});
    // The last crossing also opens the next run. An odd period where two notes meet forms a short
    // run of its own, which min_periods drops.
    start = end;
  }
  return out;
}

std::vector<Span> sounding_spans(std::span<const double> x, double threshold, std::int64_t max_gap) {
  std::vector<Span> out;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::abs(x[i]) <= threshold) continue;
    const auto n = static_cast<std::int64_t>(i);
    // Compares frame indices: with max_gap 96, loud frames 10 and 106 share a span, while 10 and
    // 107 do not.
    if (!out.empty() && n - out.back().last <= max_gap)
      out.back().last = n;
    else
      out.push_back({n, n});
  }
  return out;
}

std::vector<MeasuredNote> measure_notes(std::span<const double> x, double sample_rate_hz, double level) {
  const double frames_per_ms = sample_rate_hz / 1000;
  // Bridging 2 ms, 96 frames at 48 kHz, keeps the brief dips at a wave's own edges from cutting a
  // note apart.
  const auto spans = sounding_spans(x, level / 2, static_cast<std::int64_t>(2 * frames_per_ms));
  const auto tones = steady_tones(rising_crossings(x, 0.05), sample_rate_hz);
  std::vector<MeasuredNote> notes;
  for (const Span& span : spans) {
    std::vector<SteadyTone> inside;
    for (const SteadyTone& t : tones)
      if (t.first_crossing >= static_cast<double>(span.first) &&
          t.last_crossing <= static_cast<double>(span.last))
        inside.push_back(t);
    double start = static_cast<double>(span.first);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      // A span's last frame is inclusive, so the final note ends one frame after it. A span that
      // holds no steady tone yields no note.
      const double end = i + 1 < inside.size() ? (inside[i].last_crossing + inside[i + 1].first_crossing) / 2
                                               : static_cast<double>(span.last + 1);
      notes.push_back({start / frames_per_ms, end / frames_per_ms, inside[i].frequency_hz});
      start = end;
    }
  }
  return notes;
}

double peak(std::span<const double> x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::abs(v));
  return p;
}

double rms(std::span<const double> x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  // Silence is reported for empty input, avoiding a division by zero.
  return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

std::vector<double> power_spectrum(std::span<const double> x, std::size_t n) {
  std::vector<std::complex<double>> a(n);
  constexpr double w0 = 0.35875, w1 = 0.48829, w2 = 0.14128, w3 = 0.01168;
  // Input shorter than n is padded with zeros, though the window still stretches over all n
  // frames. The window divides by n - 1, so n must be at least 2.
  for (std::size_t i = 0; i < n && i < x.size(); ++i) {
    const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    a[i] = x[i] * (w0 - w1 * std::cos(t) + w2 * std::cos(2 * t) - w3 * std::cos(3 * t));
  }
  // Iterative radix-2 FFT: bit-reversed order, then butterflies.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    // Adds one to j with the carry running downwards from the top bit: for n = 8, j goes 4, 2, 6,
    // 1, 5, 3, 7.
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j handles each pair once; a second swap would undo the first.
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  // Real input mirrors its upper half, so bins 0 to n/2 suffice. Bin k lies at k * rate / n, and
  // the power is not normalised for n or the window.
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) power[k] = std::norm(a[k]);
  return power;
}

}  // namespace audio_test
