// The screens that the viewer inside a picture file sets up, one row an adapter and kind of picture:
// which pictures suit it, its mode, its size and how its memory holds the rows. The Linux viewer, sdpic
// and the 8086 viewer (through the NASM include that the build writes) all read them from here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "picshow/format/layout.h"

namespace picshow {

// Which palette a mode gets; one-plane pictures get none, their set bits showing in the mode's white.
enum class PaletteLoad : std::uint8_t {
  none,
  ega_palette,  // palette registers 0-15, two bits a component
  vga_palette,  // DAC registers 0-15, palette register i showing DAC register i
  dac_256,      // all 256 DAC registers
};

struct DisplaySetup {
  std::string_view name;  // its prefix in the viewer's include
  AdapterCode adapter;
  std::uint16_t fewest_planes;
  std::uint16_t most_planes;
  std::optional<std::uint8_t> bios_mode;  // none: the Hercules card is programmed through its ports
  std::uint16_t width_pixels;
  std::uint16_t rows;        // display_rows
  std::uint16_t line_bytes;  // display_line_bytes
  std::uint16_t segment;     // display_segment
  // Consecutive rows go to this many memory banks in turn, each bank_bytes further on; a row of the
  // next group follows the previous group's row in its bank.
  std::uint8_t banks;
  PaletteLoad palette;
};

inline constexpr std::size_t bank_bytes = 0x2000;

// name, adapter, planes from and to, BIOS mode, pixels a row, rows, bytes a row, segment, banks, palette
inline constexpr std::array<DisplaySetup, 5> display_setups = {{
    {"cga", AdapterCode::cga, 1, 1, 0x06, 640, 200, 80, 0xB800, 2, PaletteLoad::none},
    {"ega", AdapterCode::ega, 1, widest_planar_planes, 0x10, 640, 350, 80, 0xA000, 1,
     PaletteLoad::ega_palette},
    {"vga", AdapterCode::vga, 1, widest_planar_planes, 0x12, 640, 480, 80, 0xA000, 1,
     PaletteLoad::vga_palette},
    {"vga_256", AdapterCode::vga, widest_planar_planes + 1, std::numeric_limits<std::uint16_t>::max(), 0x13,
     320, 200, 320, 0xA000, 1, PaletteLoad::dac_256},
    {"hercules", AdapterCode::hercules, 1, 1, std::nullopt, 720, 348, 90, hercules_memory_segment, 4,
     PaletteLoad::none},
}};

// A picture suits at most one setup of an adapter, and the rows of one bank stay inside it.
static_assert([] {
  for (const DisplaySetup& a : display_setups) {
    const std::size_t bank_rows = (std::size_t{a.rows} + a.banks - 1) / a.banks;
    if (a.banks > 1 && bank_rows * a.line_bytes > bank_bytes) return false;
    for (const DisplaySetup& b : display_setups)
      if (&a != &b && a.adapter == b.adapter && a.fewest_planes <= b.most_planes &&
          b.fewest_planes <= a.most_planes)
        return false;
  }
  return true;
}());

inline constexpr std::size_t most_display_rows =
    std::max_element(display_setups.begin(), display_setups.end(),
                     [](const DisplaySetup& a, const DisplaySetup& b) { return a.rows < b.rows; })
        ->rows;

// The setup for a picture of `planes` planes on `adapter`, or nullptr when the picture does not suit it.
constexpr const DisplaySetup* display_setup_for(AdapterCode adapter, std::uint16_t planes) {
  for (const DisplaySetup& setup : display_setups)
    if (setup.adapter == adapter && planes >= setup.fewest_planes && planes <= setup.most_planes)
      return &setup;
  return nullptr;
}

// The text modes that the viewer goes back to: the monochrome one after the Hercules card.
inline constexpr std::uint8_t colour_text_mode = 0x03;
inline constexpr std::uint8_t monochrome_text_mode = 0x07;

// An 8-bit colour component's two bits in an EGA palette register value: from 52 (34h) the secondary
// bit, from 120 (78h) the primary, from 188 (BCh) both; the standard 0, 85, 170, 255 give levels 0-3.
inline constexpr std::uint8_t ega_secondary_from = 52;
inline constexpr std::uint8_t ega_primary_from = 120;
inline constexpr std::uint8_t ega_both_from = 188;

}  // namespace picshow
