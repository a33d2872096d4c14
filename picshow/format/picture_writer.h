// Builds a self-displaying picture file from pixels: executable header, the jump, picture header,
// palette, viewer, stack gap and the data, line by line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picshow/format/picture_file.h"

namespace picshow {

inline constexpr std::string_view writer_creator = "sdpic 1.0";

// A picture as pixels: one palette index a pixel, row by row, top row first.
struct Picture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t planes = 4;  // 1 (two colours, shown lit on black), 2 to 4 (bit planes) or 8 (a byte a pixel)
  std::array<std::uint8_t, palette_bytes>
      palette{};  // 256 × (red, green, blue); entries beyond the picture's colours are written as 0
  std::vector<std::uint8_t> pixels;
};

struct WriteOptions {
  bool packed = true;
  std::string_view creator = writer_creator;
};

// The 64-byte DOS executable header of a file of `file_size` bytes whose load image starts at 40h.
std::array<std::uint8_t, executable_header_bytes> executable_header(std::size_t file_size);

// The whole file, with `viewer` (the viewer's load image from 0 to viewer_end, zeros where the header
// and palette go) as its code; or nullopt with `error` set when it cannot be written (no pixels, planes
// other than 1 to 4 or 8, pixel values beyond its colours, a file too large for a DOS executable, or a
// viewer of another size).
std::optional<std::vector<std::uint8_t>> write_picture_file(const Picture& picture,
                                                            std::span<const std::uint8_t> viewer,
                                                            std::string& error,
                                                            const WriteOptions& options = {});

// The palette of the 16 standard colours (colour 6 dark yellow), zeros in entries 16 to 255.
std::array<std::uint8_t, palette_bytes> standard_palette();

}  // namespace picshow
