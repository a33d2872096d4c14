// The video BIOS functions of interrupt 10h that go beyond the text screen. Function 00h (set mode) is
// pc::Machine::set_video_mode.
#pragma once

#include <cstdint>
#include <span>

#include "pc/machine.h"
#include "pc/video/dac.h"

namespace pc::video {

// Function 0Fh: the current mode, its columns and the active display page.
struct CurrentMode {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;
  std::uint8_t page = 0;
  friend bool operator==(const CurrentMode&, const CurrentMode&) = default;
};
CurrentMode current_mode(const Machine& machine);

// Function 10h subfunction 00h: palette register `index` (0-15) to a 6-bit value; EGA and VGA.
void set_palette_register(Machine& machine, std::uint8_t index, std::uint8_t value);
// Function 10h subfunction 10h: DAC register `index` to red, green and blue of 6 bits; VGA only.
void set_dac_register(Machine& machine, std::uint8_t index, DacColour colour);

// Function 11h subfunction 00h: load user character patterns into the text font; EGA and VGA.
void load_user_patterns(Machine& machine, std::uint8_t first, int count, int height,
                        std::span<const std::uint8_t> bytes);

inline constexpr std::uint8_t functionality_supported = 0x1B;
inline constexpr std::size_t functionality_state_bytes = 64;
// Function 1Bh, implementation type 0: returns what AL holds afterwards, 1Bh from a BIOS that has the
// function (which then fills `buffer`, its first four bytes the offset and segment of the static
// functionality table); any other BIOS leaves AL as it was, `al` here, and the buffer untouched.
std::uint8_t functionality_state(Machine& machine, std::span<std::uint8_t, functionality_state_bytes> buffer,
                                 std::uint8_t al = 0x00);

}  // namespace pc::video
