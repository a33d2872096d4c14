/*
 * Stores and fetches CPU bytes in four 64 KiB planes: with chain 4 the address picks the plane,
 * otherwise the map mask says which planes a write reaches.
 */
#include "pc/video/planar_memory.h"

#include <bit>

namespace pc::video {

void PlanarMemory::write(std::uint16_t offset, std::uint8_t value, std::uint8_t map_mask, bool chain_4) {
  if (chain_4) {
    // Offset 0005h lands in plane 1, byte 1; the map mask has no say here.
    planes_[offset & 3][offset >> 2] = value;
    return;
  }
  for (int plane = 0; plane < plane_count; ++plane)
    if ((map_mask >> plane) & 1) planes_[plane][offset] = value;
}

std::uint8_t PlanarMemory::read(std::uint16_t offset, bool chain_4) const {
  // Reads come from plane 0, the graphics controller's read map select at power on.
  return chain_4 ? chained_byte(offset) : planes_[0][offset];
}

std::span<std::uint8_t> PlanarMemory::window(std::uint16_t offset, std::size_t length, std::uint8_t map_mask,
                                             bool chain_4) {
  if (chain_4 || std::popcount(static_cast<unsigned>(map_mask & 0x0F)) != 1) return {};
  if (offset + length > plane_bytes) return {};
  // Exactly one of the low four bits is set by now, so higher mask bits can't change the result:
  // 04h gives plane 2.
  const int plane = std::countr_zero(static_cast<unsigned>(map_mask));
  return std::span<std::uint8_t>(planes_[plane].data() + offset, length);
}

void PlanarMemory::clear() {
  for (auto& plane : planes_) plane.fill(0);
}

}  // namespace pc::video
