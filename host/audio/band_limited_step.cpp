#include "host/audio/band_limited_step.h"

#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr double kaiser_beta = 8.0;

// Modified Bessel function of the first kind, order 0, by its power series (converges fast for x < 20).
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The windowed-sinc impulse, centred on 0, zero outside (-delay_frames, delay_frames).
double impulse(double u) {
  constexpr double half = BandLimitedStep::delay_frames;
  if (u <= -half || u >= half) return 0.0;
  constexpr double width = 2.0 * BandLimitedStep::cutoff_per_sample_rate;
  const double x = std::numbers::pi * width * u;
  const double sinc = u == 0.0 ? 1.0 : std::sin(x) / x;
  const double r = u / half;
  return width * sinc * bessel_i0(kaiser_beta * std::sqrt(1.0 - r * r)) / bessel_i0(kaiser_beta);
}

}  // namespace

struct BandLimitedStep::Table {
  // rows[p][k]: the increment at frame n + k for a step at p / phases of a frame after frame n.
  std::array<Increments, phases + 1> rows{};

  Table() {
    // The step response on a grid of 1 / phases frame, integrated with Simpson's rule and scaled so that
    // it ends at exactly 1; index i stands for i / phases frames after the step's start.
    constexpr int points = (taps + 1) * phases + 1;
    constexpr int sub = 8;
    std::array<double, points> step{};
    double total = 0.0;
    for (int i = 1; i < points; ++i) {
      const double a = static_cast<double>(i - 1) / phases - delay_frames;
      const double h = 1.0 / (phases * sub);
      double piece = 0.0;
      for (int s = 0; s < sub; ++s) {
        const double x = a + s * h;
        piece += h / 6.0 * (impulse(x) + 4.0 * impulse(x + h / 2) + impulse(x + h));
      }
      total += piece;
      step[i] = total;
    }
    for (double& value : step) value /= total;
    const auto at = [&](int index) { return index <= 0 ? 0.0 : index >= points ? 1.0 : step[index]; };
    // Frame n + k samples the step response k - p / phases frames after the step.
    for (int p = 0; p <= phases; ++p)
      for (int k = 0; k <= taps; ++k) rows[p][k] = at(k * phases - p) - at((k - 1) * phases - p);
  }
};

const BandLimitedStep::Table& BandLimitedStep::table() {
  static const Table built;
  return built;
}

void BandLimitedStep::increments(double fraction, Increments& out) {
  const Table& t = table();
  const double position = fraction * phases;
  int row = static_cast<int>(position);
  if (row < 0) row = 0;
  if (row >= phases) row = phases - 1;
  const double weight = position - row;
  for (int k = 0; k <= taps; ++k) out[k] = t.rows[row][k] + weight * (t.rows[row + 1][k] - t.rows[row][k]);
}

}  // namespace host
