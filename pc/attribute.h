// The attribute byte of a text cell, the high byte of its word in screen memory:
//
//   bits 0-2  foreground colour (blue, green, red)
//   bit 3     foreground intensity
//   bits 4-6  background colour
//   bit 7     blink
//
// The monochrome adapter reads the same bits as renditions: foreground 1 underlined, 0 on 7 reverse.
#pragma once

#include <cstdint>

namespace pc {

class Attribute {
 public:
  constexpr Attribute() = default;
  constexpr explicit Attribute(std::uint8_t byte) : byte_(byte) {}
  // A colour of 0-15 on a background of 0-7; larger values keep only the bits their field has.
  static constexpr Attribute of(int foreground, int background, bool blink = false) {
    return Attribute{static_cast<std::uint8_t>((foreground & foreground_bits) |
                                               (background & background_colours) << background_shift |
                                               (blink ? blink_bit : 0))};
  }

  constexpr std::uint8_t byte() const { return byte_; }
  // The foreground colour 0-15, its intensity included.
  constexpr int foreground() const { return byte_ & foreground_bits; }
  // The foreground without its intensity: all that the monochrome adapter tells apart.
  constexpr int base_foreground() const { return byte_ & base_foreground_bits; }
  constexpr bool intense() const { return (byte_ & intensity_bit) != 0; }
  constexpr int background() const { return (byte_ >> background_shift) & background_colours; }
  constexpr bool blink() const { return (byte_ & blink_bit) != 0; }

  constexpr Attribute with_foreground(int colour) const { return of(colour, background(), blink()); }
  constexpr Attribute with_background(int colour) const { return of(foreground(), colour, blink()); }
  constexpr Attribute with_blink(bool on) const { return of(foreground(), background(), on); }
  constexpr Attribute with_intensity(bool on) const {
    return with_foreground(base_foreground() | (on ? intensity_bit : 0));
  }

  friend constexpr bool operator==(Attribute, Attribute) = default;

 private:
  static constexpr int base_foreground_bits = 0x07;
  static constexpr int intensity_bit = 0x08;
  static constexpr int foreground_bits = base_foreground_bits | intensity_bit;
  static constexpr int background_shift = 4;
  static constexpr int background_colours = 0x07;
  static constexpr int blink_bit = 0x80;

  std::uint8_t byte_ = 0x07;
};

}  // namespace pc
