// The one line that the program prints when it is installed.
#pragma once

#include "console/console.h"

namespace roaches {

// At the cursor: the name blinking in changing bright colours over the background found there, then
// the message in green on black and a new line.
void show_banner(console::Console& con);

}  // namespace roaches
