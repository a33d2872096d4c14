// EGA/VGA display memory: four planes of 64 KiB behind the window at A000h. In the planar modes a CPU
// write reaches every plane that the sequencer's map mask enables; with chain 4 (mode 13h) the low two
// bits of the address pick the plane, so the program sees 64 000 bytes in a row, one a pixel.
// The graphics controller stays as the BIOS leaves it (write mode 0, no set/reset, bit mask FFh).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::video {

inline constexpr std::size_t plane_bytes = 0x10000;
inline constexpr int plane_count = 4;

class PlanarMemory {
 public:
  void write(std::uint16_t offset, std::uint8_t value, std::uint8_t map_mask, bool chain_4);
  std::uint8_t read(std::uint16_t offset, bool chain_4) const;
  // The bytes a run of `length` writes from `offset` reach, when they all reach one plane in a row.
  std::span<std::uint8_t> window(std::uint16_t offset, std::size_t length, std::uint8_t map_mask,
                                 bool chain_4);

  std::uint8_t plane_byte(int plane, std::uint16_t offset) const { return planes_[plane][offset]; }
  // The byte of pixel `offset` in mode 13h.
  std::uint8_t chained_byte(std::uint16_t offset) const { return planes_[offset & 3][offset >> 2]; }
  void clear();

 private:
  std::array<std::array<std::uint8_t, plane_bytes>, plane_count> planes_{};
};

}  // namespace pc::video
