// picshow: shows the picture that its own file carries on the adapter that the command line names or
// the machine has, until a key is pressed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/machine.h"

namespace picshow {

// The return codes: shown or a text asked for, no graphics adapter, the picture does not suit it.
inline constexpr int shown_code = 0;
inline constexpr int no_adapter_code = 1;
inline constexpr int unsuitable_code = 2;

// `command_tail` as DOS passes it; `self` the program's own file. What it prints goes to the machine's
// standard output.
int run_picshow(pc::Machine& machine, std::string_view command_tail, std::span<const std::uint8_t> self);

}  // namespace picshow
