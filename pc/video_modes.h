// The BIOS video modes that interrupt 10h function 00h sets on the virtual PC's adapters, one row a mode
// as the BIOS's mode list gives them, and the questions that every device, console and host asks of a
// mode number instead of testing numbers of its own. The sizes and character heights are a VGA's: its
// text modes' 16 lines are what the programs have always seen in the BIOS data area.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace pc {

enum class ModeKind : std::uint8_t {
  colour_text,      // character and attribute cells at B800h
  monochrome_text,  // the monochrome adapter's cells at B000h
  cga_graphics,     // the CGA's two interleaved banks at B800h, 1 or 2 bits a pixel
  planar,           // the EGA's and VGA's four planes at A000h, one bit a pixel in each
  chained_256,      // the VGA's planes chained at A000h, one byte a pixel
};

// The first adapter whose BIOS set the mode; each later one sets it too.
enum class ModeAdapter : std::uint8_t { mda, cga, ega, vga };

struct VideoMode {
  std::uint8_t number = 0;
  ModeKind kind = ModeKind::colour_text;
  ModeAdapter introduced_by = ModeAdapter::cga;
  int width = 0;  // pixels
  int height = 0;
  int columns = 0;            // character cells across, as function 0Fh reports them
  int character_height = 0;   // scan lines, as 0040:0085h holds it
  std::uint16_t segment = 0;  // where the mode's memory window starts
  // Colours shown at once; 0 for a monochrome mode, as function 1Bh counts them.
  int colours = 0;
  // Colour burst off: the CGA's black-and-white modes, which a composite monitor shows in grey.
  bool grey = false;

  constexpr int rows() const { return height / character_height; }
  constexpr int character_width() const { return width / columns; }
  constexpr std::uint32_t window_address() const { return std::uint32_t{segment} * 16; }
  constexpr bool is_text() const {
    return kind == ModeKind::colour_text || kind == ModeKind::monochrome_text;
  }
  constexpr bool is_monochrome() const { return colours == 0; }
  // Bytes from one pixel row (or character row) to the next in one plane or bank of the window.
  constexpr int line_bytes() const {
    switch (kind) {
      case ModeKind::colour_text:
      case ModeKind::monochrome_text:
        return columns * 2;
      case ModeKind::cga_graphics:
        return width * std::bit_width(static_cast<unsigned>(colours - 1)) / 8;
      case ModeKind::planar:
        return width / 8;
      case ModeKind::chained_256:
        return width;
    }
    return 0;
  }
};

inline constexpr std::uint16_t planar_segment = 0xA000;
inline constexpr std::uint16_t monochrome_segment = 0xB000;
inline constexpr std::uint16_t colour_segment = 0xB800;

inline constexpr std::array<VideoMode, 15> video_modes = {{
    // number, kind, first adapter, width x height in pixels, columns, character height, window, colours,
    // grey
    {0x00, ModeKind::colour_text, ModeAdapter::cga, 360, 400, 40, 16, colour_segment, 16, true},
    {0x01, ModeKind::colour_text, ModeAdapter::cga, 360, 400, 40, 16, colour_segment, 16, false},
    {0x02, ModeKind::colour_text, ModeAdapter::cga, 720, 400, 80, 16, colour_segment, 16, true},
    {0x03, ModeKind::colour_text, ModeAdapter::cga, 720, 400, 80, 16, colour_segment, 16, false},
    {0x04, ModeKind::cga_graphics, ModeAdapter::cga, 320, 200, 40, 8, colour_segment, 4, false},
    {0x05, ModeKind::cga_graphics, ModeAdapter::cga, 320, 200, 40, 8, colour_segment, 4, true},
    {0x06, ModeKind::cga_graphics, ModeAdapter::cga, 640, 200, 80, 8, colour_segment, 2, false},
    {0x07, ModeKind::monochrome_text, ModeAdapter::mda, 720, 400, 80, 16, monochrome_segment, 0, false},
    {0x0D, ModeKind::planar, ModeAdapter::ega, 320, 200, 40, 8, planar_segment, 16, false},
    {0x0E, ModeKind::planar, ModeAdapter::ega, 640, 200, 80, 8, planar_segment, 16, false},
    {0x0F, ModeKind::planar, ModeAdapter::ega, 640, 350, 80, 14, planar_segment, 0, false},
    {0x10, ModeKind::planar, ModeAdapter::ega, 640, 350, 80, 14, planar_segment, 16, false},
    {0x11, ModeKind::planar, ModeAdapter::vga, 640, 480, 80, 16, planar_segment, 2, false},
    {0x12, ModeKind::planar, ModeAdapter::vga, 640, 480, 80, 16, planar_segment, 16, false},
    {0x13, ModeKind::chained_256, ModeAdapter::vga, 320, 200, 40, 8, planar_segment, 256, false},
}};

// Bit 7 of the number that function 00h takes: set the mode but keep the display memory.
inline constexpr std::uint8_t keep_memory_bit = 0x80;

// The text modes that a BIOS starts in: the colour adapters' 80 x 25 and the monochrome adapter's.
inline constexpr std::uint8_t colour_text_mode = 0x03;
inline constexpr std::uint8_t monochrome_text_mode = 0x07;

static_assert(
    [] {
      for (std::size_t i = 1; i < video_modes.size(); ++i)
        if (video_modes[i - 1].number >= video_modes[i].number) return false;
      return true;
    }(),
    "the modes are listed in order of their numbers");

// The row of a mode number (bit 7, which keeps the memory on a mode set, already off); nullopt for a
// number the BIOS has no mode for.
constexpr std::optional<VideoMode> video_mode(std::uint8_t number) {
  for (const VideoMode& mode : video_modes)
    if (mode.number == number) return mode;
  return std::nullopt;
}

// The questions a screen's mode byte answers. A number without a mode is no kind of mode, with no
// columns and no character height.
constexpr std::optional<ModeKind> mode_kind(std::uint8_t number) {
  const auto mode = video_mode(number);
  if (!mode) return std::nullopt;
  return mode->kind;
}
constexpr bool is_text_mode(std::uint8_t number) {
  const auto mode = video_mode(number);
  return mode && mode->is_text();
}
constexpr int columns(std::uint8_t number) {
  const auto mode = video_mode(number);
  return mode ? mode->columns : 0;
}
constexpr int character_height(std::uint8_t number) {
  const auto mode = video_mode(number);
  return mode ? mode->character_height : 0;
}
// The segment of the mode's memory window; 0 for a number without a mode.
constexpr std::uint16_t memory_window(std::uint8_t number) {
  const auto mode = video_mode(number);
  return mode ? mode->segment : 0;
}

}  // namespace pc
