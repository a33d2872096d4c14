// Key codes as read_key hands them out: the characters of the keys that programs wait for, and the
// scan codes that follow the zero byte of a key without a character.
#pragma once

#include <cstdint>

namespace console {

namespace key {
inline constexpr std::uint8_t ctrl_break = 3;  // what read_key gives for the BIOS's (0, 0) keystroke
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t esc = 27;
}  // namespace key

namespace scan_code {
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t down = 0x50;
}  // namespace scan_code

}  // namespace console
