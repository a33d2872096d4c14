/*
 * Turns the bytes of a DOS executable that carries a picture into its load image, decoded header,
 * palette and data. read_picture_file checks sizes from the front of the file to the back, each
 * check making the next read possible, and only then judges the header's numbers. The sorting of
 * plane counts in pixel_layout decides how rows are measured, both in that judgement and for
 * callers.
 */
#include "picshow/format/picture_file.h"

#include <algorithm>

namespace picshow {

namespace {

// Joins two bytes, low one first: CE A7 gives A7CEh. The caller must ensure that offset + 1 lies
// inside the span.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint16_t field_at(std::span<const std::uint8_t> file, ExecutableField field) {
  return word_at(file, static_cast<std::size_t>(field));
}

// These offsets count from the load image, those of the other overload from the file's start; the
// enum picks the overload, but the caller must pass the matching span.
std::uint16_t field_at(std::span<const std::uint8_t> image, HeaderField field) {
  return word_at(image, offset_of(field));
}

// Needs at least palette_offset bytes, since the creator field ends exactly there (1Dh + 25 =
// 36h).
PictureHeader header_at(std::span<const std::uint8_t> image) {
  PictureHeader header;
  header.format_mark = field_at(image, HeaderField::format_mark);
  header.data_offset = field_at(image, HeaderField::data_offset);
  header.width = field_at(image, HeaderField::width);
  header.height = field_at(image, HeaderField::height);
  header.line_bytes = field_at(image, HeaderField::line_bytes);
  header.planes = field_at(image, HeaderField::planes);
  header.packing = field_at(image, HeaderField::packing);
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset_of(HeaderField::creator)), creator_bytes,
              header.creator.begin());
  return header;
}

// Empty when the header's numbers describe a picture that can be drawn, else what is wrong with them.
std::string header_fault(const PictureHeader& header) {
  if (header.width == 0) return "the picture's width is 0";
  if (header.height == 0) return "the picture's height is 0";
  if (header.planes == 0) return "the picture has 0 planes";
  const std::size_t row_bits = header.width;
  // Nine pixels need (9 + 7) / 8 = 2 bytes. Planar pictures skip the row checks because
  // line_length works from their width and ignores line_bytes.
  if (pixel_layout(header) == PixelLayout::one_plane && header.line_bytes < (row_bits + 7) / 8)
    return "the picture's rows of " + std::to_string(header.line_bytes) + " bytes cannot hold " +
           std::to_string(header.width) + " pixels";
  if (pixel_layout(header) == PixelLayout::byte_per_pixel && header.line_bytes < header.width)
    return "the picture's rows of " + std::to_string(header.line_bytes) + " bytes cannot hold " +
           std::to_string(header.width) + " pixels";
  return {};
}

}  // namespace

// A count of 0 would land in planar, so header_fault rejects it before asking for the layout.
PixelLayout pixel_layout(const PictureHeader& header) {
  if (header.planes == 1) return PixelLayout::one_plane;
  if (header.planes <= widest_planar_planes) return PixelLayout::planar;
  return PixelLayout::byte_per_pixel;
}

// A planar line holds one bit a pixel, rounded up to whole bytes: 640 pixels give 80, 641 give 81.
std::size_t line_length(const PictureHeader& header) {
  if (pixel_layout(header) == PixelLayout::planar) return (std::size_t{header.width} + 7) / 8;
  return header.line_bytes;
}

std::size_t lines_per_row(const PictureHeader& header) {
  return pixel_layout(header) == PixelLayout::planar ? header.planes : 1;
}

// A creator that fills all 25 bytes has no zero, and the whole field is returned.
std::string creator_text(const PictureHeader& header) {
  const auto end = std::find(header.creator.begin(), header.creator.end(), '\0');
  return std::string(header.creator.begin(), end);
}

// On failure `error` says why; on success it is left empty.
std::optional<PictureFile> read_picture_file(std::span<const std::uint8_t> file, std::string& error) {
  if (file.empty()) {
    error = "the file is empty";
    return std::nullopt;
  }
  if (file.size() < executable_signature.size() ||
      !std::equal(executable_signature.begin(), executable_signature.end(), file.begin())) {
    error = "not a DOS executable (no \"MZ\" signature)";
    return std::nullopt;
  }
  if (file.size() < executable_fields_end) {
    error = "the executable header is cut short";
    return std::nullopt;
  }
  const std::size_t header_bytes =
      std::size_t{field_at(file, ExecutableField::header_paragraphs)} * paragraph_bytes;
  // Two paragraphs (32 bytes) are the least that cover the 28 bytes of fields.
  if (header_bytes < executable_fields_end) {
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
  // The fixed-size subspan below does no checking of its own, so the image must reach 0336h first.
  if (image.size() < palette_offset + palette_bytes) {
    error = "the palette is past the end of the file";
    return std::nullopt;
  }
  // The offset is capped at the image's size, so an image that ends before 12B0h gives empty data
  // instead of an invalid subspan.
  PictureFile picture{.load_image = image,
                      .header = header_at(image),
                      .palette = image.subspan<palette_offset, palette_bytes>(),
                      .data = image.subspan(std::min<std::size_t>(image.size(), viewer_data_offset))};
  error = header_fault(picture.header);
  if (!error.empty()) return std::nullopt;
  return picture;
}

}  // namespace picshow
