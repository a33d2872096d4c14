// A picture file's data unpacked to pixels, one palette index a pixel, as a viewer with a screen of the
// picture's own size would show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picshow/format/picture_file.h"

namespace picshow {

// Enough for any picture a person would make, small enough to hold in memory without a second thought.
inline constexpr std::size_t largest_picture_pixels = std::size_t{1} << 24;

struct PicturePixels {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // The rows that the data reached, width indices each, top row first; the rest of a row cut short is 0.
  std::vector<std::uint8_t> pixels;
  std::size_t complete_rows = 0;  // rows that the data held whole
  std::size_t data_bytes_used = 0;

  std::size_t rows_reached() const { return width == 0 ? 0 : pixels.size() / width; }
  bool complete() const { return complete_rows == height; }
};

// The colour of each pixel value: the palette's entries, white and black for one-plane pictures.
std::vector<std::uint8_t> pixel_colours(const PictureFile& picture);

// nullopt with `error` set when the picture has more than `largest_picture_pixels` pixels.
std::optional<PicturePixels> unpack_picture(const PictureFile& picture, std::string& error);

}  // namespace picshow
