// The 16-bit DOS viewer that a self-displaying picture carries: its load image from offset 0 up to the
// end of its code (10B0h). The bytes between the jump at 0 and 0336h are zero, for the writer to fill
// with the picture header and palette.
#pragma once

#include <cstdint>
#include <span>

namespace picshow {

std::span<const std::uint8_t> dos_viewer();

}  // namespace picshow
