// The attribute controller's 16 palette registers (EGA and VGA): the colour each pixel value of the
// 16-colour modes shows. Six bits each:
//
//   bit 5 secondary red   bit 4 secondary green   bit 3 secondary blue
//   bit 2 red             bit 1 green             bit 0 blue
//
// On an EGA these bits drive the monitor directly; on a VGA they index the DAC.
#pragma once

#include <array>
#include <cstdint>

#include "pc/palette.h"

namespace pc::video {

enum class PaletteBits : std::uint8_t {
  blue = 0b00'0001,
  green = 0b00'0010,
  red = 0b00'0100,
  secondary_blue = 0b00'1000,
  secondary_green = 0b01'0000,
  secondary_red = 0b10'0000,
};

// What an EGA monitor shows for a 6-bit value: each primary bit is worth 170, each secondary bit 85.
constexpr Rgb ega_colour(std::uint8_t value) {
  const auto level = [value](PaletteBits primary, PaletteBits secondary) {
    const bool p = (value & static_cast<std::uint8_t>(primary)) != 0;
    const bool s = (value & static_cast<std::uint8_t>(secondary)) != 0;
    return static_cast<std::uint8_t>((p ? 0xAA : 0) + (s ? 0x55 : 0));
  };
  return {level(PaletteBits::red, PaletteBits::secondary_red),
          level(PaletteBits::green, PaletteBits::secondary_green),
          level(PaletteBits::blue, PaletteBits::secondary_blue)};
}

// The palette a 16-colour mode set loads: the 16 text colours as rgbRGB (brown as 14h, the bright
// colours with every secondary bit).
inline constexpr std::array<std::uint8_t, 16> default_palette_registers = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct PaletteRegisters {
  std::array<std::uint8_t, 16> values = default_palette_registers;
  // Interrupt 10h function 10h subfunction 00h.
  void set(std::uint8_t index, std::uint8_t value) { values[index & 0x0F] = value & 0x3F; }
};

}  // namespace pc::video
