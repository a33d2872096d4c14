#include "picshow/format/picture_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "picshow/format/layout.h"
#include "picshow/format/line_codec.h"

namespace picshow {

namespace {

// Byte i of entry b is bit 7 − i of b: eight pixels of a plane line, the leftmost first in memory.
constexpr std::array<std::uint64_t, 256> pixel_bits = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte)
    for (unsigned pixel = 0; pixel < 8; ++pixel)
      table[byte] |= std::uint64_t{(byte >> (7 - pixel)) & 1u} << (8 * pixel);
  return table;
}();

// Eight pixels from a byte of each of a row's plane lines, which lie one after another, `length` bytes
// each: bit 7 − i of plane p's byte is bit p of pixel i. Writes the first `bytes` × 8 pixels of `row`.
template <std::size_t planes>
void combine_planes(const std::uint8_t* lines, std::size_t length, std::size_t bytes, std::uint8_t* row) {
  for (std::size_t at = 0; at < bytes; ++at) {
    std::uint64_t pixels = 0;
    for (std::size_t plane = 0; plane < planes; ++plane)
      pixels |= pixel_bits[lines[plane * length + at]] << plane;
    std::memcpy(row + at * 8, &pixels, 8);
  }
}

// The plane count as a constant, so that the loop over the planes unrolls.
void combine_planes(const std::uint8_t* lines, std::size_t planes, std::size_t length, std::size_t bytes,
                    std::uint8_t* row) {
  switch (planes) {
    case 1:
      return combine_planes<1>(lines, length, bytes, row);
    case 2:
      return combine_planes<2>(lines, length, bytes, row);
    case 3:
      return combine_planes<3>(lines, length, bytes, row);
    default:
      static_assert(widest_planar_planes == 4);
      return combine_planes<4>(lines, length, bytes, row);
  }
}

}  // namespace

std::vector<std::uint8_t> pixel_colours(const PictureFile& picture) {
  if (pixel_layout(picture.header) == PixelLayout::one_plane) return {0, 0, 0, 0xFF, 0xFF, 0xFF};
  const std::size_t colours = pixel_layout(picture.header) == PixelLayout::planar
                                  ? std::size_t{1} << picture.header.planes
                                  : std::size_t{256};
  return {picture.palette.begin(), picture.palette.begin() + static_cast<std::ptrdiff_t>(colours * 3)};
}

bool fits_to_unpack(const PictureHeader& header, std::string& error) {
  if (std::size_t{header.width} * header.height <= largest_picture_pixels) return true;
  error = "the picture's " + std::to_string(header.width) + " x " + std::to_string(header.height) +
          " pixels are more than " + std::to_string(largest_picture_pixels) + " to unpack";
  return false;
}

std::optional<UnpackedRows> unpack_rows(const PictureFile& picture,
                                        const std::function<bool(std::span<const std::uint8_t>)>& take_row,
                                        std::string& error) {
  const PictureHeader& header = picture.header;
  if (!fits_to_unpack(header, error)) return std::nullopt;
  UnpackedRows result;
  const PixelLayout layout = pixel_layout(header);
  const std::size_t width = header.width;
  const std::size_t length = line_length(header);
  const std::size_t lines = lines_per_row(header);
  std::vector<std::uint8_t> row_lines(length * lines);
  // Room for every eighth pixel of a plane line and for the whole row; pixels that no line covers (a
  // line shorter than the row) are never written, and stay 0.
  std::vector<std::uint8_t> row_pixels(std::max(length * 8, width));
  const std::size_t covered_bytes = std::min(length, (width + 7) / 8);
  std::span<const std::uint8_t> data = picture.data;
  for (std::size_t row = 0; row < header.height && !data.empty(); ++row) {
    bool whole = true;
    for (std::size_t plane = 0; plane < lines; ++plane) {
      const std::span line(row_lines.data() + plane * length, length);
      const LineTransfer transfer = transfer_line_counted(data, is_packed(header), length, line);
      data = data.subspan(transfer.taken);
      whole = whole && transfer.produced == length;
      // What the data did not reach is 0, as on the screen that the viewer cleared.
      std::fill(line.begin() + static_cast<std::ptrdiff_t>(std::min(transfer.produced, length)), line.end(),
                std::uint8_t{0});
    }
    std::span<const std::uint8_t> pixels;
    if (layout == PixelLayout::byte_per_pixel) {
      pixels = std::span(row_lines).first(width);
    } else {
      combine_planes(row_lines.data(), lines, length, covered_bytes, row_pixels.data());
      pixels = std::span(row_pixels).first(width);
    }
    result.rows_reached = row + 1;
    if (whole) result.complete_rows = row + 1;
    if (!take_row(pixels) || !whole) break;
  }
  result.data_bytes_used = picture.data.size() - data.size();
  return result;
}

std::optional<PicturePixels> unpack_picture(const PictureFile& picture, std::string& error) {
  PicturePixels result{.width = picture.header.width, .height = picture.header.height, .pixels = {}};
  if (fits_to_unpack(picture.header, error)) result.pixels.reserve(std::size_t{result.width} * result.height);
  const auto rows = unpack_rows(
      picture,
      [&](std::span<const std::uint8_t> row) {
        result.pixels.insert(result.pixels.end(), row.begin(), row.end());
        return true;
      },
      error);
  if (!rows) return std::nullopt;
  result.complete_rows = rows->complete_rows;
  result.data_bytes_used = rows->data_bytes_used;
  return result;
}

}  // namespace picshow
