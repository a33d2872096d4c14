// The four lines that fakeide leaves on the screen when the user quits. The program holds them only
// scrambled and unscrambles them one character at a time as it writes them.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"

namespace fakeide {

// The running key starts here for every line; each character moves it on by one, modulo 256.
inline constexpr std::uint8_t farewell_key_start = 0x9D;

// Clears the screen in light grey on black and writes lines 1 to 3 on rows 1 to 3 and line 4 on row 5,
// from column 1; the cursor is left behind the last character, at column 51 of row 5.
void show_farewell(console::Console& con);

// Line 1 to 4 as stored: plain byte i (from 1) XOR ((farewell_key_start + i - 1) AND FFh).
std::span<const std::uint8_t> stored_farewell_line(int line);

}  // namespace fakeide
