#include "picshow/tool/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace picshow::tool {

namespace {

constexpr double lanczos_lobes = 3;
constexpr std::size_t channels = 4;  // red, green, blue, alpha
// Below this a pixel is as good as transparent, and its colour, divided by so little, mere noise.
constexpr float smallest_alpha = 1.0f / 1024;

// The sRGB transfer function (IEC 61966-2-1): a component from 0 to 1 in linear light.
double linear_from_srgb(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Each 8-bit component in linear light. Made on first use, as only a resize needs it: every other
// command starts without it.
const std::array<float, 256>& linear_of() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> levels{};
    for (std::size_t level = 0; level < levels.size(); ++level)
      levels[level] = static_cast<float>(linear_from_srgb(static_cast<double>(level) / 255));
    return levels;
  }();
  return table;
}

// Where each 8-bit level begins in linear light: half way, in sRGB, from the level below.
const std::array<float, 256>& level_starts() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> starts{};
    for (std::size_t level = 1; level < starts.size(); ++level)
      starts[level] = static_cast<float>(linear_from_srgb((static_cast<double>(level) - 0.5) / 255));
    return starts;
  }();
  return table;
}

std::uint8_t srgb_level(float linear) {
  const std::array<float, 256>& starts = level_starts();
  const auto found = std::upper_bound(starts.begin() + 1, starts.end(), linear);
  return static_cast<std::uint8_t>(found - starts.begin() - 1);
}

double sinc(double x) {
  if (x == 0) return 1;
  const double angle = std::numbers::pi * x;
  return std::sin(angle) / angle;
}

double lanczos(double x) {
  return std::abs(x) < lanczos_lobes ? sinc(x) * sinc(x / lanczos_lobes) : 0;
}

// The source pixels that make one output pixel along an axis, and their weights, which add up to 1.
struct Contribution {
  std::size_t first = 0;
  std::vector<float> weights;
};

// Along an axis of `from` pixels made `to`: when shrinking, the filter widens with the step, so that
// every source pixel counts and none aliases; source pixels beyond the edge are left out.
std::vector<Contribution> contributions(std::size_t from, std::size_t to) {
  const double step = static_cast<double>(from) / static_cast<double>(to);
  const double widening = std::max(step, 1.0);
  const double reach = lanczos_lobes * widening;
  std::vector<Contribution> result(to);
  for (std::size_t out = 0; out < to; ++out) {
    const double centre = (static_cast<double>(out) + 0.5) * step - 0.5;
    const auto first = static_cast<std::ptrdiff_t>(std::max(0.0, std::ceil(centre - reach)));
    const auto last =
        static_cast<std::ptrdiff_t>(std::min(static_cast<double>(from) - 1, std::floor(centre + reach)));
    std::vector<double> weights;
    double total = 0;
    for (std::ptrdiff_t source = first; source <= last; ++source) {
      weights.push_back(lanczos((static_cast<double>(source) - centre) / widening));
      total += weights.back();
    }
    Contribution& contribution = result[out];
    contribution.first = static_cast<std::size_t>(first);
    // A lone source pixel at a zero of the filter still gives its colour.
    if (total == 0) weights.assign(weights.size(), 1), total = static_cast<double>(weights.size());
    for (const double weight : weights) contribution.weights.push_back(static_cast<float>(weight / total));
  }
  return result;
}

// The source rows resampled across, in linear light with the alpha multiplied in, each worked out once
// when the filter down first needs it; no more are kept than the filter down spans, since the rows it
// needs move only downwards.
class RowsAcross {
 public:
  RowsAcross(const RgbaImage& image, const std::vector<Contribution>& across,
             const std::vector<Contribution>& down)
      : image_(image), across_(across), width_(across.size()) {
    for (const Contribution& contribution : down) kept_ = std::max(kept_, contribution.weights.size());
    storage_.resize(kept_ * width_ * channels);
    source_row_.resize(std::size_t{image.width} * channels);
    held_.assign(kept_, no_row);
  }

