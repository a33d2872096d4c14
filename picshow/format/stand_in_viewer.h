// The 16-bit code that stands where the picture's DOS viewer goes until there is one: it says so and
// ends with return code 2, the code for a picture that cannot be shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "picshow/format/picture_file.h"

namespace picshow {

inline constexpr std::string_view stand_in_message =
    "This picture's DOS viewer is missing; show it with sdpic.\r\n$";

inline constexpr std::size_t stand_in_code_bytes = 14;
inline constexpr std::size_t stand_in_message_offset = viewer_offset + stand_in_code_bytes;

// The load image's first instruction: jmp near to the viewer, its displacement counted from the
// instruction's end.
inline constexpr std::uint16_t viewer_jump_displacement = viewer_offset - 3;
inline constexpr std::array<std::uint8_t, 3> viewer_jump{0xE9, viewer_jump_displacement & 0xFF,
                                                         viewer_jump_displacement >> 8};

// Placed at the viewer's entry, image offset 0336h; DOS starts it with DS on the prefix, CS on the image.
inline constexpr std::array<std::uint8_t, stand_in_code_bytes> stand_in_code{
    0x0E,                            // push cs
    0x1F,                            // pop ds            ; the message lies in the image
    0xBA,                            // mov dx, message
    stand_in_message_offset & 0xFF,  //
    stand_in_message_offset >> 8,    //
    0xB4,
    0x09,  // mov ah, 09h       ; DOS: print the string up to "$"
    0xCD,
    0x21,  // int 21h
    0xB8,
    0x02,
    0x4C,  // mov ax, 4C02h     ; DOS: end with return code 2
    0xCD,
    0x21,  // int 21h
};

static_assert(stand_in_message_offset + stand_in_message.size() <= viewer_end);

}  // namespace picshow
