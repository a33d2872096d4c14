/*
 * Runs the DAC's data port as a three-step sequence shared by reads and writes: writing either
 * index restarts it at red, and the third access moves that index on. The BIOS-side loads store
 * registers directly and leave the sequence where it stands.
 */
#include "pc/video/dac.h"

#include "pc/video/palette_registers.h"

namespace pc::video {

void Dac::write_read_index(std::uint8_t value) {
  read_index_ = value;
  component_ = 0;
  reading_ = true;
}

void Dac::write_write_index(std::uint8_t value) {
  write_index_ = value;
  component_ = 0;
  reading_ = false;
}

void Dac::write_data(std::uint8_t value) {
  const std::uint8_t six_bits = value & 0x3F;
  // The VGA holds the three components and writes the register only once blue has come.
  if (component_ == 0) pending_.red = six_bits;
  if (component_ == 1) pending_.green = six_bits;
  if (component_ == 2) {
    pending_.blue = six_bits;
    // The register changes in one step here; a write broken off after red or green leaves it as it
    // was.
    registers_[write_index_] = pending_;
    // The cast wraps the index from 255 to 0, so it stays inside the 256 registers.
    write_index_ = static_cast<std::uint8_t>(write_index_ + 1);
    component_ = 0;
    return;
  }
  ++component_;
}

std::uint8_t Dac::read_data() const {
  const DacColour& colour = registers_[read_index_];
  const std::uint8_t value = component_ == 0 ? colour.red : component_ == 1 ? colour.green : colour.blue;
  if (++component_ == 3) {
    component_ = 0;
    read_index_ = static_cast<std::uint8_t>(read_index_ + 1);
  }
  return value;
}

void Dac::set_register(std::uint8_t index, DacColour colour) {
  registers_[index] = {static_cast<std::uint8_t>(colour.red & 0x3F),
                       static_cast<std::uint8_t>(colour.green & 0x3F),
                       static_cast<std::uint8_t>(colour.blue & 0x3F)};
}

void Dac::load_default_registers(bool for_mode_13h) {
  // Registers that neither branch below sets stay black: 64-255 here, or 32-255 in mode 13h.
  registers_.fill({});
  pixel_mask_ = 0xFF;
  if (!for_mode_13h) {
    for (int value = 0; value < 64; ++value) {
      const Rgb rgb = ega_colour(static_cast<std::uint8_t>(value));
      // Dropping two bits loses nothing for these levels: AAh becomes 2Ah, which to_rgb() widens
      // back to AAh.
      registers_[value] = {static_cast<std::uint8_t>(rgb.red >> 2), static_cast<std::uint8_t>(rgb.green >> 2),
                           static_cast<std::uint8_t>(rgb.blue >> 2)};
    }
    return;
  }
  for (int i = 0; i < 16; ++i)
    registers_[i] = {static_cast<std::uint8_t>(vga_colours[i].red >> 2),
                     static_cast<std::uint8_t>(vga_colours[i].green >> 2),
                     static_cast<std::uint8_t>(vga_colours[i].blue >> 2)};
  constexpr std::array<std::uint8_t, 16> grey_ramp = {0,  5,  8,  11, 14, 17, 20, 24,
                                                      28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) registers_[16 + i] = {grey_ramp[i], grey_ramp[i], grey_ramp[i]};
}

}  // namespace pc::video
