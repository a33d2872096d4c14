/*
 * Turns a picture's pixels and the viewer's bytes into a complete DOS executable held in memory.
 * write_picture_file checks its inputs first, since the later steps index and shift by them
 * without checking again. It then builds the load image front to back: viewer, header fields,
 * palette, then the lines that for_each_line produces, packed or plain. The executable header is
 * made last because it records the total size, which for packed data is known only once the last
 * line is in.
 */
#include "picshow/format/picture_writer.h"

#include <algorithm>

#include "picshow/format/line_codec.h"

namespace picshow {

namespace {

// Low byte first, as DOS and the 8086 read words: 0140h becomes 40h, 01h. Bits above the sixteenth
// are dropped, so callers must pass values that fit.
void put_word(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put_field(std::span<std::uint8_t> file, ExecutableField field, std::size_t value) {
  put_word(&file[static_cast<std::size_t>(field)], value);
}

// Writes in place and does not grow the image, which must already reach past the field.
void put_field(std::vector<std::uint8_t>& image, HeaderField field, std::size_t value) {
  put_word(image.data() + offset_of(field), value);
}

// Returns the fault as text, or an empty string when there is none. The plane count is checked
// before it serves as a shift count. Widening to size_t keeps 65535 x 65535 from overflowing int.
std::string picture_fault(const Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return "the picture has no pixels";
  const bool planes_allowed = (picture.planes >= 1 && picture.planes <= widest_planar_planes) ||
                              picture.planes == byte_per_pixel_planes;
  if (!planes_allowed) return "a picture has 1 to 4 or 8 planes, not " + std::to_string(picture.planes);
  if (picture.pixels.size() != std::size_t{picture.width} * picture.height)
    return "the pixels do not fill " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
  // 4 planes allow values 0 to 15; with 8 planes the limit is 256, which no byte reaches.
  const std::size_t colours = std::size_t{1} << picture.planes;
  if (std::any_of(picture.pixels.begin(), picture.pixels.end(),
                  [&](std::uint8_t pixel) { return pixel >= colours; }))
    return "a pixel's value is beyond the picture's " + std::to_string(colours) + " colours";
  return {};
}

// The palette as the file keeps it: the entries beyond the picture's colours zero.
std::array<std::uint8_t, palette_bytes> written_palette(const Picture& picture) {
  std::array<std::uint8_t, palette_bytes> palette{};
  // One-plane pictures keep no palette entries, as their two colours are fixed; 4 planes keep 16
  // entries, 48 bytes.
  const std::size_t used_entries = picture.planes == 1 ? 0 : std::size_t{1} << picture.planes;
  std::copy_n(picture.palette.begin(), used_entries * 3, palette.begin());
  return palette;
}

// Every line of the picture, top row first; planar rows as one line per plane, plane 0 first.
template <typename EachLine>
void for_each_line(const Picture& picture, EachLine&& each_line) {
  // A planar line is built in one buffer that the next line overwrites, so each_line must use or
  // copy its span before it returns.
  const std::size_t width = picture.width;
  std::vector<std::uint8_t> line;
  for (std::size_t row = 0; row < picture.height; ++row) {
    const std::uint8_t* pixels = picture.pixels.data() + row * width;
    if (picture.planes == byte_per_pixel_planes) {
      each_line(std::span(pixels, width));
      continue;
    }
    for (std::size_t plane = 0; plane < picture.planes; ++plane) {
      // Rounded up to whole bytes and zeroed for every plane, since bits are only ever set below.
      // At width 10 a line has 2 bytes, pixel 9 is bit 40h of the second, and the last six bits
      // stay 0.
      line.assign((width + 7) / 8, 0);
      for (std::size_t x = 0; x < width; ++x)
        if ((pixels[x] >> plane) & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      each_line(std::span<const std::uint8_t>(line));
    }
  }
}

}  // namespace

// Fields not set here stay 0: the loader finds no relocations to apply and starts at the image's
// first byte, where the viewer's jump lies.
std::array<std::uint8_t, executable_header_bytes> executable_header(std::size_t file_size) {
  std::array<std::uint8_t, executable_header_bytes> header{};
  std::copy(executable_signature.begin(), executable_signature.end(), header.begin());
  // The page count includes a part-filled last page. With 512-byte pages, 1025 bytes give 3 pages
  // with 1 byte in the last; 1024 give 2 and a remainder of 0, which DOS takes as a full page.
  put_field(header, ExecutableField::last_page_bytes, file_size % page_bytes);
  put_field(header, ExecutableField::page_count, (file_size + page_bytes - 1) / page_bytes);
  put_field(header, ExecutableField::header_paragraphs, executable_header_bytes / paragraph_bytes);
  put_field(header, ExecutableField::max_extra_paragraphs, all_memory_paragraphs);
  // The stack is the gap after the viewer: its segment starts there, its pointer at the gap's end.
  put_field(header, ExecutableField::stack_segment, viewer_end / paragraph_bytes);
  put_field(header, ExecutableField::stack_pointer, stack_bytes);
  put_field(header, ExecutableField::relocation_table, executable_header_bytes);
  return header;
}

// Bits 4, 2 and 1 of the colour number switch red, green and blue to AAh, and bit 8 adds 55h to
// all three. Colour 6 is AA AA 00, colour 12 is FF 55 55.
std::array<std::uint8_t, palette_bytes> standard_palette() {
  std::array<std::uint8_t, palette_bytes> palette{};
  for (std::size_t colour = 0; colour < 16; ++colour) {
    const int bright = colour & 8 ? 0x55 : 0;
    palette[colour * 3 + 0] = static_cast<std::uint8_t>((colour & 4 ? 0xAA : 0) + bright);
    palette[colour * 3 + 1] = static_cast<std::uint8_t>((colour & 2 ? 0xAA : 0) + bright);
    palette[colour * 3 + 2] = static_cast<std::uint8_t>((colour & 1 ? 0xAA : 0) + bright);
  }
  return palette;
}

std::optional<std::vector<std::uint8_t>> write_picture_file(const Picture& picture,
                                                            std::span<const std::uint8_t> viewer,
                                                            std::string& error, const WriteOptions& options) {
  // Also clears any text left in error by an earlier call.
  error = picture_fault(picture);
  if (!error.empty()) return std::nullopt;
  if (viewer.size() != viewer_end) {
    error = "the viewer is " + std::to_string(viewer.size()) + " bytes, not the " +
            std::to_string(viewer_end) + " that its place in the file holds";
    return std::nullopt;
  }

  // Starts as zeros up to the data, so the stack gap behind the viewer needs no step of its own.
  std::vector<std::uint8_t> image(viewer_data_offset, 0);
  // The viewer's jump, then its texts, tables and code; the header and palette between them follow.
  std::copy_n(viewer.begin(), picture_header_offset, image.begin());
  std::copy(viewer.begin() + viewer_offset, viewer.end(), image.begin() + viewer_offset);

  // Used for one-plane pictures too: 10 pixels take 2 bytes, against 10 at a byte per pixel.
  const std::size_t planar_line_bytes = (std::size_t{picture.width} + 7) / 8;
  put_field(image, HeaderField::format_mark, picture_format_mark);
  put_field(image, HeaderField::first_one, fixed_one);
  put_field(image, HeaderField::second_one, fixed_one);
  put_field(image, HeaderField::data_offset, viewer_data_offset);
  put_field(image, HeaderField::width, picture.width);
  put_field(image, HeaderField::height, picture.height);
  put_field(image, HeaderField::line_bytes,
            picture.planes == byte_per_pixel_planes ? picture.width : planar_line_bytes);
  put_field(image, HeaderField::planes, picture.planes);
  put_field(image, HeaderField::packing, options.packed ? run_length_packing : 0);
  // A longer text is cut. A shorter one is ended by the zeros already there; one that fills the
  // field has no zero after it.
  const std::string_view creator = options.creator.substr(0, creator_bytes);
  std::copy(creator.begin(), creator.end(), image.begin() + offset_of(HeaderField::creator));
  const auto palette = written_palette(picture);
  std::copy(palette.begin(), palette.end(), image.begin() + palette_offset);

  // Lines are packed one by one, matching the readers, which unpack one line per call.
  for_each_line(picture, [&](std::span<const std::uint8_t> line) {
    if (options.packed)
      pack_line(line, image);
    else
      image.insert(image.end(), line.begin(), line.end());
  });

  const std::size_t file_size = executable_header_bytes + image.size();
  if (file_size > largest_executable_bytes) {
    error =
        "the picture's file would be " + std::to_string(file_size) + " bytes, too large for a DOS executable";
    return std::nullopt;
  }
  const auto header = executable_header(file_size);
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace picshow
