// The adapter codes that the command line and the detection give, and the display is set up for.
#pragma once

#include <cstdint>

namespace picshow {

enum class AdapterCode : std::uint16_t {
  cga = 1,
  ega = 3,
  hercules = 7,
  vga = 9,
  none = 0xFFFF,  // none yet, or none found
};

}  // namespace picshow