  const float* row(std::size_t source_y) {
    const std::size_t slot = source_y % kept_;
    float* row = storage_.data() + slot * width_ * channels;
    if (held_[slot] == source_y) return row;
    held_[slot] = source_y;
    // Each source pixel once into linear light, alpha multiplied in, before the filter weighs it.
    const std::uint8_t* source = image_.pixels.data() + source_y * image_.width * channels;
    const std::array<float, 256>& linear = linear_of();
    for (std::size_t at = 0; at < source_row_.size(); at += channels) {
      const float alpha = static_cast<float>(source[at + 3]) / 255;
      for (std::size_t c = 0; c < 3; ++c) source_row_[at + c] = alpha * linear[source[at + c]];
      source_row_[at + 3] = alpha;
    }
    for (std::size_t x = 0; x < width_; ++x) {
      std::array<float, channels> sum{};
      const Contribution& contribution = across_[x];
      const float* pixel = source_row_.data() + contribution.first * channels;
      for (const float weight : contribution.weights) {
        for (std::size_t c = 0; c < channels; ++c) sum[c] += weight * pixel[c];
        pixel += channels;
      }
      std::copy(sum.begin(), sum.end(), row + x * channels);
    }
    return row;
  }

 private:
  static constexpr std::size_t no_row = static_cast<std::size_t>(-1);
  const RgbaImage& image_;
  const std::vector<Contribution>& across_;
  std::size_t width_;
  std::size_t kept_ = 1;
  std::vector<float> storage_;
  std::vector<float> source_row_;
  std::vector<std::size_t> held_;
};

}  // namespace

PixelSize fitted_size(PixelSize image, PixelSize box) {
  if (image.width <= box.width && image.height <= box.height) return image;
  const std::uint64_t image_width = image.width;
  const std::uint64_t image_height = image.height;
  // The side that meets the box first takes the box's length; the other is rounded to the nearest pixel.
  if (std::uint64_t{box.width} * image_height <= std::uint64_t{box.height} * image_width) {
    const std::uint64_t height = (2 * image_height * box.width + image_width) / (2 * image_width);
    return {box.width, static_cast<std::uint32_t>(std::max<std::uint64_t>(height, 1))};
  }
  const std::uint64_t width = (2 * image_width * box.height + image_height) / (2 * image_height);
  return {static_cast<std::uint32_t>(std::max<std::uint64_t>(width, 1)), box.height};
}

RgbaImage resampled(const RgbaImage& image, PixelSize size) {
  const auto across = contributions(image.width, size.width);
  const auto down = contributions(image.height, size.height);
  RowsAcross rows(image, across, down);

  // Down each column, from the rows across, back to 8-bit sRGB with the alpha divided out again.
  const std::size_t width = size.width;
  RgbaImage result{.width = size.width, .height = size.height, .pixels = {}};
  result.pixels.resize(width * size.height * channels);
  std::vector<float> sums(width * channels);
  for (std::size_t y = 0; y < size.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    const Contribution& contribution = down[y];
    for (std::size_t i = 0; i < contribution.weights.size(); ++i) {
      const float* row = rows.row(contribution.first + i);
      const float weight = contribution.weights[i];
      for (std::size_t at = 0; at < sums.size(); ++at) sums[at] += weight * row[at];
    }
    std::uint8_t* out = result.pixels.data() + y * width * channels;
    for (std::size_t x = 0; x < width; ++x) {
      const float* sum = sums.data() + x * channels;
      // The filter's negative lobes can overshoot a little past what a pixel can hold.
      const float alpha = std::clamp(sum[3], 0.0f, 1.0f);
      const bool seen = alpha >= smallest_alpha;
      for (std::size_t c = 0; c < 3; ++c)
        out[x * channels + c] = seen ? srgb_level(std::clamp(sum[c] / sum[3], 0.0f, 1.0f)) : 0;
      out[x * channels + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
  }
  return result;
}

}  // namespace picshow::tool
