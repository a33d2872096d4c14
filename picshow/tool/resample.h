// Pictures made smaller (or, when asked, larger) to fit a screen: a separable Lanczos-3 filter in linear
// light, over colours weighted by their alpha, so that edges stay sharp, dark and light detail average
// to the brightness the eye sees, and transparent pixels lend no colour to their neighbours.
#pragma once

#include <cstdint>

#include "picshow/tool/png_file.h"

namespace picshow::tool {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The largest size of `image`'s aspect, rounded to whole pixels, that fits inside `box`; `image` itself
// when it fits already, since a picture is never made larger to fill a screen.
PixelSize fitted_size(PixelSize image, PixelSize box);

// `image` resampled to `size` (neither side 0).
RgbaImage resampled(const RgbaImage& image, PixelSize size);

}  // namespace picshow::tool
