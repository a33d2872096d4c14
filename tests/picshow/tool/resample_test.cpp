#include "picshow/tool/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace picshow::tool {
namespace {

// The sRGB transfer function (IEC 61966-2-1), as the standard gives it.
double linear(int level) {
  const double value = level / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
int level(double linear_value) {
  const double value =
      linear_value <= 0.0031308 ? linear_value * 12.92 : 1.055 * std::pow(linear_value, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(value * 255));
}

using Colour = std::array<std::uint8_t, 4>;

RgbaImage image_of(std::uint32_t width, std::uint32_t height,
                   const std::function<Colour(std::uint32_t x, std::uint32_t y)>& colour_at) {
  RgbaImage image{.width = width, .height = height, .pixels = {}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const Colour colour = colour_at(x, y);
      image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    }
  return image;
}

Colour pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* at = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

TEST(FittedSize, KeepsTheAspectAndNeverGrows) {
  struct Case {
    PixelSize image, box, fitted;
  };
  const Case cases[] = {
      {{1920, 1080}, {640, 480}, {640, 360}},  // the width meets the box first
      {{1920, 1080}, {320, 200}, {320, 180}}, {{1080, 1920}, {640, 480}, {270, 480}},  // the height does
      {{1000, 625}, {320, 200}, {320, 200}},                                           // both at once
      {{641, 480}, {640, 480}, {640, 479}},                                            // 479.25 rounds down
      {{643, 481}, {640, 480}, {640, 479}},                                            // 478.76 rounds up
      {{3000, 1}, {640, 480}, {640, 1}},                                         // never thinner than a pixel
      {{640, 480}, {640, 480}, {640, 480}},   {{20, 10}, {640, 480}, {20, 10}},  // a small image stays small
  };
  for (const Case& c : cases) {
    const PixelSize fitted = fitted_size(c.image, c.box);
    EXPECT_EQ(fitted.width, c.fitted.width) << c.image.width << " x " << c.image.height;
    EXPECT_EQ(fitted.height, c.fitted.height) << c.image.width << " x " << c.image.height;
  }
}

TEST(Resampled, KeepsAFlatColourExactlySmallerAndLarger) {
  for (const Colour colour : {Colour{200, 100, 50, 255}, Colour{13, 250, 77, 128}, Colour{0, 0, 0, 255}})
    for (const PixelSize size : {PixelSize{33, 27}, PixelSize{250, 3}, PixelSize{1, 1}}) {
      const RgbaImage image = image_of(100, 80, [&](std::uint32_t, std::uint32_t) { return colour; });
      const RgbaImage result = resampled(image, size);
      ASSERT_EQ(result.width, size.width);
      ASSERT_EQ(result.height, size.height);
      for (std::uint32_t y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.width; ++x)
          ASSERT_EQ(pixel(result, x, y), colour) << x << ", " << y;
    }
}

TEST(Resampled, AveragesInLinearLight) {
  // Columns of 255 and 128 halved: the eye sees the mean of their light, not of their numbers (191).
  const RgbaImage image = image_of(64, 4, [](std::uint32_t x, std::uint32_t) {
    const std::uint8_t value = x % 2 ? 128 : 255;
    return Colour{value, value, value, 255};
  });
  const RgbaImage result = resampled(image, {32, 4});
  const int expected = level((linear(255) + linear(128)) / 2);
  ASSERT_EQ(expected, 205);
  for (std::uint32_t x = 4; x < 28; ++x) EXPECT_NEAR(pixel(result, x, 2)[0], expected, 1) << x;
}

TEST(Resampled, CountsEverySourcePixelWhenShrinking) {
  // A white column in every four: a quarter of the light everywhere, not columns that all caught a
  // white one or none.
  const RgbaImage image = image_of(256, 8, [](std::uint32_t x, std::uint32_t) {
    const std::uint8_t value = x % 4 == 0 ? 255 : 0;
    return Colour{value, value, value, 255};
  });
  const RgbaImage result = resampled(image, {64, 8});
  const int expected = level(0.25);
  for (std::uint32_t x = 4; x < 60; ++x) EXPECT_NEAR(pixel(result, x, 4)[1], expected, 3) << x;
}

TEST(Resampled, KeepsAnEdgeSharp) {
  const RgbaImage image = image_of(128, 8, [](std::uint32_t x, std::uint32_t) {
    const std::uint8_t value = x < 64 ? 0 : 255;
    return Colour{value, value, value, 255};
  });
  const RgbaImage result = resampled(image, {32, 8});
  // The edge falls between output pixels 15 and 16; its blur reaches no further than the filter.
  for (std::uint32_t x = 0; x < 32; ++x) {
    const int value = pixel(result, x, 4)[0];
    if (x <= 12) {
      EXPECT_EQ(value, 0) << x;
    }
    if (x >= 19) {
      EXPECT_EQ(value, 255) << x;
    }
  }
  EXPECT_LT(pixel(result, 15, 4)[0], pixel(result, 16, 4)[0]);
}

TEST(Resampled, TransparentPixelsLendNoColour) {
  // Opaque red beside fully transparent blue: the edge fades out in red, with no purple in it.
  const RgbaImage image = image_of(64, 4, [](std::uint32_t x, std::uint32_t) {
    return x < 32 ? Colour{255, 0, 0, 255} : Colour{0, 0, 255, 0};
  });
  const RgbaImage result = resampled(image, {16, 4});
  bool faded = false;
  for (std::uint32_t x = 0; x < 16; ++x) {
    const Colour colour = pixel(result, x, 2);
    if (colour[3] == 0) continue;
    EXPECT_EQ(colour, (Colour{255, 0, 0, colour[3]})) << x;
    faded = faded || (colour[3] > 0 && colour[3] < 255);
  }
  EXPECT_TRUE(faded);
  EXPECT_EQ(pixel(result, 15, 2)[3], 0);
}

}  // namespace
}  // namespace picshow::tool
