// The self-displaying picture that picshow shows, as a whole DOS executable.
#pragma once

#include <cstdint>
#include <span>

namespace picshow {

std::span<const std::uint8_t> shipped_picture();

}  // namespace picshow
