// A picture file's data unpacked to pixels, one palette index a pixel, as a viewer with a screen of the
// picture's own size would show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picshow/format/picture_file.h"

namespace picshow {

// Enough for any picture a person would make, small enough to hold in memory without a second thought.
inline constexpr std::size_t largest_picture_pixels = std::size_t{1} << 24;

// What the data held, row by row.
struct UnpackedRows {
  std::size_t rows_reached = 0;   // rows of which the data holds at least a part
  std::size_t complete_rows = 0;  // rows that the data held whole
  std::size_t data_bytes_used = 0;
};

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

// Whether the picture has no more than `largest_picture_pixels` pixels; `error` says so where not.
bool fits_to_unpack(const PictureHeader& header, std::string& error);

// Hands each row that the data reaches, top row first, to `take_row` (width indices; the rest of a row
// cut short is 0) as soon as it is unpacked, so that a caller that passes the rows on needs no room for
// the whole picture. `take_row` returns false to stop. nullopt with `error` set where the picture does
// not fit to unpack.
std::optional<UnpackedRows> unpack_rows(const PictureFile& picture,
                                        const std::function<bool(std::span<const std::uint8_t>)>& take_row,
                                        std::string& error);

// The whole picture at once; nullopt with `error` set where it does not fit to unpack.
std::optional<PicturePixels> unpack_picture(const PictureFile& picture, std::string& error);

}  // namespace picshow
