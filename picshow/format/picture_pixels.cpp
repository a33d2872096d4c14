#include "picshow/format/picture_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// ORs bit `plane` of a row's pixels in from one plane line, eight pixels at a time; `row` has room for
// the line's every eighth pixel.
void add_plane(std::span<const std::uint8_t> line, unsigned plane, std::uint8_t* row) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    std::uint64_t pixels;
    std::memcpy(&pixels, row + at * 8, 8);
    pixels |= pixel_bits[line[at]] << plane;
    std::memcpy(row + at * 8, &pixels, 8);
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
  std::vector<std::uint8_t> line(length);
  // Room for every eighth pixel of a plane line, and for a whole row of a picture of a byte a pixel.
  std::vector<std::uint8_t> row_pixels(std::max(length * 8, width));
  std::span<const std::uint8_t> data = picture.data;
  for (std::size_t row = 0; row < header.height && !data.empty(); ++row) {
    bool whole = true;
    std::fill(row_pixels.begin(), row_pixels.end(), std::uint8_t{0});
    for (unsigned plane = 0; plane < lines_per_row(header); ++plane) {
      std::fill(line.begin(), line.end(), std::uint8_t{0});
      const LineTransfer transfer = transfer_line_counted(data, is_packed(header), length, line);
      data = data.subspan(transfer.taken);
      whole = whole && transfer.produced == length;
      if (layout == PixelLayout::byte_per_pixel)
        std::copy_n(line.begin(), width, row_pixels.begin());
      else
        add_plane(std::span(line).first(std::min(length, (width + 7) / 8)), plane, row_pixels.data());
    }
    result.rows_reached = row + 1;
    if (whole) result.complete_rows = row + 1;
    if (!take_row(std::span(row_pixels).first(width)) || !whole) break;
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
