// The self-displaying picture's layout, said once: the executable header, the load image's parts, the
// picture header's fields, the run-length scheme, and the adapter codes and Hercules register sets that
// the viewer inside the file works with. The reader, the writer and the Linux viewer use these names; the
// 8086 viewer gets the same numbers as a NASM include that the build writes from this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace picshow {

inline constexpr std::size_t paragraph_bytes = 16;
inline constexpr std::size_t page_bytes = 512;

// The DOS executable header: 64 bytes, its load image right behind it at 40h.
inline constexpr std::size_t executable_header_bytes = 64;
inline constexpr std::string_view executable_signature = "MZ";
// File offsets of the header's words that a picture file sets; the others stay zero.
enum class ExecutableField : std::size_t {
  signature = 0x00,             // "MZ"
  last_page_bytes = 0x02,       // file size modulo 512
  page_count = 0x04,            // file size in 512-byte pages, rounded up
  header_paragraphs = 0x08,     // where the load image starts
  max_extra_paragraphs = 0x0C,  // FFFFh: as much memory as there is
  stack_segment = 0x0E,         // relative to the load image
  stack_pointer = 0x10,
  relocation_table = 0x18,  // its offset; the table is empty
};
// The header's fields end here; the reserved bytes behind them play no part.
inline constexpr std::size_t executable_fields_end = 0x1C;
inline constexpr std::uint16_t all_memory_paragraphs = 0xFFFF;
// The page count is a word, so a DOS executable holds at most FFFFh pages.
inline constexpr std::size_t largest_executable_bytes = std::size_t{0xFFFF} * page_bytes;

// Image offsets of the load image's parts. At run time the code and data segments start at the image,
// so these are also the addresses that the viewer uses.
inline constexpr std::size_t jump_bytes = 3;  // E9h and a 16-bit displacement to the viewer's entry
inline constexpr std::size_t picture_header_offset = jump_bytes;
inline constexpr std::size_t palette_offset = 0x0036;
inline constexpr std::size_t palette_bytes = 768;                             // 256 × (red, green, blue)
inline constexpr std::size_t viewer_offset = palette_offset + palette_bytes;  // 0336h
inline constexpr std::size_t viewer_end = 0x10B0;
inline constexpr std::size_t stack_bytes = 512;
// Where the viewer reads the data, whatever the header's `data_offset` says: the end of its code, a
// paragraph boundary, plus its stack.
inline constexpr std::uint16_t viewer_data_offset = viewer_end + stack_bytes;
static_assert(viewer_end % paragraph_bytes == 0, "the stack's segment starts where the viewer ends");

// The picture header's fields, in file order; words are little-endian.
enum class HeaderField : std::uint8_t {
  format_mark,
  first_one,
  second_one,
  data_offset,
  width,
  height,
  line_bytes,
  planes,
  packing,
  reserved,
  creator,
};

struct HeaderFieldPlace {
  HeaderField field;
  std::string_view name;
  std::size_t offset;  // from the image start
  std::size_t bytes;
};

inline constexpr std::array<HeaderFieldPlace, 11> picture_header_fields = {{
    {HeaderField::format_mark, "format_mark", 0x03, 2},
    {HeaderField::first_one, "first_one", 0x05, 2},
    {HeaderField::second_one, "second_one", 0x07, 2},
    {HeaderField::data_offset, "data_offset", 0x09, 2},
    {HeaderField::width, "width", 0x0B, 2},
    {HeaderField::height, "height", 0x0D, 2},
    {HeaderField::line_bytes, "line_bytes", 0x0F, 2},
    {HeaderField::planes, "planes", 0x11, 2},
    {HeaderField::packing, "packing", 0x13, 2},
    {HeaderField::reserved, "reserved", 0x15, 8},
    {HeaderField::creator, "creator", 0x1D, 25},  // zero-padded text
}};

constexpr const HeaderFieldPlace& place_of(HeaderField field) {
  return picture_header_fields[static_cast<std::size_t>(field)];
}
constexpr std::size_t offset_of(HeaderField field) {
  return place_of(field).offset;
}

// The rows follow the enum, and the fields fill the space between the jump and the palette exactly.
static_assert([] {
  std::size_t next = picture_header_offset;
  for (std::size_t i = 0; i < picture_header_fields.size(); ++i) {
    const HeaderFieldPlace& place = picture_header_fields[i];
    if (static_cast<std::size_t>(place.field) != i || place.offset != next) return false;
    next += place.bytes;
  }
  return next == palette_offset;
}());

inline constexpr std::size_t creator_bytes = place_of(HeaderField::creator).bytes;
inline constexpr std::uint16_t picture_format_mark = 0xA7CE;
inline constexpr std::uint16_t fixed_one = 1;  // the words at 05h and 07h

// What the `planes` field means: 1 one bit a pixel, 2 to 4 bit planes, more a byte a pixel (8 is used).
inline constexpr std::uint16_t widest_planar_planes = 4;
inline constexpr std::uint16_t byte_per_pixel_planes = 8;

// Packing 2 is the PCX run-length scheme: a byte of C0h or above starts a run, its low six bits the
// count, the next byte the value repeated; any other packing value means stored lines.
inline constexpr std::uint16_t run_length_packing = 2;
inline constexpr std::uint8_t run_flag = 0xC0;
inline constexpr std::uint8_t run_count_mask = 0x3F;
inline constexpr std::size_t longest_run = run_count_mask;

// The adapter codes that the command line and the detection give, and the display is set up for.
enum class AdapterCode : std::uint16_t {
  cga = 1,
  ega = 3,
  hercules = 7,
  vga = 9,
  none = 0xFFFF,  // none yet, or none found
};

// The Hercules card's settings for one use: its mode control value (port 3B8h, video off), CRTC
// registers 0-11 (ports 3B4h and 3B5h), and the words filled from the start of its memory.
struct HerculesSetting {
  std::uint8_t mode_control;
  std::array<std::uint8_t, 12> crtc;
  std::uint16_t fill_word;
  std::uint16_t fill_words;
};
inline constexpr HerculesSetting hercules_graphics = {
    0x02, {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00}, 0x0000, 16384};
inline constexpr HerculesSetting hercules_text = {
    0x20, {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C}, 0x0720, 8192};
inline constexpr std::uint16_t hercules_memory_segment = 0xB000;
// Port 3BFh: graphics allowed, the second page not; and nothing allowed, for text.
inline constexpr std::uint8_t hercules_graphics_configuration = 0x01;
inline constexpr std::uint8_t hercules_text_configuration = 0x00;
// Added to the mode control value once the card is programmed.
inline constexpr std::uint8_t hercules_video_on = 0x08;

}  // namespace picshow
