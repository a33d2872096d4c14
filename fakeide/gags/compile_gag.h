// The compile gag: a compiler that "succeeds" at once and leaves a congratulation in a file.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace fakeide {

// Shows the compile box for target 1 to 10 (EXE, COM, BAT, BAK, BAS, PAS, VAZ, TXT, XT, AT), writes
// __FILE.<extension> into the current directory, announces success, waits for a key (a capital M asks
// for one more) and puts rows 7 to 20 back as they were. File errors are ignored. Any other target does
// nothing.
void compile_gag(console::Console& con, std::uint8_t target);

}  // namespace fakeide
