// The "Compiling to Memory" box of the compile gag.
#pragma once

#include <string_view>

#include "console/console.h"

namespace fakeide {

// Draws the box over rows 7 to 20, columns 20 to 60, naming the file twice, and returns at once. The
// name is taken as a short string: up to 255 bytes.
void show_compile_box(console::Console& con, std::string_view file_name);

}  // namespace fakeide
