// 16-bit words as the program keeps them: counters and positions wrap modulo 65536.
#pragma once

#include <cstdint>

namespace roaches {

// The low 16 bits as a signed word; the unsigned conversion keeps the wrap defined where a signed
// overflow would not be.
constexpr std::int16_t wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace roaches
