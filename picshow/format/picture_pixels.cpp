#include "picshow/format/picture_pixels.h"

#include <algorithm>

#include "picshow/format/line_codec.h"

namespace picshow {

std::vector<std::uint8_t> pixel_colours(const PictureFile& picture) {
  if (pixel_layout(picture.header) == PixelLayout::one_plane) return {0, 0, 0, 0xFF, 0xFF, 0xFF};
  const std::size_t colours = pixel_layout(picture.header) == PixelLayout::planar
                                  ? std::size_t{1} << picture.header.planes
                                  : std::size_t{256};
  return {picture.palette.begin(), picture.palette.begin() + static_cast<std::ptrdiff_t>(colours * 3)};
}

std::optional<PicturePixels> unpack_picture(const PictureFile& picture, std::string& error) {
  const PictureHeader& header = picture.header;
  if (std::size_t{header.width} * header.height > largest_picture_pixels) {
    error = "the picture's " + std::to_string(header.width) + " x " + std::to_string(header.height) +
            " pixels are more than " + std::to_string(largest_picture_pixels) + " to unpack";
    return std::nullopt;
  }
  PicturePixels result{.width = header.width, .height = header.height, .pixels = {}};
  const PixelLayout layout = pixel_layout(header);
  const std::size_t width = header.width;
  const std::size_t length = line_length(header);
  std::vector<std::uint8_t> line(length);
  std::span<const std::uint8_t> data = picture.data;
  for (std::size_t row = 0; row < header.height && !data.empty(); ++row) {
    result.pixels.resize((row + 1) * width, 0);
    std::uint8_t* const pixels = result.pixels.data() + row * width;
    bool whole = true;
    for (std::size_t plane = 0; plane < lines_per_row(header); ++plane) {
      std::fill(line.begin(), line.end(), std::uint8_t{0});
      const LineTransfer transfer = transfer_line_counted(data, is_packed(header), length, line);
      data = data.subspan(transfer.taken);
      whole = whole && transfer.produced == length;
      if (layout == PixelLayout::byte_per_pixel) {
        std::copy_n(line.begin(), width, pixels);
        continue;
      }
      for (std::size_t x = 0; x < width; ++x)
        pixels[x] |= static_cast<std::uint8_t>(((line[x / 8] >> (7 - x % 8)) & 1) << plane);
    }
    if (!whole) break;
    result.complete_rows = row + 1;
  }
  result.data_bytes_used = picture.data.size() - data.size();
  return result;
}

}  // namespace picshow
