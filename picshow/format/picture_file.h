// The self-displaying picture: a DOS executable whose load image carries a picture header, a 256-colour
// palette and the picture's data behind a small viewer. The reader finds them and checks every number it
// relies on, so that nothing later reads past the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "picshow/format/layout.h"

namespace picshow {

struct PictureHeader {
  std::uint16_t format_mark = 0;
  std::uint16_t data_offset = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t line_bytes = 0;
  std::uint16_t planes = 0;
  std::uint16_t packing = 0;
  std::array<char, creator_bytes> creator{};
};

struct PictureFile {
  std::span<const std::uint8_t> load_image;  // the file from its header's end (header paragraphs × 16) on
  PictureHeader header;
  std::span<const std::uint8_t, palette_bytes> palette;  // 256 × (red, green, blue), 0–255
  std::span<const std::uint8_t> data;  // the picture data: load image from viewer_data_offset on
};

// What the `planes` field makes of a picture.
enum class PixelLayout { one_plane, planar, byte_per_pixel };

PixelLayout pixel_layout(const PictureHeader& header);
// Bytes in one line of data: a plane line of a planar picture, a row otherwise.
std::size_t line_length(const PictureHeader& header);
// Lines that make up one row: one per plane for planar pictures, one otherwise.
std::size_t lines_per_row(const PictureHeader& header);
inline bool is_packed(const PictureHeader& header) {
  return header.packing == run_length_packing;
}
// The creator text up to its first zero.
std::string creator_text(const PictureHeader& header);

// The picture inside `file`, which the result's spans point into; nullopt with `error` set to what is
// wrong (a sentence fragment in lower case, to follow a file name) when it is not such a picture.
// Data that ends early is not an error: the picture is shown as far as its data goes.
std::optional<PictureFile> read_picture_file(std::span<const std::uint8_t> file, std::string& error);

}  // namespace picshow
