// The VGA's DAC: 256 colour registers of three 6-bit components, and its ports.
//
//   3C6h  pixel mask: ANDed with every pixel value before it indexes the registers
//   3C7h  write: read index; read: the DAC state (00b a write is under way, 11b a read)
//   3C8h  write index; reads back the next register to be written
//   3C9h  data: red, green, blue in turn, 6 bits each (bits 7-6 ignored); after blue the index moves on
#pragma once

#include <array>
#include <cstdint>

#include "pc/palette.h"

namespace pc::video {

struct DacColour {
  std::uint8_t red = 0;  // 0-63 each
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

// A 6-bit component as 8 bits, the top bits repeated below so that 63 gives 255.
constexpr std::uint8_t eight_bit_component(std::uint8_t six_bits) {
  return static_cast<std::uint8_t>((six_bits << 2) | (six_bits >> 4));
}
constexpr Rgb to_rgb(DacColour colour) {
  return {eight_bit_component(colour.red), eight_bit_component(colour.green),
          eight_bit_component(colour.blue)};
}

class Dac {
 public:
  void write_pixel_mask(std::uint8_t value) { pixel_mask_ = value; }
  std::uint8_t pixel_mask() const { return pixel_mask_; }
  void write_read_index(std::uint8_t value);
  void write_write_index(std::uint8_t value);
  std::uint8_t read_write_index() const { return write_index_; }
  std::uint8_t read_state() const { return reading_ ? 0x03 : 0x00; }
  void write_data(std::uint8_t value);
  // Const as a port read is: what moves on is the read position alone.
  std::uint8_t read_data() const;

  // Interrupt 10h function 10h subfunction 10h: one register, straight.
  void set_register(std::uint8_t index, DacColour colour);
  const DacColour& colour(std::uint8_t index) const { return registers_[index]; }
  // The colour a pixel value shows, through the pixel mask.
  DacColour shown(std::uint8_t pixel_value) const { return registers_[pixel_value & pixel_mask_]; }

  // The registers a BIOS mode set loads: in the 16-colour and text modes the first 64 follow the EGA's
  // rgbRGB bits so that the EGA palette values show as on an EGA; mode 13h gets the 16 standard colours
  // and a grey ramp.
  void load_default_registers(bool for_mode_13h);

 private:
  std::array<DacColour, 256> registers_{};
  std::uint8_t pixel_mask_ = 0xFF;
  std::uint8_t write_index_ = 0;
  mutable std::uint8_t read_index_ = 0;
  mutable std::uint8_t component_ = 0;  // 0 red, 1 green, 2 blue
  bool reading_ = false;
  DacColour pending_{};
};

}  // namespace pc::video
