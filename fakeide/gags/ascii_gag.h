// Compile / "No!": the program asks why, and wants the answer in ASCII codes.
#pragma once

#include "console/console.h"

namespace fakeide {

// An input field over columns 50 to 76 of row 11 echoes every key, the 27th and later in column 76,
// until Enter; then the box's area is blank blue. Nothing typed is used; the cursor keeps its
// visibility.
void ascii_gag(console::Console& con);

}  // namespace fakeide
