#include "picshow/format/picture_file.h"

#include <algorithm>

namespace picshow {

namespace {

// The fields of the executable header that the reader relies on.
constexpr std::size_t executable_header_min_bytes = 0x1C;
constexpr std::size_t header_paragraphs_field = 0x08;
constexpr std::size_t paragraph_bytes = 16;
constexpr std::uint16_t widest_planar_bits = 4;
constexpr std::uint16_t byte_per_pixel_planes = 8;

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

PictureHeader header_at(std::span<const std::uint8_t> image) {
  PictureHeader header;
  const std::size_t base = picture_header_offset;
  header.format_mark = word_at(image, base + 0x00);
  header.data_offset = word_at(image, base + 0x06);
  header.width = word_at(image, base + 0x08);
  header.height = word_at(image, base + 0x0A);
  header.line_bytes = word_at(image, base + 0x0C);
  header.planes = word_at(image, base + 0x0E);
  header.packing = word_at(image, base + 0x10);
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(base + 0x1A), creator_bytes,
              header.creator.begin());
  return header;
}

// Empty when the header's numbers describe a picture that can be drawn, else what is wrong with them.
std::string header_fault(const PictureHeader& header) {
  if (header.width == 0) return "the picture's width is 0";
  if (header.height == 0) return "the picture's height is 0";
  if (header.planes == 0) return "the picture has 0 planes";
  if (header.planes > widest_planar_bits && header.planes != byte_per_pixel_planes)
    return "the picture has " + std::to_string(header.planes) + " planes (1 to 4 or 8 can be shown)";
  const std::size_t row_bits = header.width;
  if (header.planes == 1 && header.line_bytes < (row_bits + 7) / 8)
    return "the picture's rows of " + std::to_string(header.line_bytes) + " bytes cannot hold " +
           std::to_string(header.width) + " pixels";
  if (header.planes == byte_per_pixel_planes && header.line_bytes < header.width)
    return "the picture's rows of " + std::to_string(header.line_bytes) + " bytes cannot hold " +
           std::to_string(header.width) + " pixels";
  return {};
}

}  // namespace

PixelLayout pixel_layout(const PictureHeader& header) {
  if (header.planes == 1) return PixelLayout::one_plane;
  if (header.planes <= widest_planar_bits) return PixelLayout::planar;
  return PixelLayout::byte_per_pixel;
}

std::size_t line_length(const PictureHeader& header) {
  if (pixel_layout(header) == PixelLayout::planar) return (std::size_t{header.width} + 7) / 8;
  return header.line_bytes;
}

std::size_t lines_per_row(const PictureHeader& header) {
  return pixel_layout(header) == PixelLayout::planar ? header.planes : 1;
}

std::string creator_text(const PictureHeader& header) {
  const auto end = std::find(header.creator.begin(), header.creator.end(), '\0');
  return std::string(header.creator.begin(), end);
}

std::optional<PictureFile> read_picture_file(std::span<const std::uint8_t> file, std::string& error) {
  if (file.empty()) {
    error = "the file is empty";
    return std::nullopt;
  }
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
    error = "not a DOS executable (no \"MZ\" signature)";
    return std::nullopt;
  }
  if (file.size() < executable_header_min_bytes) {
    error = "the executable header is cut short";
    return std::nullopt;
  }
  const std::size_t header_bytes = std::size_t{word_at(file, header_paragraphs_field)} * paragraph_bytes;
  if (header_bytes < executable_header_min_bytes) {
    error = "the executable header's size (" + std::to_string(header_bytes) + " bytes) is too small";
    return std::nullopt;
  }
  if (header_bytes > file.size()) {
    error = "the executable header's size (" + std::to_string(header_bytes) +
            " bytes) is past the end of the file";
    return std::nullopt;
  }
  const auto image = file.subspan(header_bytes);
  if (image.size() < palette_offset) {
    error = "the picture header is past the end of the file";
    return std::nullopt;
  }
  if (image.size() < palette_offset + palette_bytes) {
    error = "the palette is past the end of the file";
    return std::nullopt;
  }
  PictureFile picture{.load_image = image,
                      .header = header_at(image),
                      .palette = image.subspan<palette_offset, palette_bytes>(),
                      .data = image.subspan(std::min<std::size_t>(image.size(), viewer_data_offset))};
  error = header_fault(picture.header);
  if (!error.empty()) return std::nullopt;
  return picture;
}

}  // namespace picshow
