// A real-mode address as the programs form it: segment and offset, 16 bits each.
#pragma once

#include <cstdint>

namespace pc {

struct FarAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  // The 20-bit bus address: segment x 16 + offset (no wrap past 1 MiB: the A20 line is not modelled).
  constexpr std::uint32_t linear() const { return std::uint32_t{segment} * 16 + offset; }
  friend bool operator==(const FarAddress&, const FarAddress&) = default;
};

}  // namespace pc
